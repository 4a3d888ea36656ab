#pragma once

#include <cstdint>
#include <string>

namespace platform::services::global_shortcut {

enum Modifier : std::uint32_t {
  kShift = 1u << 0,
  kControl = 1u << 1,
  kAlt = 1u << 2,
  kSuper = 1u << 3,
};

// A key chord: modifiers and a key named as in X's keysym table ("Space",
// "N", "F5"). The id is derived from both, so equal chords have equal ids.
struct Shortcut {
  Shortcut(std::uint32_t modifiers, std::string key);

  std::uint32_t modifiers;
  std::string key;
  std::uint32_t id;

  friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

enum class ShortcutState { Pressed, Released };

}  // namespace platform::services::global_shortcut

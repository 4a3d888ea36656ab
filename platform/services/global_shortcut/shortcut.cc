#include "platform/services/global_shortcut/shortcut.h"

namespace platform::services::global_shortcut {

namespace {

std::uint32_t chord_id(std::uint32_t modifiers, const std::string& key) {
  // FNV-1a over the modifier bits and the key name.
  std::uint32_t h = 2166136261u;
  auto mix = [&h](unsigned char byte) {
    h ^= byte;
    h *= 16777619u;
  };
  for (int i = 0; i < 4; ++i) mix(static_cast<unsigned char>(modifiers >> (8 * i)));
  for (char c : key) mix(static_cast<unsigned char>(c));
  return h;
}

}  // namespace

Shortcut::Shortcut(std::uint32_t mods, std::string name)
    : modifiers(mods), key(std::move(name)), id(chord_id(modifiers, key)) {}

}  // namespace platform::services::global_shortcut

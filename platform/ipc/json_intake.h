#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace platform::ipc {

// The deepest nesting of arrays and objects taken in. The JSON library copies,
// compares, writes and reads values recursively; below this every such walk
// stays far from the end of any thread's stack.
inline constexpr std::size_t kMaxJsonDepth = 128;

enum class JsonFault { syntax, nul_byte, too_deep, duplicate_key };

// Why a JSON text taken from outside the shell was refused.
struct JsonRefusal {
  JsonFault fault = JsonFault::syntax;
  std::string key;      // the key given twice, for duplicate_key
  std::string message;  // fit to show a user
};

using JsonIntake = Result<nlohmann::json, JsonRefusal>;

// Every JSON text from a page, a peer or a file goes through here. The text
// must hold exactly one value with only space, tab, line feed or carriage
// return around it. Refused: a NUL byte anywhere, a byte-order mark, nesting
// deeper than kMaxJsonDepth, a key given twice in any one object, and text
// after the value. Time is linear in the text's length; nothing recurses.
JsonIntake take_json(std::string_view text);

}  // namespace platform::ipc

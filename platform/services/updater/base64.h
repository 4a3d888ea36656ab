#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace platform::services::updater {

// Standard Base64 (RFC 4648 alphabet, with padding).
std::string base64_encode(std::span<const std::uint8_t> bytes);

// Strict decoding: every character must be part of the encoding and the
// padding must be right, so a truncated or padded-on text is refused.
// Blanks and line ends around the text are ignored, none inside it.
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace platform::services::updater

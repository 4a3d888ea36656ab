#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace dazo_desktop::desktop_sync {

// Deeper values are refused: the JSON library copies and writes values
// recursively, so a line of a million brackets would overflow the stack of
// whoever handles it next.
inline constexpr std::size_t kMaxJsonNesting = 512;

// Parses the text as exactly one JSON value (white space around it allowed,
// nothing else after it). Empty when the text is not such a value or nests
// deeper than kMaxJsonNesting. Never throws a JSON error.
std::optional<nlohmann::json> parse_json_value(std::string_view text);

}  // namespace dazo_desktop::desktop_sync

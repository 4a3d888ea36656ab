#pragma once

#include <string>
#include <string_view>

namespace platform::url::detail {

// Whether text is well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid_utf8(std::string_view text);

// Decodes UTF-8, turning each ill-formed sequence into U+FFFD.
std::u32string utf8_to_code_points(std::string_view text);

// Copies text with each ill-formed UTF-8 sequence replaced by U+FFFD.
std::string sanitize_utf8(std::string_view text);

void append_utf8(std::string& out, char32_t cp);
std::string code_points_to_utf8(std::u32string_view cps);

}  // namespace platform::url::detail

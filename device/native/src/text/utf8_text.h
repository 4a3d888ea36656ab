#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dazo_device {

// Unicode's White_Space property.
bool is_unicode_whitespace(char32_t c);

bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8, each maximal invalid subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Valid UTF-8 text without Unicode white space at either end.
std::string_view trim_unicode_whitespace(std::string_view text);

// The pieces of valid UTF-8 text between runs of Unicode white space; white
// space at either end gives no empty piece.
std::vector<std::string_view> split_unicode_whitespace(std::string_view text);

// Full Unicode lower-casing of valid UTF-8 text.
std::string utf8_lowercase(std::string_view text);

// Appends the UTF-8 encoding of a code point.
void append_utf8(std::string& out, char32_t c);

}  // namespace dazo_device

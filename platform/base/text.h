#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One step of UTF-8 decoding. A well-formed sequence gives its code point; an
// ill-formed one gives U+FFFD and the length of its maximal subpart (the
// longest start of a well-formed sequence, at least one byte), so every
// caller replaces exactly as the Unicode standard recommends.
struct Utf8Step {
  char32_t code_point;
  std::size_t length;
  bool valid;
};
Utf8Step decode_utf8(std::string_view text, std::size_t at);

// Whether the text is well-formed UTF-8: no overlong forms, no surrogates,
// nothing past U+10FFFF, no C0, C1 or F5..FF lead byte.
bool is_valid_utf8(std::string_view text);

// The text with each ill-formed subpart replaced by one U+FFFD.
std::string lossy_utf8(std::string_view bytes);

void append_utf8(std::string& out, char32_t code_point);

// The value of an ASCII hex digit (either case), or -1 for any other byte.
int hex_digit_value(char c);

// Unicode's White_Space property.
bool is_unicode_whitespace(char32_t code_point);

// Removes Unicode white space from both ends of UTF-8 text. Bytes that are not
// UTF-8 are never taken for white space.
std::string_view trim_unicode_whitespace(std::string_view text);

// The pieces of the text between runs of Unicode white space; white space at
// either end gives no empty piece.
std::vector<std::string_view> split_unicode_whitespace(std::string_view text);

// The lines of the text: split at line feeds, a carriage return before one
// dropped; a last line without a line feed counts, a line feed at the very end
// gives no empty last line.
std::vector<std::string_view> split_lines(std::string_view text);

// Outside text as it may appear in a one-line diagnostic: in double quotes,
// control, non-ASCII, quote and backslash bytes escaped as \xNN, cut after
// max_shown bytes with "..." appended.
std::string quote_for_diagnostic(std::string_view text, std::size_t max_shown);

}  // namespace platform

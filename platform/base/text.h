#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Removes Unicode white space (as Unicode's White_Space property lists it) from
// both ends of UTF-8 text. Invalid UTF-8 is left as it is.
std::string_view trim_unicode_whitespace(std::string_view text);

// Whether the text is valid UTF-8.
bool is_valid_utf8(std::string_view text);

// Outside text as it may appear in a one-line diagnostic: in double quotes,
// control, non-ASCII, quote and backslash bytes escaped as \xNN, cut after
// max_shown bytes with "..." appended.
std::string quote_for_diagnostic(std::string_view text, std::size_t max_shown);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace platform

#pragma once

#include <string>
#include <string_view>

namespace dazo_desktop::desktop_sync {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The text without Unicode white space (the White_Space property) at either
// end. Bytes that are not UTF-8 are never taken for white space.
std::string_view trim_unicode_white_space(std::string_view text);

// The bytes as UTF-8 text for display: every ill-formed sequence becomes one
// U+FFFD (maximal subparts, as the Unicode standard recommends).
std::string lossy_utf8(std::string_view bytes);

}  // namespace dazo_desktop::desktop_sync

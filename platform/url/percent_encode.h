#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::url::detail {

// The percent-encode sets, as bit flags over bytes. Every byte of a non-ASCII
// code point is in every set, so UTF-8 text can be encoded byte by byte.
enum EncodeSet : uint8_t {
  kC0Control = 1 << 0,
  kFragment = 1 << 1,
  kQuery = 1 << 2,
  kSpecialQuery = 1 << 3,
  kPath = 1 << 4,
  kUserinfo = 1 << 5,
  kComponent = 1 << 6,
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends text to out, percent-encoding the bytes in set.
void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set);

// Appends one byte, percent-encoded when it is in set.
inline void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (in_encode_set(byte, set)) {
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  } else {
    out += static_cast<char>(byte);
  }
}

int hex_value(char c);  // -1 when c is not a hex digit

}  // namespace platform::url::detail

#pragma once

#include <array>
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

constexpr std::array<uint8_t, 256> make_encode_table() {
  std::array<uint8_t, 256> t{};
  auto add = [&t](std::string_view chars, uint8_t sets) {
    for (char c : chars) t[static_cast<unsigned char>(c)] |= sets;
  };
  const uint8_t all = kC0Control | kFragment | kQuery | kSpecialQuery | kPath | kUserinfo | kComponent;
  for (int b = 0; b < 0x20; ++b) t[b] |= all;
  for (int b = 0x7F; b < 0x100; ++b) t[b] |= all;
  // Each set below holds the ones after it in this chain.
  const uint8_t from_query = kQuery | kSpecialQuery | kPath | kUserinfo | kComponent;
  add(" \"<>", kFragment | from_query);
  add("`", kFragment | kPath | kUserinfo | kComponent);
  add("#", from_query);
  add("'", kSpecialQuery);
  add("?^{}", kPath | kUserinfo | kComponent);
  add("/:;=@[\\]|", kUserinfo | kComponent);
  add("$%&+,", kComponent);
  return t;
}

inline constexpr std::array<uint8_t, 256> kEncodeTable = make_encode_table();

inline bool in_encode_set(unsigned char byte, EncodeSet set) { return (kEncodeTable[byte] & set) != 0; }

// Appends text to out, percent-encoding the bytes in set.
void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set);

// Appends one byte as "%" and two upper-case hex digits.
inline void append_percent_byte(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// Appends one byte, percent-encoded when it is in set.
inline void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  if (in_encode_set(byte, set))
    append_percent_byte(out, byte);
  else
    out += static_cast<char>(byte);
}

}  // namespace platform::url::detail

#include "platform/url/percent_encode.h"

#include <array>

#include "platform/url/url.h"

namespace platform::url::detail {
namespace {

constexpr std::array<uint8_t, 256> make_table() {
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

constexpr std::array<uint8_t, 256> kTable = make_table();

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) { return (kTable[byte] & set) != 0; }

void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set) {
  for (char c : text) append_percent_encoded(out, static_cast<unsigned char>(c), set);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace platform::url::detail

namespace platform::url {

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = detail::hex_value(text[i + 1]);
      int lo = detail::hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace platform::url

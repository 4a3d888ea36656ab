#include "platform/url/percent_encode.h"

#include "platform/base/text.h"
#include "platform/url/url.h"

namespace platform::url::detail {

void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set) {
  for (char c : text) append_percent_encoded(out, static_cast<unsigned char>(c), set);
}

}  // namespace platform::url::detail

namespace platform::url {

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_digit_value(text[i + 1]);
      int lo = hex_digit_value(text[i + 2]);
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

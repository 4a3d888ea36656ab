#include "platform/url/host.h"

#include <array>
#include <cstdint>
#include <optional>

#include "platform/base/text.h"
#include "platform/url/idna.h"
#include "platform/url/percent_encode.h"
#include "platform/url/url.h"

namespace platform::url::detail {
namespace {

// https://url.spec.whatwg.org/#forbidden-host-code-point
bool is_forbidden_host_code_point(unsigned char c) {
  static constexpr std::string_view kForbidden("\0\t\n\r #/:<>?@[\\]^|", 17);
  return kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

// https://url.spec.whatwg.org/#forbidden-domain-code-point
bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// https://url.spec.whatwg.org/#ipv4-number-parser
// An IPv4 number part: decimal, octal with a leading 0, or hex with 0x. Values
// past 2^32 saturate, which every caller rejects anyway.
std::optional<uint64_t> parse_ipv4_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  unsigned radix = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    radix = 16;
  } else if (s.size() >= 2 && s[0] == '0') {
    s.remove_prefix(1);
    radix = 8;
  }
  uint64_t value = 0;
  for (char c : s) {
    int d = hex_digit_value(c);
    if (d < 0 || static_cast<unsigned>(d) >= radix) return std::nullopt;
    if (value <= (uint64_t{1} << 32)) value = value * radix + static_cast<unsigned>(d);
  }
  return value;
}

// https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_number(std::string_view s) {
  if (!s.empty() && s.back() == '.') {
    if (s.size() == 1) return false;
    s.remove_suffix(1);
  }
  size_t dot = s.rfind('.');
  std::string_view last = dot == std::string_view::npos ? s : s.substr(dot + 1);
  if (last.empty()) return false;
  bool digits = true;
  for (char c : last) digits &= is_digit(c);
  if (digits) return true;
  return parse_ipv4_number(last).has_value();
}

// https://url.spec.whatwg.org/#concept-ipv4-parser, serialized.
platform::Result<std::string> parse_ipv4(std::string_view s) {
  const auto invalid = [] { return platform::make_error("invalid IPv4 address"); };
  if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  std::array<uint64_t, 4> numbers{};
  size_t count = 0;
  size_t start = 0;
  while (true) {
    size_t dot = s.find('.', start);
    std::string_view part =
        s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (count == 4) return invalid();
    auto n = parse_ipv4_number(part);
    if (!n) return invalid();
    numbers[count++] = *n;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return invalid();
  }
  if (numbers[count - 1] >= (uint64_t{1} << (8 * (5 - count)))) return invalid();
  uint64_t address = numbers[count - 1];
  for (size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift) out += '.';
  }
  return out;
}

// https://url.spec.whatwg.org/#concept-ipv6-parser, serialized in brackets.
platform::Result<std::string> parse_ipv6(std::string_view in) {
  const auto invalid = [] { return platform::make_error("invalid IPv6 address"); };
  std::array<uint16_t, 8> address{};
  int piece = 0;
  int compress = -1;
  size_t p = 0;
  auto c = [&](size_t at) -> int { return at < in.size() ? static_cast<unsigned char>(in[at]) : -1; };
  if (c(p) == ':') {
    if (c(p + 1) != ':') return invalid();
    p += 2;
    compress = ++piece;
  }
  while (c(p) != -1) {
    if (piece == 8) return invalid();
    if (c(p) == ':') {
      if (compress != -1) return invalid();
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && c(p) != -1 && hex_digit_value(static_cast<char>(c(p))) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_digit_value(static_cast<char>(c(p))));
      ++p;
      ++length;
    }
    if (c(p) == '.') {
      if (length == 0) return invalid();
      p -= static_cast<size_t>(length);
      if (piece > 6) return invalid();
      int numbers_seen = 0;
      while (c(p) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (c(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return invalid();
          }
        }
        if (c(p) == -1 || !is_digit(static_cast<char>(c(p)))) return invalid();
        while (c(p) != -1 && is_digit(static_cast<char>(c(p)))) {
          int number = c(p) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return invalid();
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return invalid();
          ++p;
        }
        address[piece] = static_cast<uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return invalid();
      break;
    } else if (c(p) == ':') {
      ++p;
      if (c(p) == -1) return invalid();
    } else if (c(p) != -1) {
      return invalid();
    }
    address[piece++] = static_cast<uint16_t>(value);
  }
  if (compress != -1) {
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return invalid();
  }

  // https://url.spec.whatwg.org/#concept-ipv6-serializer: the first longest
  // run of two or more zero pieces becomes "::".
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (i == best) {
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    uint16_t v = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      unsigned d = (v >> shift) & 0xF;
      if (d || started || shift == 0) {
        out += kHex[d];
        started = true;
      }
    }
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

// https://url.spec.whatwg.org/#concept-opaque-host-parser
platform::Result<std::string> parse_opaque_host(std::string_view input) {
  for (char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
      return platform::make_error("forbidden code point in host");
    }
  }
  std::string out;
  append_percent_encoded(out, input, kC0Control);
  return out;
}

}  // namespace

// https://url.spec.whatwg.org/#concept-host-parser
platform::Result<std::string> parse_host(std::string_view input, bool opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return platform::make_error("invalid IPv6 address");
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (opaque) return parse_opaque_host(input);
  if (input.empty()) return platform::make_error("empty host");

  std::string decoded = percent_decode(input);
  if (!platform::is_valid_utf8(decoded)) decoded = platform::lossy_utf8(decoded);
  auto ascii = domain_to_ascii(std::move(decoded));
  if (!ascii.ok()) return ascii;
  for (char c : *ascii) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return platform::make_error("forbidden code point in host");
    }
  }
  if (ascii->empty()) return platform::make_error("empty host");
  if (ends_in_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

}  // namespace platform::url::detail

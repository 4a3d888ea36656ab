#include "platform/url/idna.h"

#include <fribidi.h>
#include <idn2.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/base/text.h"
#include "platform/url/punycode.h"

namespace platform::url::detail {
namespace {

// Punycode work grows with the square of a label's length. No usable domain
// comes near this (DNS stops at 253 bytes), so a longer one is refused rather
// than let a crafted address stall the caller.
constexpr size_t kMaxUnicodeDomain = 4096;

constexpr int kIdnFlags = IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT | IDN2_NO_ALABEL_ROUNDTRIP;

struct IdnFree {
  void operator()(char* p) const { idn2_free(p); }
};

bool is_ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool starts_with_ace_prefix(std::string_view label) {
  return label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' &&
         label[2] == '-' && label[3] == '-';
}

void ascii_lower_in_place(std::string& s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  }
}

platform::Error idna_error(std::string_view why) {
  return platform::make_error("invalid international domain name: " + std::string(why));
}

// libidn2 on one label; the code is kept so the caller can work around the
// checks this parser turns off.
struct Lookup {
  int rc;
  std::string out;
};

Lookup idn2_label(const std::string& label) {
  char* raw = nullptr;
  int rc = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(label.c_str()),
                          reinterpret_cast<uint8_t**>(&raw), kIdnFlags);
  std::unique_ptr<char, IdnFree> owned(raw);
  if (rc != IDN2_OK) return {rc, {}};
  return {rc, std::string(raw)};
}

// The Unicode form of a label libidn2 gave back (ASCII, or "xn--" + Punycode).
std::optional<std::u32string> unicode_of(std::string_view ascii_label) {
  if (!starts_with_ace_prefix(ascii_label)) {
    return std::u32string(ascii_label.begin(), ascii_label.end());
  }
  return punycode_decode(ascii_label.substr(4));
}

std::optional<std::string> ascii_of(const std::u32string& label) {
  for (char32_t c : label) {
    if (c >= 0x80) {
      auto encoded = punycode_encode(label);
      if (!encoded) return std::nullopt;
      return "xn--" + *encoded;
    }
  }
  return std::string(label.begin(), label.end());
}

bool too_long(int rc) {
  return rc == IDN2_TOO_BIG_LABEL || rc == IDN2_PUNYCODE_BIG_OUTPUT || rc == IDN2_TOO_BIG_DOMAIN;
}

bool is_hyphen_like(char32_t c) { return c == U'-' || c == U'\uFE63' || c == U'\uFF0D'; }

// Splits a label before ASCII letters and CJK ideographs: starters that never
// combine with what precedes them, so each piece maps and normalizes on its
// own, and strong left-to-right, so a piece start changes no bidi outcome.
std::vector<std::u32string> split_for_length(const std::u32string& label) {
  std::vector<std::u32string> pieces(1);
  for (char32_t c : label) {
    bool safe = (c < 0x80 && (c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= 0x4E00 && c <= 0x9FFF) ||
                (c >= 0x3400 && c <= 0x4DBF);
    if (safe && pieces.back().size() >= 16) pieces.emplace_back();
    pieces.back() += c;
  }
  return pieces;
}

// One libidn2 pass over a label; *rc tells why it failed.
platform::Result<std::u32string> map_once(const std::u32string& label, int* rc) {
  Lookup r = idn2_label(platform::code_points_to_utf8(label));
  *rc = r.rc;
  if (r.rc != IDN2_OK) return idna_error(idn2_strerror(r.rc));
  auto u = unicode_of(r.out);
  if (!u) return idna_error("bad Punycode from the IDNA library");
  for (char32_t c : *u) {
    if (c == U'.') return idna_error("a label maps to a dot");
  }
  return *u;
}

platform::Result<std::u32string> map_in_pieces(const std::u32string& label) {
  std::u32string mapped;
  int rc;
  for (const auto& piece : split_for_length(label)) {
    auto m = map_once(piece, &rc);
    if (!m.ok()) return m;
    mapped += *m;
  }
  return mapped;
}

// Maps and validates one label holding non-ASCII code points, giving its
// Unicode form. libidn2 does the UTS #46 mapping, normalization and code point
// validity; the hyphen and length checks it cannot switch off are stepped
// around: hyphens go through as a placeholder of the same bidi behaviour (an
// "other neutral"), and a label too long for DNS is mapped in pieces.
platform::Result<std::u32string> map_label(const std::u32string& label) {
  int rc;
  auto first = map_once(label, &rc);
  if (first.ok() || (rc != IDN2_2HYPHEN && rc != IDN2_HYPHEN_STARTEND && !too_long(rc))) {
    return first;
  }
  bool has_b7 = false, has_30fb = false;
  for (char32_t c : label) {
    has_b7 |= c == U'\u00B7' || c == U'\u0387';
    has_30fb |= c == U'\u30FB' || c == U'\uFF65';
  }
  if (has_b7 && has_30fb) return first;
  const char32_t placeholder = has_b7 ? U'\u30FB' : U'\u00B7';
  std::u32string masked = label;
  for (char32_t& c : masked) {
    if (is_hyphen_like(c)) c = placeholder;
  }
  auto mapped = map_once(masked, &rc);
  if (!mapped.ok() && too_long(rc)) mapped = map_in_pieces(masked);
  if (!mapped.ok()) return mapped;
  for (char32_t& c : *mapped) {
    if (c == placeholder) c = U'-';
  }
  return mapped;
}

// A label that arrives as "xn--" + Punycode must decode to a label that is
// already mapped, normalized and valid; its decoded form is what goes on.
platform::Result<std::u32string> check_ace_label(const std::string& lowered) {
  auto decoded = punycode_decode(std::string_view(lowered).substr(4));
  if (!decoded) return idna_error("bad Punycode");
  bool non_ascii = false;
  for (char32_t c : *decoded) non_ascii |= c >= 0x80;
  if (!non_ascii) return idna_error("Punycode label without non-ASCII code points");
  auto mapped = map_label(*decoded);
  if (!mapped.ok()) return mapped;
  if (*mapped != *decoded) return idna_error("Punycode label that is not in mapped form");
  return *decoded;
}

// The bidi rule, which applies to every label once any label holds a
// right-to-left code point, including labels libidn2 never saw.
bool passes_bidi_rule(const std::vector<std::u32string>& labels) {
  bool bidi_domain = false;
  for (const auto& label : labels) {
    for (char32_t c : label) {
      FriBidiCharType t = fribidi_get_bidi_type(c);
      if (t == FRIBIDI_TYPE_RTL || t == FRIBIDI_TYPE_AL || t == FRIBIDI_TYPE_AN) bidi_domain = true;
    }
  }
  if (!bidi_domain) return true;
  for (const auto& label : labels) {
    if (label.empty()) continue;
    FriBidiCharType first = fribidi_get_bidi_type(label[0]);
    bool rtl = first == FRIBIDI_TYPE_RTL || first == FRIBIDI_TYPE_AL;
    if (!rtl && first != FRIBIDI_TYPE_LTR) return false;
    bool has_en = false, has_an = false;
    FriBidiCharType last = first;
    for (char32_t c : label) {
      FriBidiCharType t = fribidi_get_bidi_type(c);
      bool common = t == FRIBIDI_TYPE_EN || t == FRIBIDI_TYPE_ES || t == FRIBIDI_TYPE_CS ||
                    t == FRIBIDI_TYPE_ET || t == FRIBIDI_TYPE_ON || t == FRIBIDI_TYPE_BN ||
                    t == FRIBIDI_TYPE_NSM;
      if (rtl) {
        if (!common && t != FRIBIDI_TYPE_RTL && t != FRIBIDI_TYPE_AL && t != FRIBIDI_TYPE_AN) return false;
      } else if (!common && t != FRIBIDI_TYPE_LTR) {
        return false;
      }
      has_en |= t == FRIBIDI_TYPE_EN;
      has_an |= t == FRIBIDI_TYPE_AN;
      if (t != FRIBIDI_TYPE_NSM) last = t;
    }
    if (rtl) {
      if (last != FRIBIDI_TYPE_RTL && last != FRIBIDI_TYPE_AL && last != FRIBIDI_TYPE_EN &&
          last != FRIBIDI_TYPE_AN) {
        return false;
      }
      if (has_en && has_an) return false;
    } else if (last != FRIBIDI_TYPE_LTR && last != FRIBIDI_TYPE_EN) {
      return false;
    }
  }
  return true;
}

}  // namespace

platform::Result<std::string> domain_to_ascii(std::string domain) {
  if (is_ascii(domain)) {
    ascii_lower_in_place(domain);
    return domain;
  }
  // libidn2 reads NUL-terminated text; a NUL is a forbidden domain code point anyway.
  if (domain.find('\0') != std::string::npos) return idna_error("NUL in domain");

  std::u32string cps = platform::utf8_to_code_points(domain);
  if (cps.size() > kMaxUnicodeDomain) return idna_error("domain too long");
  // The full stops UTS #46 maps to '.' separate labels before any mapping.
  for (char32_t& c : cps) {
    if (c == U'\u3002' || c == U'\uFF0E' || c == U'\uFF61') c = U'.';
  }
  std::vector<std::u32string> labels;
  size_t start = 0;
  for (size_t i = 0; i <= cps.size(); ++i) {
    if (i == cps.size() || cps[i] == U'.') {
      labels.emplace_back(cps.substr(start, i - start));
      start = i + 1;
    }
  }

  std::string out;
  std::vector<std::u32string> unicode_labels;
  unicode_labels.reserve(labels.size());
  for (size_t i = 0; i < labels.size(); ++i) {
    const std::u32string& label = labels[i];
    bool ascii = true;
    for (char32_t c : label) ascii &= c < 0x80;
    std::u32string mapped;
    if (ascii) {
      std::string lowered(label.begin(), label.end());
      ascii_lower_in_place(lowered);
      if (starts_with_ace_prefix(lowered)) {
        auto checked = check_ace_label(lowered);
        if (!checked.ok()) return std::move(checked).error();
        mapped = std::move(*checked);
      } else {
        mapped.assign(lowered.begin(), lowered.end());
      }
    } else {
      if (label.size() >= 4 && starts_with_ace_prefix(platform::code_points_to_utf8(label.substr(0, 4)))) {
        return idna_error("Punycode label with non-ASCII code points");
      }
      auto m = map_label(label);
      if (!m.ok()) return std::move(m).error();
      mapped = std::move(*m);
      if (mapped.size() >= 4 && (mapped[0] | 0x20) == 'x' && (mapped[1] | 0x20) == 'n' && mapped[2] == '-' &&
          mapped[3] == '-') {
        return idna_error("a label maps to the Punycode prefix");
      }
    }
    auto ascii_label = ascii_of(mapped);
    if (!ascii_label) return idna_error("label too long to encode");
    if (i > 0) out += '.';
    out += *ascii_label;
    unicode_labels.push_back(std::move(mapped));
  }
  if (!passes_bidi_rule(unicode_labels)) return idna_error("bidirectional text rule");
  if (out.empty()) return idna_error("empty domain");
  return out;
}

}  // namespace platform::url::detail

#include "platform/url/idna.h"

#include <unicode/uidna.h>

#include <string_view>

#include "platform/base/handle.h"

namespace platform::url::detail {
namespace {

// Punycode work grows with the square of a label's length. No usable domain
// comes near this (DNS stops at 253 bytes), so a longer one is refused rather
// than let a crafted address stall the caller.
constexpr size_t kMaxUnicodeDomain = 4096;

// The web engine resolves hosts through the same ICU processing, so the hosts
// compared here are the ones it loads.
constexpr uint32_t kUts46Options = UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE |
                                   UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ;

// ICU always checks hyphens and DNS lengths; URL hosts turn both off
// (CheckHyphens and VerifyDnsLength false), so those findings do not count.
constexpr uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                    UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

using UidnaPtr = Handle<UIDNA*, uidna_close>;

// One immutable instance for the process; ICU allows concurrent use of it.
const UIDNA* uts46() {
  static const UidnaPtr instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UidnaPtr idna(uidna_openUTS46(kUts46Options, &status));
    if (U_FAILURE(status)) idna.reset();
    return idna;
  }();
  return instance.get();
}

bool is_ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

void ascii_lower_in_place(std::string& s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  }
}

size_t code_point_count(std::string_view utf8) {
  size_t count = 0;
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

platform::Error idna_error(std::string_view why) {
  return platform::make_error("invalid international domain name: " + std::string(why));
}

std::string describe(uint32_t errors) {
  if (errors & UIDNA_ERROR_DISALLOWED) return "disallowed code point";
  if (errors & UIDNA_ERROR_PUNYCODE) return "bad Punycode";
  if (errors & UIDNA_ERROR_INVALID_ACE_LABEL) return "Punycode label that is not in mapped form";
  if (errors & UIDNA_ERROR_LABEL_HAS_DOT) return "a label maps to a dot";
  if (errors & UIDNA_ERROR_LEADING_COMBINING_MARK) return "a label starts with a combining mark";
  if (errors & UIDNA_ERROR_BIDI) return "bidirectional text rule";
  if (errors & UIDNA_ERROR_CONTEXTJ) return "joiner out of context";
  return "rejected by UTS #46";
}

}  // namespace

platform::Result<std::string> domain_to_ascii(std::string domain) {
  if (is_ascii(domain)) {
    ascii_lower_in_place(domain);
    return domain;
  }
  // A NUL is a forbidden domain code point anyway; refusing it here keeps it
  // away from a C library.
  if (domain.find('\0') != std::string::npos) return idna_error("NUL in domain");
  if (code_point_count(domain) > kMaxUnicodeDomain) return idna_error("domain too long");
  const UIDNA* idna = uts46();
  if (!idna) return idna_error("ICU has no UTS #46 data");

  // One call into ICU; the first, into no buffer, only measures.
  const auto convert = [&](std::string& out) -> platform::Result<size_t> {
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    if (out.empty() && status == U_BUFFER_OVERFLOW_ERROR) status = U_ZERO_ERROR;
    if (U_FAILURE(status)) return idna_error(u_errorName(status));
    if (const uint32_t errors = info.errors & ~kIgnoredErrors; errors != 0)
      return idna_error(describe(errors));
    return static_cast<size_t>(length);
  };
  std::string out;
  auto length = convert(out);
  if (!length.ok()) return std::move(length).error();
  if (*length == 0) return idna_error("empty domain");
  out.resize(*length);
  if (auto written = convert(out); !written.ok()) return std::move(written).error();
  return out;
}

}  // namespace platform::url::detail

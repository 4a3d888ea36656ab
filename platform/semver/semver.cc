#include "platform/semver/semver.h"

#include <cstdio>
#include <limits>

#include "platform/base/text.h"

namespace platform::semver {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view s) {
  for (char c : s) {
    if (!is_digit(c)) return false;
  }
  return !s.empty();
}

std::string show_char(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u >= 0x20 && u < 0x7f) return std::string("'") + c + "'";
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02x", u);
  return buf;
}

std::string quoted(std::string_view text) { return quote_for_diagnostic(text, 64); }

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Result<Version> run() {
    if (text_.empty()) return fail("the text is empty");
    Version v;
    if (auto s = number("major", v.major); !s) return s.error();
    if (auto s = dot("major", "minor"); !s) return s.error();
    if (auto s = number("minor", v.minor); !s) return s.error();
    if (auto s = dot("minor", "patch"); !s) return s.error();
    if (auto s = number("patch", v.patch); !s) return s.error();
    if (pos_ < text_.size() && text_[pos_] == '-') {
      ++pos_;
      if (auto s = identifiers(true, v.pre_release); !s) return s.error();
    }
    if (pos_ < text_.size() && text_[pos_] == '+') {
      ++pos_;
      if (auto s = identifiers(false, v.build); !s) return s.error();
    }
    if (pos_ < text_.size()) {
      return fail("unexpected " + show_char(text_[pos_]) + " at position " + std::to_string(pos_));
    }
    return v;
  }

 private:
  Error fail(const std::string& why) const {
    return make_error(quoted(text_) + " is not a semantic version: " + why);
  }

  Status number(const char* what, std::uint64_t& out) {
    std::size_t start = pos_;
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    std::string_view digits = text_.substr(start, pos_ - start);
    if (digits.empty()) {
      if (start < text_.size()) {
        return fail(std::string("expected the ") + what + " number at position " + std::to_string(start) +
                    ", found " + show_char(text_[start]));
      }
      return fail(std::string("the ") + what + " number is missing (expected MAJOR.MINOR.PATCH)");
    }
    if (digits.size() > 1 && digits[0] == '0') {
      return fail(std::string("the ") + what + " number has a leading zero");
    }
    std::uint64_t value = 0;
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    for (char c : digits) {
      auto d = static_cast<std::uint64_t>(c - '0');
      if (value > (kMax - d) / 10) return fail(std::string("the ") + what + " number is too large");
      value = value * 10 + d;
    }
    out = value;
    return {};
  }

  Status dot(const char* after, const char* before) {
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      return {};
    }
    if (pos_ >= text_.size()) {
      return fail(std::string("the ") + before + " number is missing (expected MAJOR.MINOR.PATCH)");
    }
    return fail(std::string("expected '.' after the ") + after + " number, found " + show_char(text_[pos_]));
  }

  // Dot-separated identifiers up to the next '+' (pre-release) or the end.
  Status identifiers(bool pre, std::vector<std::string>& out) {
    const char* what = pre ? "pre-release" : "build metadata";
    for (;;) {
      std::size_t start = pos_;
      while (pos_ < text_.size() && is_identifier_char(text_[pos_])) ++pos_;
      std::string_view id = text_.substr(start, pos_ - start);
      if (id.empty()) {
        if (pos_ < text_.size() && text_[pos_] != '.' && !(pre && text_[pos_] == '+')) {
          return fail(std::string("invalid character ") + show_char(text_[pos_]) + " in the " + what);
        }
        return fail(std::string("the ") + what + " has an empty identifier");
      }
      if (pre && id.size() > 1 && id[0] == '0' && all_digits(id)) {
        return fail("the numeric pre-release identifier " + quoted(id) + " has a leading zero");
      }
      out.emplace_back(id);
      if (pos_ < text_.size() && text_[pos_] == '.') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && !(pre && text_[pos_] == '+')) {
        return fail(std::string("invalid character ") + show_char(text_[pos_]) + " in the " + what);
      }
      return {};
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

std::strong_ordering compare_numbers(std::string_view a, std::string_view b) {
  // Build identifiers may carry leading zeros; the value decides first.
  auto strip = [](std::string_view s) {
    while (s.size() > 1 && s[0] == '0') s.remove_prefix(1);
    return s;
  };
  std::string_view sa = strip(a), sb = strip(b);
  if (sa.size() != sb.size()) return sa.size() <=> sb.size();
  if (auto c = sa.compare(sb); c != 0) return c <=> 0;
  // Equal values written differently ("01" and "1"): keep the order total.
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  bool an = all_digits(a), bn = all_digits(b);
  if (an && bn) return compare_numbers(a, b);
  if (an) return std::strong_ordering::less;
  if (bn) return std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_lists(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (auto c = compare_identifier(a[i], b[i]); c != 0) return c;
  }
  return a.size() <=> b.size();
}

void append_joined(std::string& out, const std::vector<std::string>& ids) {
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) out += '.';
    out += ids[i];
  }
}

}  // namespace

Result<Version> parse(std::string_view text) { return Parser(text).run(); }

std::string Version::to_string() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) {
    out += '-';
    append_joined(out, pre_release);
  }
  if (!build.empty()) {
    out += '+';
    append_joined(out, build);
  }
  return out;
}

std::strong_ordering compare(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A release ranks above any of its pre-releases.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (auto c = compare_lists(a.pre_release, b.pre_release); c != 0) return c;
  // Build metadata only breaks a tie: none ranks below some.
  if (a.build.empty() != b.build.empty()) {
    return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return compare_lists(a.build, b.build);
}

}  // namespace platform::semver

#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace platform::semver {

// A semantic version (semver.org 2.0.0): MAJOR.MINOR.PATCH, an optional
// pre-release after "-" and optional build metadata after "+", both lists of
// dot-separated identifiers kept as written.
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;
  std::vector<std::string> build;

  // The canonical text; parse(v.to_string()) gives v back.
  std::string to_string() const;
};

// Parses the whole text; anything that is not exactly one version (a leading
// "v", surrounding blanks, leading zeros in a number) is an error.
Result<Version> parse(std::string_view text);

// Total order: semver precedence first (numbers numerically, a pre-release
// below its release, identifiers as the standard says); only when that is
// equal, build metadata decides: none ranks below some, then identifier lists
// compare like pre-release lists. So "1.0.0" < "1.0.0+b2".
std::strong_ordering compare(const Version& a, const Version& b);

inline std::strong_ordering operator<=>(const Version& a, const Version& b) { return compare(a, b); }
inline bool operator==(const Version& a, const Version& b) { return compare(a, b) == 0; }

}  // namespace platform::semver

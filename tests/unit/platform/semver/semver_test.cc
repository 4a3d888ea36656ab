/*
 * Exercises the semantic version parser and the ordering of its results. One test checks the
 * parsed parts and the round trip to text, a table compares pairs of versions in both directions,
 * and another table matches malformed texts with the reason given in the error. The ordering table
 * goes through the helper v, which parses and reports a failure by itself.
 */
#include "platform/semver/semver.h"

#include <gtest/gtest.h>

#include <compare>
#include <string>

namespace {

using platform::semver::parse;
using platform::semver::Version;

Version v(const char* text) {
  auto r = parse(text);
  // ASSERT macros need a function returning void, so this records a non-fatal failure and hands
  // back a default Version, letting the remaining cases run.
  if (!r) ADD_FAILURE() << text << ": " << r.message();
  return r ? *r : Version{};
}

TEST(Semver, ParsesParts) {
  // Only the first hyphen opens the pre-release; the later ones belong to the identifiers x-y and
  // sha-1. The build part keeps the zeros of 007 because its identifiers stay text.
  auto r = parse("1.22.333-rc.1.x-y+build.007.sha-1");
  ASSERT_TRUE(r) << r.message();
  EXPECT_EQ(r->major, 1u);
  EXPECT_EQ(r->minor, 22u);
  EXPECT_EQ(r->patch, 333u);
  EXPECT_EQ(r->pre_release, (std::vector<std::string>{"rc", "1", "x-y"}));
  EXPECT_EQ(r->build, (std::vector<std::string>{"build", "007", "sha-1"}));
  EXPECT_EQ(r->to_string(), "1.22.333-rc.1.x-y+build.007.sha-1");
  // This is 2^64 - 1, the largest major number that fits; the table of malformed texts holds the
  // next one, which is refused as too large.
  EXPECT_EQ(parse("18446744073709551615.0.0")->major, 18446744073709551615u);
}

struct OrderCase {
  const char* a;
  const char* b;
  std::strong_ordering expected;
};

TEST(Semver, Precedence) {
  using std::strong_ordering;
  // Numeric identifiers compare by value, so rc.2 comes before rc.10 although "10" sorts first as
  // text. The row of twenty nines exceeds 64 bits, so such identifiers need a comparison that does
  // not overflow. When one list is a prefix of the other, the shorter one is less, as with alpha
  // and alpha.1.
  const OrderCase cases[] = {
      {"0.9.1", "0.9.1", strong_ordering::equal},
      {"0.9.1", "0.9.0", strong_ordering::greater},
      {"0.9.1", "0.8.9", strong_ordering::greater},
      {"0.9.1", "0.9.2", strong_ordering::less},
      {"0.9.1", "1.0.0", strong_ordering::less},
      {"0.9.1", "0.9.1-beta.1", strong_ordering::greater},
      {"0.9.1", "0.9.2-beta.1", strong_ordering::less},
      {"1.9.1", "1.10.0", strong_ordering::less},
      {"2.0.0", "10.0.0", strong_ordering::less},
      {"1.0.0-rc.2", "1.0.0-rc.10", strong_ordering::less},
      {"1.0.0-alpha", "1.0.0-alpha.1", strong_ordering::less},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", strong_ordering::less},
      {"1.0.0-alpha.beta", "1.0.0-beta", strong_ordering::less},
      {"1.0.0-beta.11", "1.0.0-rc.1", strong_ordering::less},
      {"1.0.0-1", "1.0.0-a", strong_ordering::less},
      {"1.0.0-Z", "1.0.0-a", strong_ordering::less},  // ASCII order
      {"1.0.0-99999999999999999999", "1.0.0-100000000000000000000", strong_ordering::less},
      // Build metadata decides only when all else is equal.
      {"0.9.1+b2", "0.9.1", strong_ordering::greater},
      {"0.9.1+b2", "0.9.2", strong_ordering::less},
      {"0.9.1-rc.1+zzz", "0.9.1", strong_ordering::less},
      {"1.0.0+2", "1.0.0+10", strong_ordering::less},
      {"1.0.0+b", "1.0.0+b.1", strong_ordering::less},
      {"1.0.0+1", "1.0.0+a", strong_ordering::less},
      {"1.0.0+build", "1.0.0+build", strong_ordering::equal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    // <=> binds tighter than ==, so this compares the resulting ordering with the expected one.
    EXPECT_TRUE(v(c.a) <=> v(c.b) == c.expected);
    // The order is antisymmetric.
    EXPECT_TRUE(v(c.b) <=> v(c.a) == (0 <=> (v(c.a) <=> v(c.b))));
  }
}

TEST(Semver, RefusesMalformedTextWithItsReason) {
  struct Bad {
    const char* text;
    const char* reason;
  };
  // Positions in the messages count from zero: in "1.2.3 " the space is at 5. In "1.2.3-+b" the
  // plus ends the pre-release before it has any character, hence the empty identifier.
  const Bad cases[] = {
      {"", "empty"},
      {"1", "minor number is missing"},
      {"1.2", "patch number is missing"},
      {"1.2.", "patch number is missing"},
      {"01.2.3", "major number has a leading zero"},
      {"1.02.3", "minor number has a leading zero"},
      {"1.2.03", "patch number has a leading zero"},
      {"1.2.3-", "pre-release has an empty identifier"},
      {"1.2.3+", "build metadata has an empty identifier"},
      {"1.2.3-a..b", "pre-release has an empty identifier"},
      {"1.2.3+a.", "build metadata has an empty identifier"},
      {"1.2.3-+b", "pre-release has an empty identifier"},
      {"v1.2.3", "expected the major number at position 0, found 'v'"},
      {" 1.2.3", "found ' '"},
      {"1.2.3 ", "unexpected ' ' at position 5"},
      {"1.2.3-01", "\"01\" has a leading zero"},
      {"1.2.3-a_b", "invalid character '_' in the pre-release"},
      {"1.2.3+a+b", "invalid character '+' in the build metadata"},
      {"1.2.3.4", "unexpected '.'"},
      {"1.2.x", "expected the patch number"},
      {"1..3", "expected the minor number"},
      {"1.2,3", "expected '.' after the minor number, found ','"},
      {"-1.2.3", "found '-'"},
      {"18446744073709551616.0.0", "major number is too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = parse(c.text);
    // Stops here if the text was accepted, since the checks below read the error message.
    ASSERT_FALSE(r);
    // rfind with start 0 can match only at the beginning, so this requires the message to open
    // with the quoted input.
    EXPECT_EQ(r.message().rfind("\"" + std::string(c.text) + "\" is not a semantic version: ", 0), 0u)
        << r.message();
    EXPECT_NE(r.message().find(c.reason), std::string::npos) << r.message();
  }
  // The echoed text stays one printable line whatever the input holds.
  auto odd = parse("1.2.3-\xc3\xa9\n");
  // The accented letter is two bytes and is echoed as two escapes, while the reason names just
  // 0xc3, the first byte refused.
  ASSERT_FALSE(odd);
  EXPECT_EQ(odd.message(),
            "\"1.2.3-\\xc3\\xa9\\x0a\" is not a semantic version: invalid character 0xc3 in the pre-release");
  // Leading zeros are allowed in build metadata, and "0" alone anywhere.
  EXPECT_TRUE(parse("0.0.0-0+00"));
}

}  // namespace

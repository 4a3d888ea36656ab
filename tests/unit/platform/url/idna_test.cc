// Domain to ASCII as URL hosts need it: hyphen and DNS length checks are off,
// and the bidi rule spans every label of the domain.

#include <gtest/gtest.h>

#include <string>

#include "platform/url/url.h"

namespace {

namespace url = platform::url;

struct HostCase {
  std::string domain;
  std::string host;  // empty: the parse must fail
};

TEST(UrlIdna, HyphensLengthsAndBidiAcrossLabels) {
  const std::string long_label = "\u00fc" + std::string(70, 'x');
  const HostCase cases[] = {
      // Hyphens anywhere in a label that also holds non-ASCII code points.
      {"b\u00fc--cher.de", "xn--b--cher-n2a.de"},
      {"-\u00fc.de", "xn----eha.de"},
      {"\u00fc-.de", "xn----dha.de"},
      {"ab\u00fc--", "xn--ab---1ra"},
      // A label that already holds the first hyphen stand-in.
      {"l\u00b7\u00fc--", "xn--l---lga95a"},
      {"\u05d0-\u05d1.com", "xn----zhce.com"},
      // Longer than DNS allows: still a valid URL host.
      {long_label + ".de", "xn--" + std::string(70, 'x') + "-tgh.de"},
      // A right-to-left label ending or starting with a hyphen breaks the bidi rule.
      {"\u05d0-.com", ""},
      {"-\u05d0.com", ""},
      // Once any label is right-to-left, every label must pass the bidi rule.
      {"a.\u05d0", "a.xn--4db"},
      {"1.\u05d0", ""},
      {"ab-.\u05d0", ""},
      // An encoded label must decode to text that is already mapped.
      {"xn--zca.\u00fc", "xn--zca.xn--tda"},
      {"xn--wca.\u00fc", ""},
      {"xn--a.\u00fc", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("domain: " + c.domain);
    auto parsed = url::parse("https://" + c.domain + "/");
    if (c.host.empty()) {
      EXPECT_FALSE(parsed.ok()) << parsed->href();
      continue;
    }
    ASSERT_TRUE(parsed.ok()) << parsed.message();
    EXPECT_EQ(parsed->host().value_or(""), c.host);
  }
}

TEST(UrlIdna, RefusesUnicodeDomainsFarPastDnsLength) {
  // Punycode time grows with the square of the length; such hosts are refused.
  std::string label;
  for (int i = 0; i < 5000; ++i) label += "\u00fc";
  EXPECT_FALSE(url::parse("https://" + label + "/").ok());
  EXPECT_TRUE(url::parse("https://" + std::string(5000, 'a') + "/").ok());
}

TEST(UrlIdna, InvalidUtf8InInputBecomesReplacementCharacter) {
  // In a path it is encoded as U+FFFD; in a host U+FFFD is refused.
  auto path = url::parse("https://x/a\377b");
  ASSERT_TRUE(path.ok()) << path.message();
  EXPECT_EQ(path->path(), "/a%EF%BF%BDb");
  EXPECT_FALSE(url::parse("https://a\377b/").ok());
  EXPECT_FALSE(url::parse("https://a%ff/").ok());
}

}  // namespace

/*
 * Checks how the origin of a URL is derived, written out and compared, and how ports default by
 * scheme. The tests get their URLs through must_parse(), then ask the parsed URL for its origin or
 * port. Opaque origins, such as those of data and file URLs, print as null and match nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/url/url.h"

namespace {

namespace url = platform::url;

url::Url must_parse(const std::string& text) {
  auto parsed = url::parse(text);
  EXPECT_TRUE(parsed.ok()) << text << ": " << parsed.message();
  // The expectation above does not end the test, so a failed parse still needs a value to return.
  return parsed.ok() ? std::move(parsed).value() : std::move(url::parse("about:blank")).value();
}

TEST(UrlOrigin, AsciiSerialization) {
  // A port is written only when it differs from the scheme's default, and user, path, query and
  // fragment drop out. A blob URL takes the origin of the http or https URL inside it; with a file
  // URL or plain text inside it is opaque.
  const std::pair<std::string, std::string> cases[] = {
      {"https://example.com:443/a?b#c", "https://example.com"},
      {"https://EXAMPLE.com:8443/", "https://example.com:8443"},
      {"http://example.com:80", "http://example.com"},
      {"ws://[::1]:81/", "ws://[::1]:81"},
      {"https://user:pw@b\u00fccher.de/", "https://xn--bcher-kva.de"},
      {"data:text/plain,hi", "null"},
      {"file:///tmp/x", "null"},
      {"about:blank", "null"},
      {"dazo://open/x", "null"},
      {"blob:https://example.com:443/1f0c", "https://example.com"},
      {"blob:http://example.org:88/x", "http://example.org:88"},
      {"blob:file:///tmp/x", "null"},
      {"blob:not a url", "null"},
  };
  for (const auto& [text, origin] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(must_parse(text).origin().ascii_serialization(), origin);
  }
}

TEST(UrlOrigin, SameOriginComparesSchemeHostAndPort) {
  const url::Origin home = must_parse("https://app.example/").origin();
  EXPECT_TRUE(home.same_origin(must_parse("https://APP.example:443/inbox?x").origin()));
  EXPECT_FALSE(home.same_origin(must_parse("https://app.example:444/").origin()));
  EXPECT_FALSE(home.same_origin(must_parse("http://app.example/").origin()));
  EXPECT_FALSE(home.same_origin(must_parse("https://app.example.evil.test/").origin()));
  EXPECT_FALSE(home.same_origin(must_parse("https://evil.test/app.example/").origin()));
  // An opaque origin matches nothing, itself included.
  const url::Origin data = must_parse("data:text/plain,x").origin();
  EXPECT_FALSE(data.same_origin(data));
  // A default-constructed origin is opaque too.
  EXPECT_FALSE(url::Origin{}.same_origin(url::Origin{}));
}

TEST(UrlOrigin, PortOrDefault) {
  EXPECT_EQ(must_parse("https://x/").port_or_default(), 443);
  EXPECT_EQ(must_parse("ws://x/").port_or_default(), 80);
  EXPECT_EQ(must_parse("https://x:8443/").port_or_default(), 8443);
  EXPECT_EQ(must_parse("sc://x/").port_or_default(), 0);
  // The default port is dropped while parsing, so port() is empty although port_or_default() gives
  // 443.
  EXPECT_FALSE(must_parse("https://x:443/").port().has_value());
}

}  // namespace

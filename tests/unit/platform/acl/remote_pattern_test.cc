#include "platform/acl/remote_pattern.h"

#include <gtest/gtest.h>

namespace platform::acl {
namespace {

RemotePattern pattern(std::string_view text) {
  auto p = RemotePattern::parse(text);
  if (!p.ok()) ADD_FAILURE() << text << ": " << p.message();
  return std::move(p).value();
}

bool matches(const RemotePattern& p, std::string_view address) {
  auto page = url::parse(address);
  if (!page.ok()) {
    ADD_FAILURE() << address << " does not parse: " << page.message();
    return false;
  }
  return p.matches(*page);
}

struct Case {
  const char* page;
  bool matches;
};

void expect_table(std::string_view text, std::initializer_list<Case> cases) {
  RemotePattern p = pattern(text);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(text) + " ~ " + c.page);
    EXPECT_EQ(matches(p, c.page), c.matches);
  }
}

TEST(RemotePattern, OriginPatternCoversThatOriginOnly) {
  expect_table("https://app.dev.dazo.example/*",
               {
                   {"https://app.dev.dazo.example/", true},
                   {"https://app.dev.dazo.example", true},
                   {"https://app.dev.dazo.example/chat/42?tab=a#top", true},
                   {"https://app.dev.dazo.example:443/", true},
                   {"https://APP.Dev.DAZO.example/", true},  // the same host once parsed
                   {"HTTPS://app.dev.dazo.example/", true},
                   {"https://user:pw@app.dev.dazo.example/", true},  // userinfo changes nothing
                   {"https://app.dev.dazo.example.evil.test/", false},
                   {"https://app.dev.dazo.example@evil.test/", false},
                   {"https://app.dev.dazo.example:443@evil.test/", false},
                   {"https://app.dev.dazo.example%2eevil.test/", false},
                   {"https://evil.test/app.dev.dazo.example/", false},
                   {"https://evil.test/?u=https://app.dev.dazo.example/", false},
                   {"https://evil.test/#https://app.dev.dazo.example/", false},
                   {"https://app.dev.dazo.example./", false},  // trailing dot: another host
                   {"https://app.dev.dazo.example:8443/", false},
                   {"http://app.dev.dazo.example/", false},
                   {"wss://app.dev.dazo.example/", false},
                   {"https://dev.dazo.example/", false},
                   {"https://x.app.dev.dazo.example/", false},
                   {"https://\xd0\xb0pp.dev.dazo.example/", false},  // Cyrillic a, becomes xn--
                   {"https://xn--pp-7ka.dev.dazo.example/", false},
                   {"blob:https://app.dev.dazo.example/0b5e", false},
                   {"data:text/html,https://app.dev.dazo.example/", false},
               });
}

TEST(RemotePattern, PortsAndHostsAreComparedAfterParsing) {
  expect_table("https://app.dev.dazo.example:8443/*", {
                                                          {"https://app.dev.dazo.example:8443/x", true},
                                                          {"https://app.dev.dazo.example/x", false},
                                                      });
  expect_table("https://APP.dev.dazo.example:443/*", {
                                                         {"https://app.dev.dazo.example/", true},
                                                         {"https://app.dev.dazo.example:8443/", false},
                                                     });
  expect_table("https://\xd0\xb0pp.dazo.example/*", {
                                                        {"https://\xd0\xb0pp.dazo.example/", true},
                                                        {"https://app.dazo.example/", false},
                                                    });
  expect_table("https://127.0.0.1:8443/*", {
                                               {"https://127.0.0.1:8443/", true},
                                               {"https://127.0.0.2:8443/", false},
                                               {"https://127.0.0.1:8444/", false},
                                           });
}

TEST(RemotePattern, PathPrefixCoversWholeSegmentsOnly) {
  expect_table("https://a.example/app/*", {
                                              {"https://a.example/app/", true},
                                              {"https://a.example/app/x/y?q", true},
                                              {"https://a.example/app", false},
                                              {"https://a.example/application", false},
                                              {"https://a.example/App/", false},
                                              {"https://a.example/app/../admin", false},
                                              {"https://a.example/app/%2e%2e/admin", false},
                                              {"https://a.example/", false},
                                          });
}

TEST(RemotePattern, RefusesWhatItCannotMatchExactly) {
  const char* bad[] = {
      "https://app.dev.dazo.example",         // no "/*"
      "https://app.dev.dazo.example/",        // no "*"
      "https://app.dev.dazo.example/x*",      // star inside a segment
      "https://*.dazo.example/*",             // wildcard host
      "https://app.dev.dazo.example:*/*",     // wildcard port
      "https://user@app.dev.dazo.example/*",  // userinfo
      "https://app.dev.dazo.example/?q/*",
      "https://app.dev.dazo.example/#f/*",
      "https://app.dev.dazo.example/:id/*",  // named group
      "https://app.dev.dazo.example/(a|b)/*",
      "https://app.dev.dazo.example/{x}?/*",
      "https://app.dev\n.dazo.example/*",  // the parser would drop the newline
      "https://app.dev.dazo.example/a b/*",
      "//app.dev.dazo.example/*",
      "app.dev.dazo.example/*",
      "https:///*",
      "foo://app.dev.dazo.example/*",  // no origin to compare
      "file:///home/*",
      "null/*",
      "*",
      "",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    auto p = RemotePattern::parse(text);
    ASSERT_FALSE(p.ok());
    EXPECT_NE(p.message().find("invalid remote URL pattern"), std::string::npos) << p.message();
  }
}

}  // namespace
}  // namespace platform::acl

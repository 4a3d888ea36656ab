#include "src/window/navigation.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "platform/webview/top_frame_rules.h"

namespace {

using dazo_desktop::channel::ChannelConfig;
using dazo_desktop::channel::make_channel_config;
using dazo_desktop::channel::ReleaseChannel;
namespace window = dazo_desktop::window;

ChannelConfig config_for(const char* home) {
  auto made = make_channel_config(home, "auth.dazo.example", ReleaseChannel::Dev);
  EXPECT_TRUE(made.ok()) << home;
  return std::move(made).value();
}

TEST(Navigation, HomeBasePathDropsTrailingSlashes) {
  EXPECT_EQ(window::home_base_path(config_for("https://app.dazo.example").home_url), "");
  EXPECT_EQ(window::home_base_path(config_for("https://app.dazo.example/app/").home_url), "/app");
  EXPECT_EQ(window::home_base_path(config_for("https://app.dazo.example/app").home_url), "/app");
}

TEST(Navigation, ResolvesRoutesUnderTheHomeAddress) {
  struct Row {
    const char* home;
    const char* route;
    const char* expected;
  } rows[] = {
      {"https://app.dazo.example", "", "https://app.dazo.example/"},
      {"https://app.dazo.example", "   ", "https://app.dazo.example/"},
      {"https://app.dazo.example", "inbox", "https://app.dazo.example/"},
      {"https://app.dazo.example", "//evil.test/x", "https://app.dazo.example/"},
      {"https://app.dazo.example", "  /inbox \t", "https://app.dazo.example/inbox"},
      {"https://app.dazo.example", "/", "https://app.dazo.example/"},
      {"https://app.dazo.example", "/inbox?tab=2#top", "https://app.dazo.example/inbox?tab=2#top"},
      {"https://app.dazo.example/app", "/inbox", "https://app.dazo.example/app/inbox"},
      {"https://app.dazo.example/app", "/apple", "https://app.dazo.example/app/apple"},
      {"https://app.dazo.example/app", "/", "https://app.dazo.example/app/"},
      {"https://app.dazo.example/app", "/app", "https://app.dazo.example/app"},
      {"https://app.dazo.example/app", "/app/x", "https://app.dazo.example/app/x"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.home) + " + '" + row.route + "'");
    auto config = config_for(row.home);
    EXPECT_EQ(window::resolve_route_url(config.home_url, row.route).href(), row.expected);
  }
}

TEST(Navigation, AllowsOnlyTheShellPagesTheWorkspaceAndTheSignInHost) {
  struct Row {
    const char* home;
    const char* address;
    bool allowed;
  } rows[] = {
      {"https://app.dazo.example", "app://localhost/index.html", true},
      {"https://app.dazo.example", "about:blank", true},
      {"https://app.dazo.example", "data:text/html,x", true},
      {"https://app.dazo.example", "blob:https://app.dazo.example/1", true},
      {"https://app.dazo.example", "https://app.dazo.example/inbox", true},
      {"https://app.dazo.example", "https://app.dazo.example:443/inbox", true},
      {"https://app.dazo.example", "https://APP.dazo.example/", true},
      {"https://app.dazo.example", "https://app.dazo.example:8443/", false},
      {"https://app.dazo.example", "http://app.dazo.example/", false},
      {"https://app.dazo.example", "https://app.dazo.example.evil.test/", false},
      {"https://app.dazo.example", "https://app.dazo.example@evil.test/", false},
      {"https://app.dazo.example", "https://auth.dazo.example/login", true},
      {"https://app.dazo.example", "https://auth.dazo.example:9999/any", true},
      {"https://app.dazo.example", "http://auth.dazo.example/login", false},
      {"https://app.dazo.example", "https://app.localhost/index.html", true},
      {"https://app.dazo.example", "mailto:a@b.example", false},
      {"https://app.dazo.example", "file:///etc/passwd", false},
      {"https://app.dazo.example", "ftp://app.dazo.example/", false},
      {"https://app.dazo.example/app", "https://app.dazo.example/app", true},
      {"https://app.dazo.example/app", "https://app.dazo.example/app/inbox", true},
      {"https://app.dazo.example/app", "https://app.dazo.example/apple", false},
      {"https://app.dazo.example/app", "https://app.dazo.example/", false},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/x", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.home) + " -> " + row.address);
    auto config = config_for(row.home);
    auto address = platform::url::parse(row.address);
    ASSERT_TRUE(address.ok());
    EXPECT_EQ(window::is_navigation_allowed(config, *address), row.allowed);
  }
}

// Applies a content rule list the way WebKit does for one top-frame document:
// rules in order, the last matching one decides.
bool rules_let_through(const std::string& rule_list, const std::string& href) {
  bool blocked = false;
  for (const auto& rule : nlohmann::json::parse(rule_list)) {
    const auto& trigger = rule["trigger"];
    EXPECT_EQ(trigger["load-context"], nlohmann::json::array({"top-frame"}));
    EXPECT_EQ(trigger["resource-type"], nlohmann::json::array({"document"}));
    EXPECT_EQ(trigger["url-filter-is-case-sensitive"], true);
    if (!std::regex_search(href, std::regex(trigger["url-filter"].get<std::string>()))) continue;
    blocked = rule["action"]["type"] == "block";
  }
  return !blocked;
}

TEST(Navigation, TopFrameRulesLetThroughExactlyTheAllowedWebAddresses) {
  const char* homes[] = {"https://app.dazo.example", "https://app.dazo.example/app/",
                         "https://app.dazo.example:8443", "http://127.0.0.1:8080",
                         "https://app.dazo.example/a.b+(c)"};
  const char* addresses[] = {
      "https://app.dazo.example/",
      "https://app.dazo.example/inbox?x=1#f",
      "https://APP.dazo.example:443/",
      "https://app.dazo.example:8443/",
      "https://app.dazo.example:18443/",
      "http://app.dazo.example/",
      "https://app.dazo.example.evil.test/",
      "https://app.dazo.example@evil.test/",
      "https://app.dazo.example:8443@evil.test/",
      "https://evil.test/app.dazo.example/",
      "https://evil.test/?https://app.dazo.example/",
      "https://appxdazo.example/",
      "https://app.dazo.example/app",
      "https://app.dazo.example/app/",
      "https://app.dazo.example/app?x",
      "https://app.dazo.example/app#x",
      "https://app.dazo.example/apple",
      "https://app.dazo.example/APP/x",
      "https://app.dazo.example/a.b+(c)/x",
      "https://app.dazo.example/aXb+(c)/x",
      "https://auth.dazo.example/login",
      "https://auth.dazo.example:9999/any",
      "https://auth.dazo.example:9999@evil.test/",
      "https://auth.dazo.example:pw@evil.test/",
      "https://auth.dazo.example.evil.test/",
      "http://auth.dazo.example/login",
      "https://app.localhost/index.html",
      "https://app.localhost:3000/",
      "http://app.localhost/",
      "http://127.0.0.1:8080/x",
      "http://127.0.0.1:80/",
      "https://127.0.0.1:8080/",
      "http://127.0.0.1:8080@evil.test/",
  };
  for (const char* home : homes) {
    auto config = config_for(home);
    const std::string rules = platform::webview::top_frame_rule_list(window::top_frame_scopes(config));
    for (const char* text : addresses) {
      auto address = platform::url::parse(text);
      ASSERT_TRUE(address.ok()) << text;
      SCOPED_TRACE(std::string(home) + " -> " + address->href());
      EXPECT_EQ(rules_let_through(rules, address->href()), window::is_navigation_allowed(config, *address));
    }
  }
}

TEST(Navigation, OnlyTheHomeOriginAndTheSignInHostMayAskForAPassword) {
  struct Row {
    const char* home;
    const char* origin;
    bool may_ask;
  } rows[] = {
      {"https://app.dazo.example/app", "https://app.dazo.example", true},
      {"https://app.dazo.example", "https://auth.dazo.example", true},
      {"https://app.dazo.example", "https://auth.dazo.example:8443", true},
      {"https://app.dazo.example", "http://auth.dazo.example", false},
      {"https://app.dazo.example", "https://app.dazo.example:8443", false},
      {"https://app.dazo.example", "http://app.dazo.example", false},
      {"https://app.dazo.example", "https://evil.test", false},
      {"https://app.dazo.example", "https://app.localhost", false},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080", true},
      {"http://127.0.0.1:8080", "http://auth.dazo.example", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.home) + " <- " + row.origin);
    auto origin = platform::url::parse(row.origin);
    ASSERT_TRUE(origin.ok());
    EXPECT_EQ(window::may_ask_for_credentials(config_for(row.home), *origin), row.may_ask);
  }
}

}  // namespace

#include "src/window/navigation.h"

#include <gtest/gtest.h>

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

}  // namespace

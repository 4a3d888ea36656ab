/*
 * Builds a Desktop from a home URL and stored preferences, then checks the JSON replies made from
 * it. A stored route is joined to the home to give the start URL, and route_to_remember decides
 * which visited paths qualify as such a route. No state is shared between tests, since each
 * Desktop is made afresh.
 */
#include "src/bridge/boot_replies.h"

#include <gtest/gtest.h>

namespace {

using dazo_desktop::state::Desktop;
using dazo_desktop::state::Prefs;
namespace bridge = dazo_desktop::bridge;

Desktop make_desktop(const char* home, Prefs prefs) {
  auto config = dazo_desktop::channel::make_channel_config(home, "auth.dazo.example",
                                                           dazo_desktop::channel::ReleaseChannel::Dev);
  return Desktop(std::move(config).value(), std::nullopt, std::move(prefs));
}

TEST(BootReply, IsWrittenInItsFixedKeyOrder) {
  Desktop d = make_desktop("https://app.dazo.example", Prefs{});
  // Comparing the dumped text pins the key order as well as the values. A plain nlohmann::json
  // object would sort its keys, so the reply has to keep insertion order. With empty preferences
  // the URL is the home itself and the theme is "light".
  EXPECT_EQ(bridge::boot_reply(d).dump(),
            R"({"channel":"dev","platform":"linux","version":"0.9.0","url":"https://app.dazo.example/",)"
            R"("origin":"https://app.dazo.example","theme":"light"})");
  EXPECT_EQ(bridge::desktop_info_reply(d).dump(),
            R"({"channel":"dev","platform":"linux","version":"0.9.0","home":"https://app.dazo.example/",)"
            R"("updater":true})");
}

TEST(BootReply, ReportsTheStoredThemeAndRouteAsStored) {
  struct Row {
    const char* home;
    Prefs prefs;
    const char* url;
    const char* origin;
    const char* theme;
  } rows[] = {
      {"https://app.dazo.example",
       {"Dark", "/inbox"},
       "https://app.dazo.example/inbox",
       "https://app.dazo.example",
       "Dark"},
      {"https://app.dazo.example",
       {"blue", "//evil.test"},
       "https://app.dazo.example/",
       "https://app.dazo.example",
       "blue"},
      {"https://app.dazo.example:443/",
       {std::nullopt, ""},
       "https://app.dazo.example/",
       "https://app.dazo.example",
       "light"},
      {"https://127.0.0.1:8443",
       {"dark", std::nullopt},
       "https://127.0.0.1:8443/",
       "https://127.0.0.1:8443",
       "dark"},
  };
  // A stored theme passes through unchanged, even "Dark" or "blue", and only a missing one becomes
  // "light". A route that begins with two slashes would name another host, so the URL falls back
  // to the home. Port 443 is the https default and vanishes, while 8443 stays in both URL and
  // origin.
  for (auto& row : rows) {
    SCOPED_TRACE(row.url);
    Desktop d = make_desktop(row.home, row.prefs);
    auto reply = bridge::boot_reply(d);
    EXPECT_EQ(reply["url"], row.url);
    EXPECT_EQ(reply["origin"], row.origin);
    EXPECT_EQ(reply["theme"], row.theme);
  }
}

TEST(DesktopRoute, RemembersOnlyUsableRoutes) {
  // With the leading slash these are 2048 and 2049 bytes, the longest path accepted and the
  // shortest one refused for its length.
  std::string long_ok = "/" + std::string(2047, 'a');
  std::string too_long = "/" + std::string(2048, 'a');
  struct Row {
    std::string path;
    std::string base;
    std::optional<std::string> route;
  } rows[] = {
      {"/inbox", "", "/inbox"},
      {"/", "", "/"},
      {"", "", std::nullopt},
      {"inbox", "", std::nullopt},
      {"//evil.test/x", "", std::nullopt},
      {"/login?next=/inbox", "", std::nullopt},
      {"/logins", "", std::nullopt},
      {"/authors", "", std::nullopt},
      {long_ok, "", long_ok},
      {too_long, "", std::nullopt},
      {"/app/inbox", "/app", "/inbox"},
      {"/app", "/app", ""},
      {"/apple", "/app", "le"},
      {"/app/login", "/app", std::nullopt},
  };
  // The base is stripped before the path is judged: "/app/login" under "/app" is refused just as
  // "/login" is, and "/app" alone leaves an empty route, which is still a value and not nullopt.
  for (auto& row : rows) {
    SCOPED_TRACE(row.path.substr(0, 40) + " base " + row.base);
    EXPECT_EQ(bridge::route_to_remember(row.path, row.base), row.route);
  }
}

}  // namespace

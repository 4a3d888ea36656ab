/*
 * Checks how a home address becomes the home URL of a channel configuration. A bad address passed
 * to make_channel_config comes back as an error, whereas one taken from the environment by
 * current_channel_config aborts the process.
 */
#include "src/channel/channel_config.h"

#include <gtest/gtest.h>

namespace {

using dazo_desktop::channel::make_channel_config;
using dazo_desktop::channel::ReleaseChannel;

TEST(ChannelConfig, TrailingSlashesAreDroppedBeforeParsing) {
  struct Row {
    const char* text;
    const char* href;
  } rows[] = {
      {"https://app.dazo.example", "https://app.dazo.example/"},
      {"https://app.dazo.example/", "https://app.dazo.example/"},
      {"https://app.dazo.example///", "https://app.dazo.example/"},
      {"https://app.dazo.example/app/", "https://app.dazo.example/app"},
      {"https://app.dazo.example/app//", "https://app.dazo.example/app"},
  };
  // The parser puts a single slash back when the path is empty, so the bare host ends in "/"
  // however many slashes it had. A real path keeps none: "/app//" becomes "/app".
  for (auto& row : rows) {
    SCOPED_TRACE(row.text);
    auto config = make_channel_config(row.text, "auth.dazo.example", ReleaseChannel::Dev);
    ASSERT_TRUE(config.ok()) << config.message();
    EXPECT_EQ(config->home_url.href(), row.href);
    EXPECT_EQ(config->auth_host, "auth.dazo.example");
  }
}

TEST(ChannelConfig, AHomeThatIsNoUrlIsAnError) {
  auto config = make_channel_config("not a url", "auth.dazo.example", ReleaseChannel::Dev);
  ASSERT_FALSE(config.ok());
  EXPECT_EQ(config.message(), "relative URL without a base");
}

TEST(ChannelConfigDeathTest, TheBuildsHomeMustParse) {
  // The statement runs in a child process, so the changed variable and the abort do not reach the
  // other tests. The last argument is matched against the child's stderr.
  EXPECT_EXIT(
      {
        setenv("DAZO_HOME_URL", "::not a url::", 1);
        (void)dazo_desktop::channel::current_channel_config();
      },
      testing::KilledBySignal(SIGABRT), "DAZO desktop home is a URL: ");
}

}  // namespace

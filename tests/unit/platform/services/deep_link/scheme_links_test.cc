/*
 * Covers the path of a custom-scheme link from the settings to the launched program. The first
 * tests check which schemes are accepted, which command lines count as a link and which program
 * paths can be quoted. The last one writes a real desktop entry, has GIO load and launch it, and
 * reads back the arguments a small script received.
 */
#include "platform/services/deep_link/scheme_links.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/glib/gobject_ptr.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::services::deep_link;

TEST(SchemeLinks, SchemesComeFromTheSettingsInLowerCase) {
  auto settings =
      nlohmann::json::parse(R"({"desktop":{"schemes":["dazo","Other",3,"bad scheme","1x","DAZO"]}})");
  // 3 is not a string, "bad scheme" has a space and "1x" starts with a digit, so they are dropped;
  // "DAZO" becomes a second "dazo" and is kept once.
  EXPECT_EQ(configured_schemes(settings), (std::vector<std::string>{"dazo", "other"}));
  EXPECT_TRUE(configured_schemes(nlohmann::json::object()).empty());
  // A plain string in place of the array gives no schemes rather than an error.
  EXPECT_TRUE(configured_schemes(nlohmann::json::parse(R"({"desktop":{"schemes":"dazo"}})")).empty());
}

TEST(SchemeLinks, TheLaunchLinkIsTheOneArgumentOfAConfiguredScheme) {
  const std::vector<std::string> schemes = {"dazo"};
  struct Row {
    std::vector<std::string> args;
    std::optional<std::string> link;
  };
  const std::vector<Row> rows = {
      {{"/usr/bin/prog", "dazo://open/x"}, "dazo://open/x"},
      {{"/usr/bin/prog", "DAZO://Open/x"}, "dazo://Open/x"},
      {{"/usr/bin/prog", "dazo:open"}, "dazo:open"},
      {{"/usr/bin/prog"}, std::nullopt},
      {{}, std::nullopt},
      {{"/usr/bin/prog", "dazo://a", "dazo://b"}, std::nullopt},
      {{"/usr/bin/prog", "https://example.com/"}, std::nullopt},
      {{"/usr/bin/prog", "dazoo://open/x"}, std::nullopt},
      {{"/usr/bin/prog", "not a url"}, std::nullopt},
      {{"/usr/bin/prog", "/tmp/file"}, std::nullopt},
      {{"/usr/bin/prog", std::string("dazo://open/\xff")}, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args.size() > 1 ? row.args[1] : "(no argument)");
    auto link = link_argument(row.args, schemes);
    EXPECT_EQ(link ? std::optional<std::string>(link->href()) : std::nullopt, row.link);
  }
}

TEST(SchemeLinks, ProgramPathsTheExecLineCannotCarryAreRefused) {
  for (const std::string& bad : std::vector<std::string>{"", "relative/prog", "/bin/a\nb", "/bin/\xff",
                                                         "/bin/tab\there", "/opt/100%/prog"})
    EXPECT_FALSE(exec_argument(bad).ok()) << bad;
  EXPECT_EQ(*exec_argument("/opt/My App/prog"), "\"/opt/My App/prog\"");
}

// The entry is read back by GIO itself and launched with a link: the program
// must receive exactly the link, however odd its own path is.
TEST(SchemeLinks, TheDesktopLaunchesTheEntryWithTheLinkAsTheOnlyArgument) {
  std::string templ = (fs::temp_directory_path() / "scheme-XXXXXX").string();
  const fs::path root = ::mkdtemp(templ.data());
  // The name holds characters that are special to a shell or in an Exec line, so a missed escape
  // would start the wrong path or none.
  const fs::path odd_dir = root / "we\"ird $HOME `x` back\\slash 'q' ;&|<>";
  fs::create_directories(odd_dir);
  const fs::path program = odd_dir / "handler";
  const fs::path out = root / "received";
  {
    std::ofstream script(program);
    // Each argument is printed in brackets on its own line, so a link split at its space would
    // show as two. The output is renamed into place once complete, because the wait below checks
    // only that the file exists.
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" << out.string()
           << ".tmp'\nmv '" << out.string() << ".tmp' '" << out.string() << "'\n";
  }
  // The script must be executable before GIO can launch it.
  fs::permissions(program, fs::perms::owner_all);

  auto entry = handler_entry("Example App", program.string(), {"dazo", "other"});
  ASSERT_TRUE(entry.ok()) << entry.message();
  const fs::path file = root / "example-handler.desktop";
  std::ofstream(file) << *entry;

  auto info = platform::GRef<GDesktopAppInfo>::adopt(g_desktop_app_info_new_from_filename(file.c_str()));
  ASSERT_TRUE(info) << *entry;
  // The entry exists to handle links, so it must stay out of application menus.
  EXPECT_FALSE(g_app_info_should_show(G_APP_INFO(info.get())));
  platform::GCharPtr mime(g_desktop_app_info_get_string(info.get(), "MimeType"));
  EXPECT_STREQ(mime.get(), "x-scheme-handler/dazo;x-scheme-handler/other;");

  // A one-element list on the stack, so there is nothing to free after the launch.
  GList uris{const_cast<char*>("dazo://open/x?y=1 2"), nullptr, nullptr};
  platform::GErrorPtr error;
  ASSERT_TRUE(g_app_info_launch_uris(G_APP_INFO(info.get()), &uris, nullptr, error.out())) << error.message();
  // The launch returns without waiting for the program, so this polls for up to 30 seconds (300
  // times 100 ms). If the file never appears, the text read below is empty and the comparison
  // fails.
  for (int i = 0; i < 300 && !fs::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::stringstream got;
  got << std::ifstream(out).rdbuf();
  EXPECT_EQ(got.str(), "[dazo://open/x?y=1 2]\n");
  fs::remove_all(root);
}

}  // namespace

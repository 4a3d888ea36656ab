#include "platform/assets/asset_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets_test_boot.h"
#include "assets_test_icon.h"
#include "assets_test_inline.h"
#include "test_support.h"

namespace {

using assets_test::glib_sha256_source;
using assets_test::read_source_file;
using platform::assets::AssetTable;
using platform::assets::csp_with_hashes;
using platform::assets::EmbeddedAsset;

const char* const kShellPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src ipc: http://ipc.localhost https:";

TEST(AssetTable, ServesEachBootFileByteForByteInListedOrder) {
  AssetTable table = assets_test::boot_assets();
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"/boot.js", "boot/boot.js"}, {"/boot.css", "boot/boot.css"}, {"/index.html", "boot/index.html"}};
  ASSERT_EQ(table.entries().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    const EmbeddedAsset& entry = table.entries()[i];
    EXPECT_EQ(entry.key, expected[i].first);
    std::vector<uint8_t> file = read_source_file(expected[i].second);
    ASSERT_FALSE(file.empty());
    // Stored compressed, served whole; a second lookup decodes again to the same bytes.
    EXPECT_LT(entry.brotli.size(), file.size());
    EXPECT_EQ(table.get(entry.key), file);
    EXPECT_EQ(table.get(entry.key), file);
  }
}

TEST(AssetTable, KeysNotInTheTableFindNothing) {
  AssetTable table = assets_test::boot_assets();
  for (const char* key :
       {"", "/", "boot.js", "/BOOT.JS", "/boot.js/", "//boot.js", "/missing.html", "/index.htm"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(table.get(key), std::nullopt);
    EXPECT_TRUE(table.page_hashes(key).empty());
  }
}

TEST(AssetTable, GlobalScriptHashIsTheSha256OfTheServedBootScript) {
  AssetTable table = assets_test::boot_assets();
  ASSERT_EQ(table.global_script_hashes().size(), 1u);
  const std::string& hash = table.global_script_hashes()[0];
  EXPECT_EQ(hash.size(), 53u);
  EXPECT_EQ(hash, glib_sha256_source(assets_test::as_text(read_source_file("boot/boot.js"))));
  EXPECT_EQ(hash, glib_sha256_source(assets_test::as_text(*table.get("/boot.js"))));
  // The boot page has no inline script, so its own list is empty.
  EXPECT_TRUE(table.page_hashes("/index.html").empty());
}

TEST(AssetTable, PageHashesCoverEachInlineScriptOnly) {
  AssetTable table = assets_test::inline_assets();
  ASSERT_EQ(table.global_script_hashes().size(), 1u);
  EXPECT_EQ(table.global_script_hashes()[0], glib_sha256_source("window.app = true;\n"));
  std::vector<std::string> page(table.page_hashes("/page.html").begin(),
                                table.page_hashes("/page.html").end());
  // Not the external script, not the commented-out one; a "</scrip" inside a
  // string does not end the element.
  EXPECT_EQ(page, (std::vector<std::string>{glib_sha256_source("window.first = 1;"),
                                            glib_sha256_source("window.second = \"</scrip\";")}));
  EXPECT_TRUE(table.page_hashes("/app.js").empty());
}

TEST(AssetTable, CorruptStreamIsFatal) {
  static const uint8_t kGarbage[] = {0xff, 0xff, 0xff, 0xff, 0x00, 0x01};
  AssetTable real = assets_test::boot_assets();
  std::span<const uint8_t> whole = real.entries()[0].brotli;
  const EmbeddedAsset broken[] = {
      {"/garbage", kGarbage},
      {"/truncated", whole.first(whole.size() / 2)},
      {"/empty", {}},
  };
  AssetTable table(broken, {}, {});
  EXPECT_DEATH((void)table.get("/garbage"), "embedded asset /garbage is not one complete brotli stream");
  EXPECT_DEATH((void)table.get("/truncated"), "embedded asset /truncated");
  EXPECT_DEATH((void)table.get("/empty"), "embedded asset /empty");
}

TEST(MimeType, ByExtension) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/index.html", "text/html; charset=utf-8"},  {"/boot.js", "text/javascript; charset=utf-8"},
      {"/boot.css", "text/css; charset=utf-8"},     {"/a/b/Page.HTML", "text/html; charset=utf-8"},
      {"/icon.png", "application/octet-stream"},    {"/js", "application/octet-stream"},
      {"/dir.js/file", "application/octet-stream"}, {"", "application/octet-stream"},
  };
  for (const auto& [key, mime] : cases) {
    SCOPED_TRACE(key);
    EXPECT_EQ(platform::assets::mime_type_for(key), mime);
  }
}

TEST(CspWithHashes, AddsHashesAndExtrasToScriptSrcOnly) {
  AssetTable boot = assets_test::boot_assets();
  AssetTable inline_page = assets_test::inline_assets();
  const std::string h = boot.global_script_hashes()[0];
  const std::string app = inline_page.global_script_hashes()[0];
  const std::string first = inline_page.page_hashes("/page.html")[0];
  const std::string second = inline_page.page_hashes("/page.html")[1];
  const std::vector<std::string> extra = {"'sha256-injected='"};
  const std::vector<std::string> none;

  struct Case {
    const char* name;
    const AssetTable& table;
    std::string key;
    std::string policy;
    const std::vector<std::string>& extra;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"shell policy", boot, "/index.html", kShellPolicy, extra,
       "default-src 'self'; script-src 'self' " + h +
           " 'sha256-injected='; style-src 'self'; "
           "img-src 'self' data:; connect-src ipc: http://ipc.localhost https:"},
      {"page hashes for that page only", inline_page, "/page.html", "script-src 'self'", none,
       "script-src 'self' " + app + " " + first + " " + second},
      {"other page", inline_page, "/other.html", "script-src 'self'", none, "script-src 'self' " + app},
      {"names are case-insensitive", boot, "/index.html", "Script-Src 'self'; style-src 'self'", none,
       "script-src 'self' " + h + "; style-src 'self'"},
      {"no script-src falls back to default-src", boot, "/index.html",
       "default-src 'self' https:; img-src data:", none,
       "default-src 'self' https:; img-src data:; script-src 'self' https: " + h},
      {"no script or default source restricts nothing", boot, "/index.html", "img-src data:", extra,
       "img-src data:"},
      {"'none' gives way to the hashes", boot, "/index.html", "script-src 'none'", none, "script-src " + h},
      {"a present source is not repeated", boot, "/index.html", "script-src 'self' " + h, none,
       "script-src 'self' " + h},
      {"only the first script-src counts", boot, "/index.html", "script-src 'self';script-src https: ;", none,
       "script-src 'self' " + h + "; script-src https:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(csp_with_hashes(c.policy, c.table, c.key, c.extra), c.expected);
  }
}

TEST(WindowIcon, IsThirtyTwoSquareRgbaRedOnOpaqueWhite) {
  const auto& icon = assets_test::window_icon;
  ASSERT_EQ(icon.size(), 4096u);
  EXPECT_EQ(std::vector<uint8_t>(icon.begin(), icon.begin() + 4), (std::vector<uint8_t>{255, 255, 255, 255}));
  EXPECT_EQ(std::vector<uint8_t>(icon.begin(), icon.end()), read_source_file("icons/32x32.rgba"));
  size_t red = 0;
  for (size_t i = 0; i < icon.size(); i += 4) {
    EXPECT_EQ(icon[i + 3], 255) << "pixel " << i / 4 << " is not opaque";
    // The mark's colour is #D41445; anti-aliased edges blend it with white.
    if (icon[i] == 0xD4 && icon[i + 1] == 0x14 && icon[i + 2] == 0x45) ++red;
  }
  EXPECT_GT(red, 100u) << "the mark is missing";
}

}  // namespace

// The boot page runs under "script-src 'self'; style-src 'self'": anything
// inline would be blocked, so the page must have none.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "assets_test_boot.h"
#include "test_support.h"

namespace {

// Fetches the boot page from the embedded asset table as text and checks its markup with
// case-insensitive regular expressions. A key the table lacks becomes an empty string, which the
// test rejects first, since the checks for absent markup would pass on empty text.
std::string served(const char* key) {
  auto bytes = assets_test::boot_assets().get(key);
  return bytes ? assets_test::as_text(*bytes) : std::string();
}

TEST(BootPage, HasNoInlineScriptOrStyle) {
  const std::string html = served("/index.html");
  ASSERT_FALSE(html.empty());
  const auto icase = std::regex::icase;

  std::smatch m;
  std::string rest = html;
  int scripts = 0;
  // The lazy body group ends at the first closing tag, so two script elements count as two matches
  // instead of merging into one.
  while (std::regex_search(rest, m, std::regex(R"(<script\b([^>]*)>([\s\S]*?)</script\s*>)", icase))) {
    ++scripts;
    EXPECT_TRUE(std::regex_search(m[1].str(), std::regex(R"(\bsrc\s*=)", icase))) << m[0];
    EXPECT_EQ(m[2].str(), "") << m[0];
    rest = m.suffix();
  }
  EXPECT_EQ(scripts, 1);
  EXPECT_FALSE(std::regex_search(html, std::regex(R"(<style\b)", icase)));
  EXPECT_FALSE(std::regex_search(html, std::regex(R"(\sstyle\s*=)", icase)));
  EXPECT_FALSE(std::regex_search(html, std::regex(R"(\son[a-z]+\s*=)", icase))) << "inline event handler";
  EXPECT_FALSE(std::regex_search(html, std::regex(R"(javascript:)", icase)));
}

}  // namespace

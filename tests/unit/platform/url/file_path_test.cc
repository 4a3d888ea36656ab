/*
 * Checks the conversion between file paths and file URLs in both directions, and inputs each
 * direction refuses. What from_file_path() encodes, to_file_path() must give back byte for byte,
 * also after the URL text has been parsed again. The last two tests cover an error text of the
 * parser and percent-decoding by itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/url/url.h"

namespace {

namespace url = platform::url;

TEST(UrlFilePath, PathToUrlAndBack) {
  // Characters with a meaning in URLs have to be encoded: a bare ? or # would start the query or
  // fragment, a bare % could be read as an escape, and the parser takes a backslash in a file URL
  // for a slash.
  const std::pair<std::string, std::string> cases[] = {
      {"/tmp/a b.txt", "file:///tmp/a%20b.txt"},
      {"/tmp/100%.txt", "file:///tmp/100%25.txt"},
      {"/tmp/what?#now", "file:///tmp/what%3F%23now"},
      {"/tmp/back\\slash", "file:///tmp/back%5Cslash"},
      {"/tmp/\u00fcber", "file:///tmp/%C3%BCber"},
      {"/", "file:///"},
      // A first segment that looks like a drive letter stays a plain name.
      {"/C:/x", "file:///C%3A/x"},
      {"/c|", "file:///c%7C"},
  };
  for (const auto& [path, href] : cases) {
    SCOPED_TRACE(path);
    auto u = url::from_file_path(path);
    ASSERT_TRUE(u.ok()) << u.message();
    EXPECT_EQ(u->href(), href);
    auto back = url::to_file_path(*u);
    ASSERT_TRUE(back.ok()) << back.message();
    EXPECT_EQ(*back, path);
  }
}

TEST(UrlFilePath, OddBytesRoundTrip) {
  // The row with %41%2F%00 holds literal percent signs, which must return as those nine characters
  // and not as A, a slash and a zero byte.
  const std::string paths[] = {
      "/tmp/\xff\xfe.bin",
      std::string("/tmp/\x01\x1f\x7f"),
      "/tmp/%41%2F%00",
      "/tmp/ []{}^`|\"<>'~!$&()*+,;=@",
      "/tmp/C:",
      "/home/u/.hidden/..x/x..",
      "/tmp/tab\there\nnewline",
      "/tmp/trailing ",
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    auto u = url::from_file_path(path);
    ASSERT_TRUE(u.ok()) << u.message();
    // The text must survive a trip through the parser as well.
    auto reparsed = url::parse(u->href());
    ASSERT_TRUE(reparsed.ok()) << reparsed.message();
    EXPECT_EQ(reparsed->href(), u->href());
    auto back = url::to_file_path(*reparsed);
    ASSERT_TRUE(back.ok()) << back.message();
    EXPECT_EQ(*back, path);
  }
}

TEST(UrlFilePath, UrlToPath) {
  const std::pair<std::string, std::string> cases[] = {
      {"file:///tmp/a%20b.txt", "/tmp/a b.txt"},
      {"file://localhost/x", "/x"},
      {"file://LOCALHOST/x", "/x"},
      {"FILE:///tmp/x", "/tmp/x"},
      {"file:/tmp/x", "/tmp/x"},
      {"file:///tmp/%5C", "/tmp/\\"},
  };
  for (const auto& [href, path] : cases) {
    SCOPED_TRACE(href);
    auto u = url::parse(href);
    ASSERT_TRUE(u.ok()) << u.message();
    auto p = url::to_file_path(*u);
    ASSERT_TRUE(p.ok()) << p.message();
    EXPECT_EQ(*p, path);
  }
}

TEST(UrlFilePath, Refusals) {
  // All of these parse, so the refusal comes from to_file_path(): a foreign host, another scheme,
  // or an encoded slash or zero byte, which no file name can hold.
  const std::string refused_urls[] = {
      "file://example.com/x", "file://127.0.0.1/x",    "file:///a%2Fb", "file:///a%2fb",
      "file:///a%00b",        "https://example.com/x", "data:,x",
  };
  for (const auto& href : refused_urls) {
    SCOPED_TRACE(href);
    auto u = url::parse(href);
    ASSERT_TRUE(u.ok()) << u.message();
    EXPECT_FALSE(url::to_file_path(*u).ok());
  }
  EXPECT_FALSE(url::from_file_path("tmp/x").ok());
  EXPECT_FALSE(url::from_file_path("").ok());
  // The length 8 keeps the zero byte inside the string; without it the text would stop at /tmp/a,
  // an absolute path like any other.
  EXPECT_FALSE(url::from_file_path(std::string("/tmp/a\0b", 8)).ok());
}

TEST(UrlParse, RelativeWithoutBaseNamesItself) {
  auto r = url::parse("example.com/x");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.message(), "relative URL without a base");
}

TEST(UrlParse, PercentDecode) {
  // %zz has no hex digits and %4 is cut short, so both stay as they are.
  EXPECT_EQ(url::percent_decode("a%20b%zz%4"), "a b%zz%4");
  EXPECT_EQ(url::percent_decode("%C3%BC%2f"), "\u00fc/");
}

}  // namespace

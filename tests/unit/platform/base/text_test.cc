/*
 * Table-driven checks of the text helpers, most of them about bytes that are not valid UTF-8.
 * Trimming and splitting must leave such bytes alone, validation must refuse them, and lossy
 * decoding must replace them. The last test sends code points through the encoder and back through
 * the decoder, so the two have to agree.
 */
#include "platform/base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The UTF-8 form of U+FFFD, the replacement character.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(Text, TrimsUnicodeWhiteSpaceAtBothEnds) {
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {
      {"  /inbox \t", "/inbox"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},            // no-break space, ideographic space
      {"\xE2\x80\xA8 a b \xE2\x80\xA9", "a b"},  // line and paragraph separators
      {" \n\r ", ""},
      {"\u200Bx", "\u200Bx"},                      // zero-width space is not white space
      {"\xFF x \xFF", "\xFF x \xFF"},              // invalid bytes stop the trim
      {"x\xE2\x80", "x\xE2\x80"},                  // a cut sequence is not white space
      {"x\xE2\x80\x80\x80", "x\xE2\x80\x80\x80"},  // nor is U+2000 followed by a stray byte
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.in);
    EXPECT_EQ(platform::trim_unicode_whitespace(row.in), row.out);
  }
}

TEST(Text, SplitsOnRunsOfUnicodeWhiteSpace) {
  using Pieces = std::vector<std::string_view>;
  // Tab, no-break space and space form one run, so no empty pieces appear between a and b; the
  // trailing space adds none either.
  EXPECT_EQ(platform::split_unicode_whitespace(" a\t\u00A0 b\u2003c "), (Pieces{"a", "b", "c"}));
  // Invalid bytes are ordinary content and stay in their pieces.
  EXPECT_EQ(platform::split_unicode_whitespace("\xFF \xFF"), (Pieces{"\xFF", "\xFF"}));
  EXPECT_EQ(platform::split_unicode_whitespace(" \n "), Pieces{});
}

TEST(Text, SplitsLinesAtLineFeeds) {
  using Lines = std::vector<std::string_view>;
  // A carriage return before the line feed goes with it, while an empty line in the middle is
  // kept.
  EXPECT_EQ(platform::split_lines("a\nb\r\n\nc"), (Lines{"a", "b", "", "c"}));
  // A final line feed ends the last line and does not start another.
  EXPECT_EQ(platform::split_lines("a\n"), (Lines{"a"}));
  EXPECT_EQ(platform::split_lines("\r\n"), (Lines{""}));
  EXPECT_TRUE(platform::split_lines("").empty());
}

TEST(Text, ValidatesUtf8) {
  struct Row {
    const char* name;
    // A std::string and not a C string, because one row holds a NUL that would cut it short.
    std::string bytes;
    bool valid;
  } rows[] = {
      {"empty", "", true},
      {"two, three and four bytes", "gr\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80", true},
      {"edges of the planes", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF\xEE\x80\x80", true},
      {"NUL is a character", std::string("a\0b", 3), true},
      {"overlong two bytes (C0)", "\xC0\xAF", false},
      {"overlong two bytes (C1)", "\xC1\xBF", false},
      {"overlong three bytes", "\xE0\x80\xAF", false},
      {"overlong four bytes", "\xF0\x80\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"lead F5", "\xF5\x80\x80\x80", false},
      {"lead F8 as three bytes", "\xF8\x88\x80", false},
      {"lead FF as three bytes", "\xFF\xBF\xBF", false},
      {"lone continuation", "\x80", false},
      {"cut at the end", "ab\xE2\x82", false},
      {"bad byte after a long ASCII run", std::string(21, 'a') + "\xC3", false},
      {"bad byte in the first eight", "abc\377defghijklmnop", false},
  };
  // The last two rows put the bad byte at index 21 and at index 3, so a check that steps over
  // ASCII in blocks still has to find both.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(platform::is_valid_utf8(row.bytes), row.valid);
  }
}

// Each maximal subpart of an ill-formed sequence becomes one U+FFFD, as the
// Unicode standard recommends (its table 3-8 is the first row).
TEST(Text, LossyDecodingReplacesEachMaximalSubpart) {
  const std::string f = kFffd;
  // A truncated but possible start is one subpart: F0 9F 98 gives one mark. F0 80 80 gives three,
  // since 80 cannot follow F0 and so each byte stands alone.
  struct Row {
    std::string bytes;
    std::string text;
  } rows[] = {
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", "a" + f + f + f + "b" + f + "c" + f + f + "d"},
      {"\x61\xE2\x82\x62", "a" + f + "b"},
      {"plain \xC3\xA9", "plain \xC3\xA9"},
      {"cut \xE2\x82", "cut " + f},
      {"a\xC3(b", "a" + f + "(b"},
      {"\xF0\x80\x80", f + f + f},          // overlong: each byte alone
      {"\xED\xA0\x80", f + f + f},          // surrogate
      {"\xF4\x90\x80\x80", f + f + f + f},  // past U+10FFFF
      {"\xF8\x88\x80", f + f + f},          // never a lead byte
      {"\xC0\xAF", f + f},
      {"\xF0\x9F\x98", f},  // cut four-byte sequence
      {"a\377b", "a" + f + "b"},
  };
  for (const auto& row : rows) {
    // The bytes may not be valid text, so the trace shows a quoted form.
    SCOPED_TRACE(platform::quote_for_diagnostic(row.bytes, 64));
    EXPECT_EQ(platform::lossy_utf8(row.bytes), row.text);
  }
}

// The rows sit on both sides of each change in length: U+007F takes one byte and U+0080 two,
// U+07FF two and U+0800 three, U+FFFF three and U+10000 four.
TEST(Text, EncodesCodePointsAtEachLengthBoundary) {
  struct Row {
    char32_t code_point;
    std::string bytes;
  } rows[] = {
      {U'\x7F', "\x7F"},
      {U'\x80', "\xC2\x80"},
      {U'\u07FF', "\xDF\xBF"},
      {U'\u0800', "\xE0\xA0\x80"},
      {U'\uFFFF', "\xEF\xBF\xBF"},
      {U'\U00010000', "\xF0\x90\x80\x80"},
      {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& row : rows) {
    // Traced as a number, since C++20 streams take no char32_t.
    SCOPED_TRACE(static_cast<uint32_t>(row.code_point));
    // Starting with one character shows that encoding appends, and makes the decoder begin at
    // offset 1.
    std::string out = "a";
    platform::append_utf8(out, row.code_point);
    EXPECT_EQ(out, "a" + row.bytes);
    const platform::Utf8Step step = platform::decode_utf8(out, 1);
    EXPECT_TRUE(step.valid);
    EXPECT_EQ(step.code_point, row.code_point);
    EXPECT_EQ(step.length, row.bytes.size());
  }
}

}  // namespace

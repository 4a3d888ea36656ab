#include "platform/base/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, TrimsUnicodeWhiteSpaceAtBothEnds) {
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {
      {"  /inbox \t", "/inbox"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},       // no-break space, ideographic space
      {"\xE2\x80\xA8 a b \xE2\x80\xA9", "a b"},  // line and paragraph separators
      {" \n\r ", ""},
      {"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"},  // zero-width space is not white space
      {"\xFF x \xFF", "\xFF x \xFF"},           // invalid bytes stop the trim
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.in);
    EXPECT_EQ(platform::trim_unicode_whitespace(row.in), row.out);
  }
}

TEST(Text, ValidatesAndRepairsUtf8) {
  EXPECT_TRUE(platform::is_valid_utf8("gr\xC3\xBC\xC3\x9F"));
  EXPECT_FALSE(platform::is_valid_utf8("\xC0\xAF"));      // overlong
  EXPECT_FALSE(platform::is_valid_utf8("\xED\xA0\x80"));  // surrogate
  EXPECT_EQ(platform::lossy_utf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

}  // namespace

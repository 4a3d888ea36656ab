/*
 * Runs fits_reply_header over a table of JSON texts: one of exactly kReplyHeaderBytes bytes fits
 * and one byte more does not, while empty text, control characters, DEL and non-ASCII bytes are
 * refused.
 */
#include "platform/ipc/reply_header.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::ipc::fits_reply_header;
using platform::ipc::kReplyHeaderBytes;

TEST(ReplyHeader, OnlyShortPrintableAsciiGoesInTheHeader) {
  struct Case {
    std::string json_text;
    bool fits;
  };
  // The NUL row passes its length, 5, because a string built from the bare literal would end at
  // the NUL.
  const Case cases[] = {
      {R"({"a":"b \"c\" \\ ~"})", true},
      {"null", true},
      {std::string(kReplyHeaderBytes, 'x'), true},
      {std::string(kReplyHeaderBytes + 1, 'x'), false},
      {"", false},
      {"\"\xc3\xbc\"", false},  // UTF-8 a header value would not carry as it is
      {"\"a\tb\"", false},
      {"\"a\r\nX-Other: b\"", false},
      {std::string("\"a\0b\"", 5), false},
      {"\"\x7f\"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(fits_reply_header(c.json_text), c.fits) << c.json_text;
}

}  // namespace

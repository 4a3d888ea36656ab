#include "platform/ipc/json_text.h"

#include <gtest/gtest.h>

#include "platform/ipc/invoke.h"

namespace {

using nlohmann::json;
using platform::ipc::append_json;
using platform::ipc::dump_json;

std::string written(const json& value) {
  std::string out = "x";  // appends, never replaces
  append_json(out, value);
  return out.substr(1);
}

TEST(JsonText, WritesWhatTheLibraryWrites) {
  std::string every_byte;
  for (int c = 0; c < 0x80; ++c) every_byte.push_back(static_cast<char>(c));
  const json cases[] = {nullptr, true, false, 0, -7, 18446744073709551615ull, 1.5, -0.0, 1e300, "",
                        "plain text longer than one word of eight", every_byte,
                        "quote\" backslash\\ at every offset: \"\"\\\\\"", "\x01\x1f\x7f tab\t nl\n",
                        // UTF-8 of every length, then text that is not UTF-8 at all.
                        "é € 𝄞 ok", "\xed\xa0\x80 surrogate", "\xc0\xaf overlong",
                        "\xf4\x90\x80\x80 too high", "cut \xe2\x82", "\xff\xfe",
                        std::string("nul \0 inside", 12), json::array(), json::object(),
                        json::array({1, "two", nullptr, json::array({3.25})}),
                        json{{"b", 1}, {"a", {{"z", "é\n"}, {"y", json::array()}}}, {"\"key\"", false}},
                        json::binary({1, 2, 3})};
  for (const json& value : cases) {
    const std::string expected = dump_json(value);
    EXPECT_EQ(written(value), expected) << expected;
  }
  // Long text with a character to escape, then a two-byte one, at each place of an eight-byte word.
  for (size_t at = 0; at < 24; ++at) {
    std::string text(40, 'a');
    text[at] = '\n';
    text.insert(at + 9, "\xc3\xa9");
    EXPECT_EQ(written(json(text)), dump_json(json(text))) << at;
  }
}

}  // namespace

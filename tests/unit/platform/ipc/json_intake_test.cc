/*
 * Checks the strict reader for incoming JSON. Accepted texts must give the same value the JSON
 * library gives, and refused ones must carry the right kind of fault and a readable message. The
 * helpers build texts at the depth limit and texts with very many objects, so the limits and the
 * duplicate-key search are tried at size.
 */
#include "platform/ipc/json_intake.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;
using nlohmann::json;
using platform::ipc::JsonFault;
using platform::ipc::kMaxJsonDepth;
using platform::ipc::take_json;

std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A depth of 2 gives {"a":{"a":1}}; the number inside adds no level.
std::string nested_objects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += R"({"a":)";
  text += "1";
  return text + std::string(depth, '}');
}

// Many small objects in one list: the shape that made a scan per object end slow.
std::string small_objects(std::size_t count, const std::string& last) {
  // Each repeated object ends with a comma, so last must be a value of its own for the list to be
  // valid.
  std::string text = R"({"items":[)";
  for (std::size_t i = 0; i < count; ++i) text += R"({"a":1,"b":2},)";
  return text + last + "]}";
}

TEST(JsonIntake, TakesExactlyOneValueAsTheLibraryReadsIt) {
  const std::string accepted[] = {
      R"({"path":"/inbox","seated":true,"n":-2,"big":18446744073709551615,"f":1.5,"nul":null})",
      " \t\r\n[1,\"x\",{}]\r\n ",
      R"({"a":{"k":1},"b":{"k":2},"c":[{"k":3},{"k":4}]})",  // one key in several objects is no repeat
      R"("\u00e9\ud83d\ude00")",
      "{\"t\":\"\xEF\xBF\xBF\"}",
      nested_arrays(kMaxJsonDepth),
      nested_objects(kMaxJsonDepth),
      small_objects(50'000, "{}"),
  };
  // The longest text is about 700,000 bytes (50,000 objects of 14), so the trace shows only its
  // start.
  for (const std::string& text : accepted) {
    SCOPED_TRACE(text.substr(0, 60));
    auto in = take_json(text);
    ASSERT_TRUE(in.ok()) << in.error().message;
    EXPECT_EQ(*in, json::parse(text));
  }
}

TEST(JsonIntake, RefusesWithTheFaultAndAClearText) {
  const std::string too_deep = "nested deeper than 128 levels";
  struct Case {
    const char* name;
    // Several rows hold a NUL, and their s suffix keeps the bytes after it.
    std::string text;
    JsonFault fault;
    std::string message;  // a part of the refusal's text
  };
  // Some rows have more than one fault and fix which is reported. The object around kMaxJsonDepth
  // arrays is one level too many and is also left unclosed, yet depth is named. In the row with
  // two bodies the first takes 13 bytes, so the NUL is byte 14 counted from one, and it is named
  // before the repeated key behind it.
  const Case cases[] = {
      {"100,000 levels of arrays", nested_arrays(100'000), JsonFault::too_deep, too_deep},
      {"one level over the cap", nested_arrays(kMaxJsonDepth + 1), JsonFault::too_deep, too_deep},
      {"objects one level over", nested_objects(kMaxJsonDepth + 1), JsonFault::too_deep, too_deep},
      {"deep inside an argument", R"({"items":)" + nested_arrays(kMaxJsonDepth), JsonFault::too_deep,
       too_deep},
      {"NUL then a second body", "{\"path\":\"/a\"}\0{\"path\":\"/b\",\"path\":\"/c\"}"s, JsonFault::nul_byte,
       "NUL byte is not JSON text (byte 14)"},
      {"NUL inside a string", "{\"path\":\"/a\0b\"}"s, JsonFault::nul_byte, "NUL"},
      {"NUL alone", "\0"s, JsonFault::nul_byte, "(byte 1)"},
      {"top-level key twice", R"({"path":"/a","path":"/a"})", JsonFault::duplicate_key,
       "duplicate field `path`"},
      {"key twice three levels down", R"({"a":[{"b":{"k":1,"k":2}}]})", JsonFault::duplicate_key,
       "duplicate field `k`"},
      {"key twice in the last of many objects", small_objects(50'000, R"({"a":1,"a":1})"),
       JsonFault::duplicate_key, "duplicate field `a`"},
      {"trailing text", R"({"a":1} x)", JsonFault::syntax, "end of input"},
      {"a second value", "{} {}", JsonFault::syntax, "end of input"},
      {"byte-order mark", "\xEF\xBB\xBF{}", JsonFault::syntax, "byte-order mark"},
      {"comment", R"({"a":1/* c */})", JsonFault::syntax, "syntax error"},
      {"empty", "", JsonFault::syntax, "syntax error"},
      {"white space only", " \n", JsonFault::syntax, "syntax error"},
      {"form feed around", "\f{}", JsonFault::syntax, "syntax error"},
      {"truncated", R"({"a":)", JsonFault::syntax, "syntax error"},
      {"invalid UTF-8 in a string", "[\"\xC3\x28\"]", JsonFault::syntax, "UTF-8"},
      {"lone escaped surrogate", R"(["\ud800"])", JsonFault::syntax, "surrogate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto in = take_json(c.text);
    ASSERT_FALSE(in.ok());
    const std::string& message = in.error().message;
    EXPECT_EQ(in.error().fault, c.fault);
    // Only a part is matched, so the rest of a message may change freely.
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    // The library's own exception prefix must not leak into the text.
    EXPECT_EQ(message.find("[json.exception"), std::string::npos) << message;
  }
  // The repeated key is also given as a field, by its own name and without the path to it.
  EXPECT_EQ(take_json(R"({"x":{"dup":1,"dup":2}})").error().key, "dup");
}

}  // namespace

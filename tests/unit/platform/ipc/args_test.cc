/*
 * Reads typed arguments out of a command's payload and pins the exact error text for each kind of
 * fault. The payload is either a JSON object or raw bytes, and each reader names both the argument
 * and the command when it fails. Channel references are parsed on their own and then through the
 * same keyed readers.
 */
#include "platform/ipc/args.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using platform::ipc::Args;
using platform::ipc::Payload;

Payload object(const char* text) { return Payload(json::parse(text)); }

TEST(Args, TakesEachKindOrNamesTheFault) {
  Payload p = object(R"({"path":"/inbox","empty":"","seated":true,"count":-2,"big":9223372036854775807,
                         "frac":1.5,"huge":9223372036854775808,"frame":10,"neg":-1,"nul":null,"num":5})");
  Args args("cmd", p);
  EXPECT_EQ(*args.text("path"), "/inbox");
  EXPECT_EQ(*args.text("empty"), "");
  EXPECT_EQ(*args.optional_bool("seated"), true);
  // Two layers: the outer result is a success, and the optional inside it is empty because the key
  // is absent.
  EXPECT_EQ(args.optional_bool("absent")->has_value(), false);
  // An explicit null counts as absent for an optional reader; the required reader below reports it
  // as a missing key.
  EXPECT_EQ(args.optional_text("nul")->has_value(), false);
  EXPECT_EQ(*args.i64("count"), -2);
  // The largest signed value is taken; huge is one more and must be refused rather than wrapped.
  EXPECT_EQ(*args.i64("big"), INT64_MAX);
  EXPECT_EQ(args.optional_u32("frame")->value(), 10u);

  struct Bad {
    platform::Error error;
    const char* expected;
  } bad[] = {
      {args.text("absent").error(),
       "invalid args `absent` for command `cmd`: command cmd missing required key absent"},
      {args.text("nul").error(),
       "invalid args `nul` for command `cmd`: command cmd missing required key nul"},
      {args.text("num").error(), "invalid args `num` for command `cmd`: invalid type: expected a string"},
      {args.i64("frac").error(),
       "invalid args `frac` for command `cmd`: invalid value: expected an integer in the signed 64-bit "
       "range"},
      {args.i64("huge").error(),
       "invalid args `huge` for command `cmd`: invalid value: expected an integer in the signed 64-bit "
       "range"},
      {args.optional_u32("neg").error(),
       "invalid args `neg` for command `cmd`: invalid value: expected an unsigned 32-bit integer"},
      {args.optional_bool("path").error(),
       "invalid args `path` for command `cmd`: invalid type: expected a boolean"},
  };
  // Whole messages are compared, so any change of wording shows here.
  for (auto& row : bad) EXPECT_EQ(row.error.message, row.expected);
}

TEST(Args, RawBytesCarryNoKeyedArguments) {
  // Even an absent key is not the fault reported here: the payload's kind is.
  Payload raw(platform::ipc::Bytes{1, 2, 3});
  Args args("desktop_route", raw);
  auto path = args.text("path");
  ASSERT_FALSE(path.ok());
  EXPECT_EQ(
      path.message(),
      "invalid args `path` for command `desktop_route`: expected an object of arguments, got raw bytes");
}

TEST(Args, ChannelsAreReferencesToThePagesCallbacks) {
  // The number after the prefix is the callback's id; no digits, trailing letters or a missing
  // prefix give nothing.
  EXPECT_EQ(platform::ipc::Channel::parse_reference("__CHANNEL__:42"), 42u);
  EXPECT_FALSE(platform::ipc::Channel::parse_reference("__CHANNEL__:"));
  EXPECT_FALSE(platform::ipc::Channel::parse_reference("__CHANNEL__:4x"));
  EXPECT_FALSE(platform::ipc::Channel::parse_reference("42"));
  Payload p = object(R"({"onFrame":"__CHANNEL__:7","bad":"x"})");
  // Built without a page, so a well-formed reference fails too.
  Args no_page("media_start_pcm", p);
  EXPECT_FALSE(no_page.channel("bad").ok());
  EXPECT_FALSE(no_page.channel("onFrame").ok());  // nowhere to deliver to
}

}  // namespace

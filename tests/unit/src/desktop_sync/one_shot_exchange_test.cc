/*
 * Drives the blocking exchange against a scripted sidecar and checks which line of output counts
 * as the reply, what data it yields and what text a failure carries. A case puts its script in the
 * environment, which must happen before the call that starts the sidecar, and then compares either
 * the data or the message. The later tests flood the pipes or keep the output open, where the main
 * point is that the call returns at all.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "sidecar_test_support.h"
#include "src/desktop_sync/one_shot_commands.h"
#include "src/desktop_sync/sidecar_exchange.h"
#include "src/desktop_sync/sidecar_request.h"

namespace {

using dazo_desktop::desktop_sync::desktop_sync_ping;
using dazo_desktop::desktop_sync::run_sync_sidecar;
using dazo_desktop::desktop_sync::SidecarRequest;
using namespace desktop_sync_test;

// The sidecar takes the request, then writes these lines ("out" each).
std::string replying(const std::vector<std::string>& lines) {
  std::string script = "read\n";
  // Escapes such as \x00 stay as plain characters here, because the script travels in an
  // environment variable, which cannot hold a NUL. The scripted sidecar turns them into bytes.
  for (const std::string& line : lines) script += "out " + line + "\n";
  return script;
}

// The data counts only when ok is true and the error only when it is false; success() and
// failure() fill the other one with an empty value.
struct ReplyCase {
  const char* name;
  std::string script;
  bool ok;
  nlohmann::json data;  // on success
  std::string error;    // on failure
};

ReplyCase success(const char* name, std::string script, nlohmann::json data) {
  return {name, std::move(script), true, std::move(data), {}};
}
ReplyCase failure(const char* name, std::string script, std::string error) {
  return {name, std::move(script), false, nullptr, std::move(error)};
}

TEST(OneShotExchange, ReplyLines) {
  // The reply object adds one level of its own, so the deep case nests 601 levels and is skipped,
  // while the ordinary one nests 101 and is kept.
  const std::string deep_array = std::string(600, '[') + std::string(600, ']');
  const std::string nested_array = std::string(100, '[') + std::string(100, ']');
  // Where a good reply follows a spoiled line, its data differs or the spoiled line has none to
  // give, so the answer tells which line was taken. Only the JSON value false in "ok" means
  // failure: null, 0 and the text "false" are successes, and a line without "ok" is passed over.
  // An empty message is handed on as it is; "sync failed" stands in when there is no message text.
  // A line that is not UTF-8 is not skipped but ends the exchange, even with a good reply behind
  // it.
  const ReplyCase cases[] = {
      success("non-replies before the reply are skipped",
              replying({"dazo-sync 1.4 ready", "", "   ", "[1,2]", R"({"data":1})", R"("text")",
                        R"({"ok":true,"data":{"b":2,"a":1}})"}),
              {{"a", 1}, {"b", 2}}),
      success("spaces around the reply", replying({"  \\t{\"ok\":true,\"data\":\"x\"}   "}), "x"),
      success("carriage return before the line feed", replying({R"({"ok":true,"data":"crlf"}\r)"}), "crlf"),
      success("Unicode white space around the reply",
              replying({"\\xc2\\xa0\\xe3\\x80\\x80{\"ok\":true,\"data\":2}\\xe2\\x80\\xa8"}), 2),
      success("a zero-width space is not white space",
              replying({"\\xe2\\x80\\x8b{\"ok\":true,\"data\":1}", R"({"ok":true,"data":2})"}), 2),
      success("trailing text makes a line no reply",
              replying({R"({"ok":true,"data":1} and more)", R"({"ok":true,"data":2})"}), 2),
      failure("a reply with trailing text alone", replying({R"({"ok":true,"data":1}})"}),
              "sidecar returned no JSON response"),
      success("ok true without data", replying({R"({"ok":true})"}), nullptr),
      success("ok null is success", replying({R"({"ok":null,"data":3})"}), 3),
      success("ok 0 is success", replying({R"({"ok":0,"data":4})"}), 4),
      success("ok \"false\" is success", replying({R"({"ok":"false","error":{"message":"no"}})"}), nullptr),
      failure("ok false without error", replying({R"({"ok":false,"data":1})"}), "sync failed"),
      failure("a message that is no string", replying({R"({"ok":false,"error":{"message":5}})"}),
              "sync failed"),
      failure("an error that is no object", replying({R"({"ok":false,"error":"bad"})"}), "sync failed"),
      failure("an empty message", replying({R"({"ok":false,"error":{"message":""}})"}), ""),
      failure("the sidecar's message",
              replying({R"({"ok":false,"error":{"message":"not a git repository","code":7}})"}),
              "not a git repository"),
      success("only the first of two replies counts",
              replying({R"({"ok":true,"data":"first"})", R"({"ok":false,"error":{"message":"second"}})"}),
              "first"),
      failure("silence", "read\n", "sidecar returned no JSON response"),
      success("a last line without its line feed", "read\nput {\"ok\":true,\"data\":5}", 5),
      success("the exit status is not looked at", replying({R"({"ok":true,"data":6})"}) + "exit 3", 6),
      failure("output that is not UTF-8", replying({"log \\xff", R"({"ok":true})"}),
              "sidecar read failed: stream did not contain valid UTF-8"),
      success("a reply nested too deep is skipped",
              replying({R"({"ok":true,"data":)" + deep_array + "}", R"({"ok":true,"data":"flat"})"}), "flat"),
      success("a line holding a NUL is no reply",
              replying({R"({"ok":true,"data":1}\x00{"ok":false})", R"({"ok":true,"data":2})"}), 2),
      success("a reply with a key twice is skipped",
              replying({R"({"ok":true,"data":{"a":1,"a":2}})", R"({"ok":true,"data":3})"}), 3),
      success("ordinary nesting is kept", replying({R"({"ok":true,"data":)" + nested_array + "}"}),
              nlohmann::json::parse(nested_array)),
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    set_sidecar_script(c.script);
    auto reply = run_sync_sidecar(SidecarRequest::ping());
    ASSERT_EQ(reply.ok(), c.ok) << (reply.ok() ? reply->dump() : reply.message());
    if (c.ok) {
      EXPECT_EQ(*reply, c.data);
    } else {
      EXPECT_EQ(reply.message(), c.error);
    }
  }
}

// The keys are out of order at the top, inside z and in an object within the array b. The dumped
// text is compared because comparing JSON values would not show the order of keys.
TEST(OneShotExchange, DataObjectsComeBackWithSortedKeys) {
  set_sidecar_script(replying({R"({"ok":true,"data":{"z":{"y":1,"x":2},"b":[{"d":1,"c":2}],"a":null}})"}));
  auto reply = desktop_sync_ping();
  ASSERT_TRUE(reply.ok()) << reply.message();
  EXPECT_EQ(reply->dump(), R"({"a":null,"b":[{"c":2,"d":1}],"z":{"x":2,"y":1}})");
}

// Both floods exceed the 64 KiB a Linux pipe holds by default, so the sidecar blocks in mid-write
// unless somebody reads. In the first case standard error has to be drained while the reply is
// awaited; in the second the reply is already there and the rest of the output must not hold up
// the answer.
TEST(OneShotExchange, FloodedOutputNeverStallsTheExchange) {
  struct Case {
    const char* name;
    std::string script;
  };
  const Case cases[] = {
      {"10 MiB of standard error before the reply", "read\nfill 2 10485760\nout {\"ok\":true,\"data\":1}"},
      {"1 MiB of standard output after the reply", "read\nout {\"ok\":true,\"data\":1}\nfill 1 1048576"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_sidecar_script(c.script);
    auto reply = run_sync_sidecar(SidecarRequest::detect());
    ASSERT_TRUE(reply.ok()) << reply.message();
    EXPECT_EQ(*reply, 1);
  }
}

// The exchange answers once the sidecar has answered or ended, whatever it
// leaves behind: an endless line, or a child still holding its output.
TEST(OneShotExchange, EndsWithTheSidecarNotWithWhatItLeftBehind) {
  struct Case {
    const char* name;
    std::string script;
    bool ok;
    nlohmann::json data;
    std::string error;
  };
  // The first row writes 32 MiB without a line feed, twice the bound. In the two rows with hang
  // the sidecar stays alive, so no end of file arrives and the failure must come from the bytes
  // read so far. In the linger rows the end of the sidecar itself has to be noticed.
  const Case cases[] = {
      {"a line past the bound", "read\nfill 1 33554432\nhang", false, nullptr,
       "sidecar read failed: a line of output is longer than 16 MiB"},
      {"output that is not UTF-8, then it waits", "read\nout \\xff\nhang", false, nullptr,
       "sidecar read failed: stream did not contain valid UTF-8"},
      {"it dies without a reply", "linger {linger}\nread\nexit 0", false, nullptr,
       "sidecar returned no JSON response"},
      {"it dies after a reply without its line feed", "linger {linger}\nread\nput {\"ok\":true,\"data\":7}",
       true, 7, ""},
      {"it dies after a reply", "linger {linger}\nread\nout {\"ok\":true,\"data\":8}", true, 8, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The pid command comes first, so the file is written however early the script ends.
    std::string script = "pid " + dir.file("pid") + "\n" + c.script;
    if (auto at = script.find("{linger}"); at != std::string::npos) script.replace(at, 8, dir.file("linger"));
    set_sidecar_script(script);
    // The lambda captures nothing, so a thread left behind after a time-out refers to no local of
    // this test.
    auto reply = within(std::chrono::seconds(30), [] { return run_sync_sidecar(SidecarRequest::ping()); });
    // Done before the assertions, which would return and leave the child running. The test for a
    // positive pid matters: read_pid gives -1 when no child was left, and kill with -1 signals
    // every process it may reach.
    if (const pid_t lingerer = read_pid(dir.file("linger")); lingerer > 0) ::kill(lingerer, SIGKILL);
    ASSERT_TRUE(reply.has_value()) << "no answer within 30 s";
    ASSERT_EQ(reply->ok(), c.ok) << (reply->ok() ? (*reply)->dump() : reply->message());
    if (c.ok) {
      EXPECT_EQ(**reply, c.data);
    } else {
      EXPECT_EQ(reply->message(), c.error);
    }
    EXPECT_TRUE(reaped(read_pid(dir.file("pid"))));
  }
}

}  // namespace

/*
 * Pins the bytes of the requests: one line of compact JSON with sorted keys, closed by a line
 * feed. Two tests compare the built lines and the stop line with literal text, and the last has
 * the scripted sidecar record its input, so the format is also checked as it crosses the pipe.
 */
#include <gtest/gtest.h>

#include <string>

#include "sidecar_test_support.h"
#include "src/desktop_sync/sidecar_exchange.h"
#include "src/desktop_sync/sidecar_request.h"

namespace {

using dazo_desktop::desktop_sync::run_sync_sidecar;
using dazo_desktop::desktop_sync::SidecarRequest;
using namespace desktop_sync_test;

TEST(SidecarRequest, LinesAreCompactSortedAndEndInALineFeed) {
  struct Case {
    const char* name;
    nlohmann::json request;
    std::string line;
  };
  // Values pass through without trimming or resolving, but line feeds in them must be escaped, as
  // a raw one would split the request in two. The row with the NUL gives its length of 4, since a
  // string built from the pointer alone would hold just "a".
  const Case cases[] = {
      {"ping", SidecarRequest::ping(), R"({"id":"ping","op":"ping"})"},
      {"detect", SidecarRequest::detect(), R"({"id":"detect","op":"detect"})"},
      {"doctor", SidecarRequest::doctor("/home/u/proj"),
       R"({"id":"doctor","op":"doctor","root":"/home/u/proj"})"},
      {"clone", SidecarRequest::clone("/home/u/new", "brain-7"),
       R"({"brain":"brain-7","dir":"/home/u/new","id":"clone","op":"clone"})"},
      {"watch", SidecarRequest::watch("/w"), R"({"id":"watch","op":"watch","root":"/w"})"},
      {"untrimmed and unchecked", SidecarRequest::doctor("  rel/../x "),
       R"({"id":"doctor","op":"doctor","root":"  rel/../x "})"},
      {"quotes, reverse solidi, line feeds", SidecarRequest::clone("a\"b\\c\nd", "\r\t"),
       R"({"brain":"\r\t","dir":"a\"b\\c\nd","id":"clone","op":"clone"})"},
      // A NUL must travel escaped, never cut the text short.
      {"control characters", SidecarRequest::doctor(std::string("a\0b\x01", 4)),
       R"({"id":"doctor","op":"doctor","root":"a\u0000b\u0001"})"},
      {"other characters as UTF-8", SidecarRequest::watch("/d\xC3\xA9j\xC3\xA0/\xE2\x98\x83 /"),
       "{\"id\":\"watch\",\"op\":\"watch\",\"root\":\"/d\xC3\xA9j\xC3\xA0/\xE2\x98\x83 /\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SidecarRequest::line(c.request), c.line + "\n");
  }
}

TEST(SidecarRequest, StopLineIsTheFixedText) {
  EXPECT_EQ(SidecarRequest::kStopLine, "{\"id\":\"stop\",\"op\":\"stop_watch\"}\n");
  // 31 characters of JSON and the line feed, with no terminating NUL counted.
  EXPECT_EQ(SidecarRequest::kStopLine.size(), 32u);
}

// What the sidecar reads is the request line and then the end of its input.
TEST(SidecarRequest, SidecarReceivesExactlyOneLineThenEndOfInput) {
  const nlohmann::json requests[] = {
      SidecarRequest::ping(),
      SidecarRequest::doctor("C:\\odd \"root\"\nsecond line"),
      SidecarRequest::clone("/tmp/dir with spaces", "br\\ain\n"),
  };
  for (const nlohmann::json& request : requests) {
    SCOPED_TRACE(request.dump());
    TempDir dir;
    const std::string record = dir.file("stdin");
    // The reply comes after drain, so the exchange must close the sidecar's input before it waits
    // for the answer, or both sides would wait for each other.
    set_sidecar_script("record " + record + "\ndrain\nout {\"ok\":true}");
    auto reply = run_sync_sidecar(request);
    ASSERT_TRUE(reply.ok()) << reply.message();
    EXPECT_EQ(read_file(record), SidecarRequest::line(request));
  }
}

}  // namespace

/*
 * Runs the folder watch against a scripted sidecar and checks both directions: the lines written
 * to its input and the events made from its output. Start, status and stop share one
 * DesktopSyncState, which holds at most one watch, so a new start first ends the old one. Each
 * script must be set before the start that is to use it. Process ids are collected along the way
 * to prove that no ended sidecar is left unreaped.
 */
#include "src/desktop_sync/folder_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "sidecar_test_support.h"
#include "src/desktop_sync/sidecar_request.h"

namespace {

using dazo_desktop::desktop_sync::desktop_sync_start_watch;
using dazo_desktop::desktop_sync::desktop_sync_status;
using dazo_desktop::desktop_sync::desktop_sync_stop_watch;
using dazo_desktop::desktop_sync::DesktopSyncState;
using dazo_desktop::desktop_sync::SidecarProgram;
using dazo_desktop::desktop_sync::SidecarRequest;
using namespace desktop_sync_test;

// Built with the same SidecarRequest code as the real request, so these tests check that the line
// arrives whole, not how it is encoded.
std::string watch_line(const std::string& root) { return SidecarRequest::line(SidecarRequest::watch(root)); }

std::string stop_line() { return std::string(SidecarRequest::kStopLine); }

// Reads the watch under the state's mutex and gives -1 when there is none. Call it before a stop
// or a second start, because afterwards the old process can no longer be reached through the
// state.
pid_t held_pid(DesktopSyncState& state) {
  std::lock_guard lock(state.mutex);
  return state.watch ? state.watch->process.pid() : -1;
}

// Stopping without a watch is no error and gives the same reply as a real stop.
TEST(FolderWatch, StopAndStatusWithoutAWatch) {
  DesktopSyncState state;
  EXPECT_EQ(desktop_sync_status(state).dump(), R"({"watching":false})");
  EXPECT_EQ(desktop_sync_stop_watch(state).dump(), R"({"watching":false})");
  EXPECT_EQ(desktop_sync_status(state).dump(), R"({"watching":false})");
}

// Fifteen lines go out and eleven events are expected. Plain words, the two blank lines and the
// object with text after it are dropped without ending the watch. A bare null is valid JSON and
// does count as an event.
TEST(FolderWatch, EveryJsonLineBecomesAnEventInOrder) {
  TempDir dir;
  const std::string root = "/home/u/My \"Project\"";
  set_sidecar_script("record " + dir.file("stdin") + "\nread\n" +
                     "out {\"b\":1,\"a\":[1,2]}\n"
                     "out [1,\"x\",null]\n"
                     "out \"text\"\n"
                     "out 42\n"
                     "out -1.5e3\n"
                     "out true\n"
                     "out false\n"
                     "out null\n"
                     "out plain words\n"
                     "out \n"
                     "out  \\t \n"
                     "out {\"crlf\":1}\\r\n"
                     "out \\xc2\\xa0 7 \\xe3\\x80\\x80\n"
                     "out {\"a\":1} and more\n"
                     "put {\"last\":true}\n");  // then the sidecar ends by itself
  DesktopSyncState state;
  auto events = EventCollector::make();
  auto reply = desktop_sync_start_watch(state, root, events->sink());
  ASSERT_TRUE(reply.ok()) << reply.message();
  EXPECT_EQ(reply->dump(), R"({"started":true,"watching":"/home/u/My \"Project\""})");

  // A braced list whose elements are all pairs starting with a string becomes an object, any other
  // an array. The 7 was sent between a no-break space and an ideographic space, which JSON does
  // not allow, so such spaces are trimmed before parsing.
  const std::vector<nlohmann::json> expected = {
      {{"a", {1, 2}}, {"b", 1}},
      {1, "x", nullptr},
      "text",
      42,
      -1500.0,
      true,
      false,
      nullptr,
      {{"crlf", 1}},
      7,
      {{"last", true}},
  };
  const auto seen = events->wait_for(expected.size());
  EXPECT_EQ(seen, expected);
  ASSERT_FALSE(seen.empty());
  // Equality ignores key order, so the dump is checked as well: the keys come out sorted although
  // the sidecar wrote b first.
  EXPECT_EQ(seen.front().dump(), R"({"a":[1,2],"b":1})");
  EXPECT_EQ(read_file(dir.file("stdin")), watch_line(root));

  // The sidecar has ended, yet the shell still holds the watch until told.
  const pid_t pid = held_pid(state);
  // A zombie has exited but has not been waited for. Reaching that state shows that the exit alone
  // does not reap the sidecar; the stop below has to.
  ASSERT_TRUE(wait_until([&] { return is_zombie(pid); }));
  EXPECT_EQ(desktop_sync_status(state).dump(), R"({"watching":true})");
  // This writes the stop line to an ended sidecar: an error, never a SIGPIPE.
  EXPECT_EQ(desktop_sync_stop_watch(state).dump(), R"({"watching":false})");
  EXPECT_TRUE(reaped(pid));
  EXPECT_EQ(desktop_sync_status(state).dump(), R"({"watching":false})");
  // Asking for zero more events returns what has been collected, which shows that the stop added
  // none.
  EXPECT_EQ(events->wait_for(0).size(), expected.size());
}

TEST(FolderWatch, ASinkThatThrowsLosesOnlyThatEvent) {
  set_sidecar_script("read\nout 1\nout 2\nout 3\nhang");
  DesktopSyncState state;
  auto events = EventCollector::make();
  auto collect = events->sink();
  // The value is collected before the throw, so 2 still appears in the list. The arrival of 3 is
  // the real check, as it shows that the reading went on after the exception.
  auto reply = desktop_sync_start_watch(state, "/r", [collect](const nlohmann::json& value) {
    collect(value);
    if (value == 2) throw std::runtime_error("page gone");
  });
  ASSERT_TRUE(reply.ok()) << reply.message();
  EXPECT_EQ(events->wait_for(3), (std::vector<nlohmann::json>{1, 2, 3}));
  desktop_sync_stop_watch(state);
}

// The first sidecar leaves its input to a recorder that outlives the kill,
// so what reached it can be read afterwards.
TEST(FolderWatch, ASecondStartStopsAndReapsTheFirst) {
  TempDir dir;
  DesktopSyncState state;
  auto events = EventCollector::make();
  set_sidecar_script("recorder " + dir.file("first") + "\nout \"first ready\"\nhang");
  ASSERT_TRUE(desktop_sync_start_watch(state, "/one", events->sink()).ok());
  // The ready line comes after the recorder command, so waiting for it ensures that the script got
  // that far before the second start ends this sidecar.
  ASSERT_EQ(events->wait_for(1).size(), 1u);
  const pid_t first = held_pid(state);

  set_sidecar_script("recorder " + dir.file("second") + "\nout \"second ready\"\nhang");
  auto reply = desktop_sync_start_watch(state, "/two", events->sink());
  ASSERT_TRUE(reply.ok()) << reply.message();
  EXPECT_EQ(reply->dump(), R"({"started":true,"watching":"/two"})");
  EXPECT_TRUE(reaped(first));
  const pid_t second = held_pid(state);
  EXPECT_NE(second, first);
  EXPECT_EQ(desktop_sync_status(state).dump(), R"({"watching":true})");
  // The first sidecar should get its watch line, then the stop line, then the end of its input.
  const std::string first_input = watch_line("/one") + stop_line() + "<eof>\n";
  // The recorder runs on by itself and may finish its file after the start has returned, hence the
  // polling instead of a single read.
  EXPECT_TRUE(wait_until([&] { return read_file(dir.file("first")) == first_input; }))
      << read_file(dir.file("first"));
  // Both watches feed the same collector, so this also shows that neither repeated an event or
  // lost its ready line.
  EXPECT_EQ(events->wait_for(2), (std::vector<nlohmann::json>{"first ready", "second ready"}));

  EXPECT_EQ(desktop_sync_stop_watch(state).dump(), R"({"watching":false})");
  EXPECT_TRUE(reaped(second));
  const std::string second_input = watch_line("/two") + stop_line() + "<eof>\n";
  EXPECT_TRUE(wait_until([&] { return read_file(dir.file("second")) == second_input; }))
      << read_file(dir.file("second"));
}

TEST(FolderWatch, AFailedStartLeavesNoWatch) {
  TempDir dir;
  DesktopSyncState state;
  auto events = EventCollector::make();
  set_sidecar_script("read\nhang");
  ASSERT_TRUE(desktop_sync_start_watch(state, "/r", events->sink()).ok());
  const pid_t running = held_pid(state);

  // The parent folder does not exist either, so starting the program fails with "No such file or
  // directory".
  const std::string missing = dir.file("missing/dazo-sync");
  auto reply = desktop_sync_start_watch(state, SidecarProgram{missing, missing}, "/r", events->sink());
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.message(), "Failed to start live sync (" + missing + "): No such file or directory");
  EXPECT_TRUE(reaped(running)) << "the old watch is stopped before the new start";
  EXPECT_EQ(desktop_sync_status(state).dump(), R"({"watching":false})");
}

TEST(FolderWatch, AWatchLineThatCannotBeWrittenEndsTheNewSidecar) {
  TempDir dir;
  DesktopSyncState state;
  // The two endings break the pipe differently: one sidecar is gone, the other lives on with its
  // input closed. The second must still be ended and reaped by the failed start.
  for (const char* ending : {"exit 0", "close 0\nhang"}) {
    SCOPED_TRACE(ending);
    set_sidecar_script("pid " + dir.file("pid") + "\n" + ending);
    // Larger than a pipe holds, so the write fails whatever the timing.
    auto reply = desktop_sync_start_watch(state, std::string(1 << 20, 'r'), EventCollector::make()->sink());
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.message(), "watch write failed: Broken pipe");
    // The id comes from a file the script wrote, since after a failed start the state holds no
    // watch to ask.
    EXPECT_TRUE(reaped(read_pid(dir.file("pid"))));
    EXPECT_EQ(desktop_sync_status(state).dump(), R"({"watching":false})");
  }
}

TEST(FolderWatch, ASidecarThatExitsAtOnce) {
  DesktopSyncState state;
  set_sidecar_script("exit 0");
  auto reply = desktop_sync_start_watch(state, "", EventCollector::make()->sink());
  // Either the line got in before the sidecar ended or it did not.
  if (reply.ok()) {
    EXPECT_EQ(reply->dump(), R"({"started":true,"watching":""})");
  } else {
    EXPECT_EQ(reply.message(), "watch write failed: Broken pipe");
  }
  // Status must agree with the start's reply. If the line got in, the watch counts as held even
  // though the sidecar may already have ended.
  EXPECT_EQ(desktop_sync_status(state)["watching"], reply.ok());
  EXPECT_EQ(desktop_sync_stop_watch(state).dump(), R"({"watching":false})");
}

TEST(FolderWatch, ASidecarThatNeverReadsCannotHoldTheStart) {
  TempDir dir;
  DesktopSyncState state;
  set_sidecar_script("pid " + dir.file("pid") + "\nhang");
  // Larger than a pipe holds, so the line cannot be written at once.
  auto reply = within(std::chrono::seconds(30), [&] {
    // The sidecar keeps its input open but never reads, so the write fills the pipe and then
    // stalls without an error. Only the 2 s limit on the write ends it; the 30 s around the call
    // just keep a hang from blocking the whole test run.
    return desktop_sync_start_watch(state, std::string(1 << 20, 'r'), EventCollector::make()->sink());
  });
  ASSERT_TRUE(reply.has_value()) << "the start did not return within 30 s";
  ASSERT_FALSE(reply->ok());
  EXPECT_EQ(reply->message(), "watch write failed: the sidecar did not read its input within 2 s");
  EXPECT_TRUE(reaped(read_pid(dir.file("pid"))));
  EXPECT_EQ(desktop_sync_status(state).dump(), R"({"watching":false})");
}

TEST(FolderWatch, ALinePastTheBoundIsSkippedWithoutHoldingIt) {
  DesktopSyncState state;
  auto events = EventCollector::make();
  // 256 MiB without a line feed, then the line's end and two events.
  set_sidecar_script("read\nout 1\nfill 1 268435456\nout \nout 2\nhang");
  reset_peak_memory();
  // Taken after the reset and before the start, so the difference below covers the reading of the
  // long line.
  const std::size_t before = peak_memory_bytes();
  ASSERT_TRUE(desktop_sync_start_watch(state, "/r", events->sink()).ok());
  EXPECT_EQ(events->wait_for(2), (std::vector<nlohmann::json>{1, 2}));
  // 96 MiB leaves room for a line buffer and other allocations but is far below the 256 MiB sent,
  // so holding the whole line would fail here.
  EXPECT_LT(peak_memory_bytes() - before, std::size_t{96} << 20);
  desktop_sync_stop_watch(state);
}

}  // namespace

/*
 * Checks a stream over a body already in memory whose asynchronous reads finish inside the call
 * that starts them. EngineLikeReader chains reads from its callback and counts the answers that
 * arrive before the starting call has returned, which tells an immediate answer from one left to
 * the main loop. No test here runs a main loop. Cancelled and blocking reads are covered as well.
 */
#include "platform/webview/ready_body_stream.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/glib/gobject_ptr.h"

namespace {

using platform::GRef;
using platform::webview::ready_body_stream_new;

// Reads the way the engine reads a response body: each finished read starts
// the next one from its callback, until a read gives 0 or fails.
struct EngineLikeReader {
  GInputStream* stream = nullptr;
  GCancellable* cancellable = nullptr;
  char buffer[7];
  std::string got;
  bool ended = false;
  platform::GErrorPtr error;
  int calls_under_way = 0;     // read_async calls that have not returned yet
  int answered_under_way = 0;  // reads answered while one was

  void start() {
    // Raised before the call and lowered after it, so done() sees a count above zero when it runs
    // inside a call. Calls nest when done() starts the next read, hence a counter.
    ++calls_under_way;
    g_input_stream_read_async(stream, buffer, sizeof buffer, G_PRIORITY_DEFAULT, cancellable, done, this);
    --calls_under_way;
  }

  static void done(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<EngineLikeReader*>(data);
    if (self->calls_under_way > 0) ++self->answered_under_way;
    gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, self->error.out());
    if (n <= 0) {
      // Zero is the end and a negative count an error; either way no further read starts.
      self->ended = true;
      return;
    }
    self->got.append(self->buffer, static_cast<size_t>(n));
    self->start();
  }
};

TEST(ReadyBodyStream, ReadsEndWithinTheCallWholeAndInOrder) {
  const std::string text = "{\"name\":\"DAZO\",\"note\":\"\\u00e9 and more than one buffer\"}";
  // Holds zero bytes, so a stream that took its length from a terminator would come up short.
  const platform::ipc::Bytes raw = {0, 1, 2, 255, 0, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  struct Case {
    const char* what;
    GInputStream* stream;
    std::string expected;
  } cases[] = {
      {"text", ready_body_stream_new(text), text},
      {"bytes", ready_body_stream_new(raw), std::string(raw.begin(), raw.end())},
      {"empty", ready_body_stream_new(std::string()), std::string()},
  };
  for (auto& c : cases) {
    auto stream = GRef<GInputStream>::adopt(c.stream);
    EngineLikeReader reader;
    reader.stream = stream.get();
    reader.start();
    // Every read, the end included, was answered before its call returned:
    // nothing is left for a later turn of the main loop.
    EXPECT_TRUE(reader.ended) << c.what;
    EXPECT_FALSE(reader.error.valid()) << c.what;
    EXPECT_EQ(reader.got, c.expected) << c.what;
    // Full buffers rounded up, plus the read that reports the end: 15 bytes take 3 + 1 = 4 reads,
    // an empty body 0 + 1 = 1.
    const size_t reads = (c.expected.size() + sizeof reader.buffer - 1) / sizeof reader.buffer + 1;
    EXPECT_EQ(reader.answered_under_way, static_cast<int>(reads)) << c.what;
  }
}

TEST(ReadyBodyStream, ACancelledReadFailsAsCancelled) {
  auto stream = GRef<GInputStream>::adopt(ready_body_stream_new(std::string("null")));
  auto cancellable = GRef<GCancellable>::adopt(g_cancellable_new());
  // Cancelled before the first read, which must then fail without handing over any byte.
  g_cancellable_cancel(cancellable.get());
  EngineLikeReader reader;
  reader.stream = stream.get();
  reader.cancellable = cancellable.get();
  reader.start();
  ASSERT_TRUE(reader.ended);
  ASSERT_TRUE(reader.error.valid());
  EXPECT_TRUE(g_error_matches(reader.error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED));
  EXPECT_EQ(reader.got, "");
}

TEST(ReadyBodyStream, BlockingReadsGiveTheSameBytes) {
  auto stream = GRef<GInputStream>::adopt(ready_body_stream_new(std::string("0123456789")));
  char buffer[4];
  std::string got;
  for (gssize n; (n = g_input_stream_read(stream.get(), buffer, sizeof buffer, nullptr, nullptr)) > 0;)
    got.append(buffer, static_cast<size_t>(n));
  EXPECT_EQ(got, "0123456789");
}

}  // namespace

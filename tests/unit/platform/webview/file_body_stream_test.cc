/*
 * Checks an input stream that feeds a file to the web engine no further ahead than a page allows.
 * A file descriptor and a length go in, and a shared BodyPace limits how far the stream may run
 * past what has been acknowledged. read() starts one asynchronous read and turns the main loop
 * until it ends or time runs out. A read still waiting is kept in pending, where a test finishes
 * it by acknowledging bytes or cancelling.
 */
#include "platform/webview/file_body_stream.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <random>
#include <vector>

#include "platform/glib/gobject_ptr.h"
#include "platform/runtime/main_thread.h"

namespace platform::webview {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint64_t kAhead = 3 << 20;

// A file of `size` random bytes, opened for reading and already unlinked.
UniqueFd random_file(size_t size, Bytes& bytes) {
  // Seeded with the size, so a given size yields the same bytes in every run.
  std::mt19937 random(size);
  bytes.resize(size);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  char name[] = "/tmp/file-body-XXXXXX";
  UniqueFd fd(mkstemp(name));
  // The open descriptor keeps the nameless file alive, and its space is freed once that is closed.
  unlink(name);
  EXPECT_EQ(write(fd.get(), bytes.data(), size), static_cast<ssize_t>(size));
  // Writing left the offset at the end, and a read from there would find nothing.
  lseek(fd.get(), 0, SEEK_SET);
  return fd;
}

struct Read {
  bool done = false;
  gssize n = 0;
  GErrorPtr error;
};

class FileBodyStream : public ::testing::Test {
 protected:
  void SetUp() override { runtime::mark_main_thread(); }

  // Hands over the pace current at this moment, so a test that wants a new one must replace it
  // before the call.
  GRef<GInputStream> open(UniqueFd fd, uint64_t length) {
    return GRef<GInputStream>::adopt(file_body_stream_new(std::move(fd), length, pace));
  }

  // One engine-sized read, with the main loop run until it completes or
  // `wait` has passed.
  Read read(GInputStream* stream, uint8_t* out, size_t count, GCancellable* cancellable = nullptr,
            std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    // Shared between this call and the callback: a read that outlasts the wait still has a live
    // place for its result. The buffer at out must live as long.
    auto result = std::make_shared<Read>();
    g_input_stream_read_async(
        stream, out, count, G_PRIORITY_DEFAULT, cancellable,
        +[](GObject* source, GAsyncResult* res, gpointer data) noexcept {
          auto* r = static_cast<std::shared_ptr<Read>*>(data);
          (*r)->n = g_input_stream_read_finish(G_INPUT_STREAM(source), res, (*r)->error.out());
          (*r)->done = true;
          delete r;
        },
        new std::shared_ptr<Read>(result));
    spin_until([&] { return result->done; }, wait);
    if (!result->done) {
      pending = result;
      return Read{};
    }
    return std::move(*result);
  }

  template <class Done>
  static void spin_until(Done done, std::chrono::milliseconds wait) {
    // The loop iterates without blocking, so the deadline is noticed even when no event arrives.
    auto end = std::chrono::steady_clock::now() + wait;
    while (!done() && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE);
  }

  // Reads to the end, acknowledging as a page does; what was handed over.
  Bytes read_through(GInputStream* stream) {
    Bytes got;
    uint8_t chunk[8192];
    for (;;) {
      Read r = read(stream, chunk, sizeof chunk);
      EXPECT_TRUE(r.done && !r.error) << r.error.message();
      if (!r.done || r.n <= 0) return got;
      got.insert(got.end(), chunk, chunk + r.n);
      // Acknowledges the running total, not the size of the last chunk.
      pace->acknowledge(got.size());
    }
  }

  std::shared_ptr<ipc::BodyPace> pace = std::make_shared<ipc::BodyPace>(kAhead);
  std::shared_ptr<Read> pending;
};

TEST_F(FileBodyStream, HandsOverExactlyTheBytesOfTheLengthItWasGiven) {
  struct Case {
    const char* name;
    size_t file_size;
    uint64_t length;
  };
  // The file that grew gives only its first 1 MiB; the one that shrank ends after its 70000 bytes,
  // without an error.
  for (const Case& c :
       {Case{"empty", 0, 0}, Case{"one byte", 1, 1}, Case{"blocks and a bit", (5 << 20) + 3, (5 << 20) + 3},
        Case{"grew since it was opened", (2 << 20) + 9, 1 << 20},
        Case{"shrank since it was opened", 70000, 1 << 20}}) {
    SCOPED_TRACE(c.name);
    pace = std::make_shared<ipc::BodyPace>(kAhead);
    Bytes bytes;
    auto stream = open(random_file(c.file_size, bytes), c.length);
    bytes.resize(std::min<uint64_t>(c.file_size, c.length));
    EXPECT_EQ(read_through(stream.get()), bytes);
  }
}

TEST_F(FileBodyStream, HandsTheEngineNoMoreThanThePaceAllowsAndGoesOnWhenThePageHasRead) {
  Bytes bytes;
  auto stream = open(random_file(8 << 20, bytes), 8 << 20);
  Bytes got(8 << 20);
  size_t handed = 0;
  for (;;) {
    Read r = read(stream.get(), got.data() + handed, 8192, nullptr, std::chrono::milliseconds(300));
    // After 3 MiB, which is 384 reads of 8192 bytes if each is full, the next read cannot finish
    // within the wait and sits in pending.
    if (!r.done) break;
    ASSERT_GT(r.n, 0);
    handed += static_cast<size_t>(r.n);
  }
  EXPECT_EQ(handed, kAhead);  // the page read nothing yet

  pace->acknowledge(1 << 20);
  spin_until([&] { return pending->done; }, std::chrono::seconds(10));
  ASSERT_TRUE(pending->done);
  EXPECT_GT(pending->n, 0);
  // The waiting read was given the place at the old value of handed, so its bytes join on without
  // a gap.
  handed += static_cast<size_t>(pending->n);
  pace->acknowledge(8 << 20);
  for (Read r; (r = read(stream.get(), got.data() + handed, 8192)).n > 0;) handed += static_cast<size_t>(r.n);
  EXPECT_EQ(handed, bytes.size());
  EXPECT_EQ(got, bytes);
}

TEST_F(FileBodyStream, AReadWaitingForThePageEndsWhenTheEngineCancelsIt) {
  Bytes bytes;
  // One byte beyond the allowance, so the last read waits for the pace and not at the end of the
  // file.
  auto stream = open(random_file(kAhead + 1, bytes), kAhead + 1);
  auto cancellable = GRef<GCancellable>::adopt(g_cancellable_new());
  Bytes got(kAhead + 1);
  size_t handed = 0;
  while (handed < kAhead) {
    Read r = read(stream.get(), got.data() + handed, 8192, cancellable.get());
    ASSERT_TRUE(r.done && r.n > 0);
    handed += static_cast<size_t>(r.n);
  }
  Read waiting =
      read(stream.get(), got.data() + handed, 8192, cancellable.get(), std::chrono::milliseconds(100));
  ASSERT_FALSE(waiting.done);
  g_cancellable_cancel(cancellable.get());
  spin_until([&] { return pending->done; }, std::chrono::seconds(10));
  ASSERT_TRUE(pending->done);
  EXPECT_TRUE(g_error_matches(pending->error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED));
}

}  // namespace
}  // namespace platform::webview

#include "platform/webview/file_body_stream.h"

#include <gio/gio.h>
#include <gio/gunixinputstream.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/glib/gobject_ptr.h"
#include "platform/runtime/main_thread.h"
#include "platform/webview/body_stream.h"
#include "platform/webview/cancel_watch.h"

namespace platform::webview {
namespace {

// Reads of the file: large enough that the worker hops are few, small
// enough that what waits here stays a few MiB whatever the file's size.
constexpr size_t kBlockBytes = size_t{1} << 20;
constexpr uint64_t kReadAheadBytes = uint64_t{2} << 20;

// The body's state, shared with the block reads and the pace's wake so
// either finds nothing to do once the stream is gone. Main thread only.
struct Body {
  GRef<GInputStream> file;
  GRef<GCancellable> stop = GRef<GCancellable>::adopt(g_cancellable_new());
  std::shared_ptr<ipc::BodyPace> pace;
  uint64_t length = 0;
  uint64_t read = 0;                        // from the file
  uint64_t handed = 0;                      // to the engine
  std::deque<std::vector<uint8_t>> blocks;  // read, not yet wholly handed
  size_t front_offset = 0;
  std::vector<std::vector<uint8_t>> spare;  // handed blocks kept for the next reads
  bool reading = false;
  bool ended = false;  // the file ended or `length` was read
  GErrorPtr error;
  PendingRead engine_read;  // the engine's read waiting for bytes
  CancelWatch cancel_watch;

  uint64_t buffered() const { return read - handed; }

  // Copies what may go to the engine now; 0 when nothing may.
  size_t take(uint8_t* out, size_t max) {
    size_t n = static_cast<size_t>(std::min<uint64_t>({max, buffered(), pace->allowance(handed)}));
    size_t done = 0;
    while (done < n) {
      auto& front = blocks.front();
      size_t part = std::min(n - done, front.size() - front_offset);
      std::memcpy(out + done, front.data() + front_offset, part);
      done += part;
      front_offset += part;
      if (front_offset == front.size()) {
        spare.push_back(std::move(front));
        blocks.pop_front();
        front_offset = 0;
      }
    }
    handed += n;
    return n;
  }

  // Answers the waiting read if it can be answered now.
  void pump(const std::shared_ptr<Body>& self) {
    if (engine_read.waiting()) {
      if (size_t n = take(engine_read.buffer(), engine_read.count())) {
        engine_read.answer(static_cast<gssize>(n));
      } else if (buffered() == 0 && error) {
        engine_read.fail(g_error_copy(error.get()));
      } else if (buffered() == 0 && ended) {
        engine_read.answer(0);
      }
    }
    fill(self);
  }

  // Reads the next block when less than the read-ahead waits here.
  void fill(const std::shared_ptr<Body>& self) {
    if (reading || ended || error || buffered() >= kReadAheadBytes) return;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kBlockBytes, length - read));
    if (want == 0) {
      ended = true;
      return;
    }
    std::vector<uint8_t> block;
    if (!spare.empty()) {
      block = std::move(spare.back());
      spare.pop_back();
    }
    block.resize(kBlockBytes);
    blocks.push_back(std::move(block));
    reading = true;
    g_input_stream_read_async(file.get(), blocks.back().data(), want, G_PRIORITY_DEFAULT, stop.get(), on_read,
                              new std::shared_ptr<Body>(self));
  }

  static void on_read(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<std::shared_ptr<Body>> held(static_cast<std::shared_ptr<Body>*>(data));
    Body& body = **held;
    GErrorPtr error;
    gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, error.out());
    body.reading = false;
    if (g_cancellable_is_cancelled(body.stop.get())) return body.stop_reading();
    if (n > 0) {
      body.blocks.back().resize(static_cast<size_t>(n));
      body.read += static_cast<uint64_t>(n);
      if (body.read == body.length) body.ended = true;
    } else {
      body.blocks.pop_back();
      if (n == 0)
        body.ended = true;  // shorter than when it was opened: the engine gets what there was
      else
        body.error = std::move(error);
    }
    body.pump(*held);
  }

  // A block being read is freed when its read comes back.
  void stop_reading() {
    g_cancellable_cancel(stop.get());
    if (reading) return;
    blocks.clear();
    spare.clear();
  }

  // The engine gave up on the body: the document went away.
  void cancelled() {
    stop_reading();
    engine_read.cancel();
  }
};

}  // namespace
}  // namespace platform::webview

using platform::webview::Body;

namespace {

void on_cancelled(void* body) noexcept { static_cast<Body*>(body)->cancelled(); }

class FileSource final : public platform::webview::BodySource {
 public:
  explicit FileSource(std::shared_ptr<Body> body) : body_(std::move(body)) {}
  ~FileSource() override {
    body_->cancel_watch.reset();
    body_->stop_reading();
    body_->pace->set_wake(nullptr);
  }

  void read_async(GInputStream* stream, void* buffer, size_t count, int, GCancellable* cancellable,
                  GAsyncReadyCallback callback, void* user_data) override {
    GTask* task = g_task_new(stream, cancellable, callback, user_data);
    if (g_task_return_error_if_cancelled(task)) {
      body_->cancelled();
      g_object_unref(task);
      return;
    }
    body_->engine_read.hold(task, buffer, count);
    body_->cancel_watch.watch(cancellable, on_cancelled, body_.get());
    body_->pump(body_);
  }

  // The engine reads asynchronously; a read that would wait is refused.
  gssize read_now(void* buffer, size_t count, GError** error) override {
    if (size_t n = body_->take(static_cast<uint8_t*>(buffer), count)) {
      body_->fill(body_);
      return static_cast<gssize>(n);
    }
    if (body_->buffered() == 0 && body_->ended) return 0;
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK, "no bytes yet");
    return -1;
  }

  void close() override { body_->stop_reading(); }

 private:
  std::shared_ptr<Body> body_;
};

}  // namespace

namespace platform::webview {

GInputStream* file_body_stream_new(UniqueFd fd, uint64_t length, std::shared_ptr<ipc::BodyPace> pace) {
  auto body = std::make_shared<Body>();
  body->file = GRef<GInputStream>::adopt(g_unix_input_stream_new(fd.release(), TRUE));
  body->length = length;
  body->ended = length == 0;
  body->pace = std::move(pace);
  std::weak_ptr<Body> weak = body;
  body->pace->set_wake([weak] {
    runtime::post_to_main([weak] {
      if (auto b = weak.lock()) b->pump(b);
    });
  });
  body->fill(body);
  return body_stream_new(std::make_unique<FileSource>(std::move(body)));
}

}  // namespace platform::webview

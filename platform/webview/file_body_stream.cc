#include "platform/webview/file_body_stream.h"

#include <gio/gio.h>
#include <gio/gunixinputstream.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/glib/gobject_ptr.h"
#include "platform/runtime/main_thread.h"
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
  GTask* pending = nullptr;  // the engine's read waiting for bytes, ours
  void* buffer = nullptr;
  size_t count = 0;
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
    if (pending) {
      if (size_t n = take(static_cast<uint8_t*>(buffer), count)) {
        finish(static_cast<gssize>(n));
      } else if (buffered() == 0 && error) {
        GTask* task = std::exchange(pending, nullptr);
        g_task_return_error(task, g_error_copy(error.get()));
        g_object_unref(task);
      } else if (buffered() == 0 && ended) {
        finish(0);
      }
    }
    fill(self);
  }

  void finish(gssize n) {
    GTask* task = std::exchange(pending, nullptr);
    g_task_return_int(task, n);
    g_object_unref(task);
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
    if (!pending) return;
    GTask* task = std::exchange(pending, nullptr);
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_CANCELLED, "the read was cancelled");
    g_object_unref(task);
  }
};

}  // namespace
}  // namespace platform::webview

using platform::webview::Body;

struct FileBodyStream {
  GInputStream parent;
  std::shared_ptr<Body>* body;
};

struct FileBodyStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(FileBodyStream, file_body_stream, G_TYPE_INPUT_STREAM)

namespace {

std::shared_ptr<Body>& body_of(gpointer stream) { return *reinterpret_cast<FileBodyStream*>(stream)->body; }

void on_cancelled(void* body) noexcept { static_cast<Body*>(body)->cancelled(); }

void read_async(GInputStream* stream, void* buffer, gsize count, int, GCancellable* cancellable,
                GAsyncReadyCallback callback, gpointer user_data) noexcept {
  auto& body = body_of(stream);
  GTask* task = g_task_new(stream, cancellable, callback, user_data);
  if (g_task_return_error_if_cancelled(task)) {
    body->cancelled();
    g_object_unref(task);
    return;
  }
  body->pending = task;
  body->buffer = buffer;
  body->count = count;
  body->cancel_watch.watch(cancellable, on_cancelled, body.get());
  body->pump(body);
}

gssize read_finish(GInputStream*, GAsyncResult* result, GError** error) noexcept {
  return g_task_propagate_int(G_TASK(result), error);
}

// The engine reads asynchronously; a read that would wait is refused.
gssize read_now(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) noexcept {
  auto& body = body_of(stream);
  if (size_t n = body->take(static_cast<uint8_t*>(buffer), count)) {
    body->fill(body);
    return static_cast<gssize>(n);
  }
  if (body->buffered() == 0 && body->ended) return 0;
  g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK, "no bytes yet");
  return -1;
}

gboolean close_now(GInputStream* stream, GCancellable*, GError**) noexcept {
  body_of(stream)->stop_reading();
  return TRUE;
}

void finalize(GObject* object) noexcept {
  auto* self = reinterpret_cast<FileBodyStream*>(object);
  (*self->body)->cancel_watch.reset();
  (*self->body)->stop_reading();
  (*self->body)->pace->set_wake(nullptr);
  delete self->body;
  G_OBJECT_CLASS(file_body_stream_parent_class)->finalize(object);
}

}  // namespace

static void file_body_stream_class_init(FileBodyStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = finalize;
  GInputStreamClass* stream = G_INPUT_STREAM_CLASS(klass);
  stream->read_fn = read_now;
  stream->read_async = read_async;
  stream->read_finish = read_finish;
  stream->close_fn = close_now;
}

static void file_body_stream_init(FileBodyStream* self) { self->body = new std::shared_ptr<Body>(); }

namespace platform::webview {

GInputStream* file_body_stream_new(UniqueFd fd, uint64_t length, std::shared_ptr<ipc::BodyPace> pace) {
  auto* stream = static_cast<FileBodyStream*>(g_object_new(file_body_stream_get_type(), nullptr));
  auto body = std::make_shared<Body>();
  body->file = GRef<GInputStream>::adopt(g_unix_input_stream_new(fd.release(), TRUE));
  body->length = length;
  body->ended = length == 0;
  body->pace = std::move(pace);
  *stream->body = body;
  std::weak_ptr<Body> weak = body;
  body->pace->set_wake([weak] {
    runtime::post_to_main([weak] {
      if (auto b = weak.lock()) b->pump(b);
    });
  });
  body->fill(body);
  return G_INPUT_STREAM(stream);
}

}  // namespace platform::webview

#include "platform/webview/record_body_stream.h"

#include <gio/gio.h>

#include "platform/runtime/main_thread.h"
#include "platform/webview/cancel_watch.h"

namespace platform::webview {
namespace {

// The reading side, shared with the queue's wake function so a wake that
// arrives after the stream is gone finds nothing to do. Main thread only.
struct Reader {
  std::shared_ptr<ipc::RecordQueue> queue;
  GTask* pending = nullptr;  // the engine's read waiting for records, ours
  void* buffer = nullptr;
  size_t count = 0;
  CancelWatch cancel_watch;

  // Completes the waiting read if there is something to answer it with.
  void pump() {
    if (!pending) return;
    auto taken = queue->take(static_cast<uint8_t*>(buffer), count);
    if (taken.state == ipc::RecordQueue::State::Wait) return;
    GTask* task = detach();
    g_task_return_int(task, static_cast<gssize>(taken.bytes));
    g_object_unref(task);
  }

  GTask* detach() { return std::exchange(pending, nullptr); }

  // The engine gave up on the body: the document went away.
  void cancelled() {
    queue->close();
    if (!pending) return;
    GTask* task = detach();
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_CANCELLED, "the read was cancelled");
    g_object_unref(task);
  }
};

}  // namespace
}  // namespace platform::webview

using platform::webview::Reader;

struct RecordBodyStream {
  GInputStream parent;
  std::shared_ptr<Reader>* reader;
};

struct RecordBodyStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(RecordBodyStream, record_body_stream, G_TYPE_INPUT_STREAM)

namespace {

Reader& reader_of(gpointer stream) { return **reinterpret_cast<RecordBodyStream*>(stream)->reader; }

void on_cancelled(void* reader) noexcept { static_cast<Reader*>(reader)->cancelled(); }

void read_async(GInputStream* stream, void* buffer, gsize count, int, GCancellable* cancellable,
                GAsyncReadyCallback callback, gpointer user_data) noexcept {
  Reader& reader = reader_of(stream);
  GTask* task = g_task_new(stream, cancellable, callback, user_data);
  if (g_task_return_error_if_cancelled(task)) {
    reader.queue->close();
    g_object_unref(task);
    return;
  }
  auto taken = reader.queue->take(static_cast<uint8_t*>(buffer), count);
  if (taken.state != platform::ipc::RecordQueue::State::Wait) {
    g_task_return_int(task, static_cast<gssize>(taken.bytes));
    g_object_unref(task);
    return;
  }
  reader.pending = task;
  reader.buffer = buffer;
  reader.count = count;
  reader.cancel_watch.watch(cancellable, on_cancelled, &reader);
}

gssize read_finish(GInputStream*, GAsyncResult* result, GError** error) noexcept {
  return g_task_propagate_int(G_TASK(result), error);
}

// Reads that would wait are refused: the engine reads asynchronously.
gssize read_now(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) noexcept {
  auto taken = reader_of(stream).queue->take(static_cast<uint8_t*>(buffer), count);
  if (taken.state == platform::ipc::RecordQueue::State::Wait) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK, "no records yet");
    return -1;
  }
  return static_cast<gssize>(taken.bytes);
}

gboolean close_now(GInputStream* stream, GCancellable*, GError**) noexcept {
  reader_of(stream).queue->close();
  return TRUE;
}

void finalize(GObject* object) noexcept {
  auto* self = reinterpret_cast<RecordBodyStream*>(object);
  (*self->reader)->cancel_watch.reset();
  (*self->reader)->queue->close();
  (*self->reader)->queue->set_wake(nullptr);
  delete self->reader;
  G_OBJECT_CLASS(record_body_stream_parent_class)->finalize(object);
}

}  // namespace

static void record_body_stream_class_init(RecordBodyStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = finalize;
  GInputStreamClass* stream = G_INPUT_STREAM_CLASS(klass);
  stream->read_fn = read_now;
  stream->read_async = read_async;
  stream->read_finish = read_finish;
  stream->close_fn = close_now;
}

static void record_body_stream_init(RecordBodyStream* self) { self->reader = new std::shared_ptr<Reader>(); }

namespace platform::webview {

GInputStream* record_body_stream_new(std::shared_ptr<ipc::RecordQueue> queue) {
  auto* stream = static_cast<RecordBodyStream*>(g_object_new(record_body_stream_get_type(), nullptr));
  auto reader = std::make_shared<Reader>();
  reader->queue = std::move(queue);
  *stream->reader = reader;
  std::weak_ptr<Reader> weak = reader;
  // Runs on whatever thread pushed; the read itself is answered on the main thread.
  reader->queue->set_wake([weak] {
    runtime::post_to_main([weak] {
      if (auto r = weak.lock()) r->pump();
    });
  });
  return G_INPUT_STREAM(stream);
}

}  // namespace platform::webview

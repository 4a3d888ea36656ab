#include "platform/webview/record_body_stream.h"

#include <gio/gio.h>

#include <atomic>
#include <new>
#include <optional>
#include <utility>

#include "platform/webview/body_stream.h"
#include "platform/webview/cancel_watch.h"

namespace platform::webview {
namespace {

// The reading side, shared with the queue's wake function so a wake that
// arrives after the stream is gone finds nothing to do. Main thread only.
struct Reader {
  std::shared_ptr<ipc::RecordQueue> queue;
  PendingRead engine_read;  // the engine's read waiting for records
  // Bytes already taken into the pending read's buffer, which the next pump
  // returns: GTask would otherwise make a new idle source to return a read
  // answered inside its own call.
  std::optional<size_t> answered;
  CancelWatch cancel_watch;
  // Marked by the queue's wake from whatever thread pushed; one source for
  // the stream's life, so a wake costs no allocation and no new source.
  GSource* wake = nullptr;

  // Completes the waiting read if there is something to answer it with.
  void pump() {
    if (!engine_read.waiting()) return;
    size_t bytes = 0;
    if (answered) {
      bytes = *std::exchange(answered, std::nullopt);
    } else {
      auto taken = queue->take(engine_read.buffer(), engine_read.count());
      if (taken.state == ipc::RecordQueue::State::Wait) return;
      bytes = taken.bytes;
    }
    engine_read.answer(static_cast<gssize>(bytes));
  }

  void unwake() {
    if (!wake) return;
    g_source_destroy(wake);
    g_source_unref(wake);
    wake = nullptr;
  }

  // The engine gave up on the body: the document went away.
  void cancelled() {
    queue->close();
    answered.reset();
    engine_read.cancel();
  }
};

}  // namespace
}  // namespace platform::webview

using platform::webview::Reader;

// A pushing thread marks the source and wakes the loop without the context's
// lock: setting a ready time takes that lock, which the main thread holds for
// much of each iteration, and a producer then waited on it for every record.
struct WakeSource {
  GSource source;
  Reader* reader;
  std::atomic<bool> marked;
};

WakeSource& wake_source(GSource* source) { return *reinterpret_cast<WakeSource*>(source); }

// Any thread. Only the first mark since the last dispatch wakes the loop.
void mark(GSource* source, bool from_main) {
  if (wake_source(source).marked.exchange(true, std::memory_order_acq_rel) || from_main) return;
  g_main_context_wakeup(g_main_context_default());
}

namespace {

gboolean prepare_wake(GSource* source, int* timeout) noexcept {
  *timeout = -1;
  return wake_source(source).marked.load(std::memory_order_acquire);
}

gboolean check_wake(GSource* source) noexcept {
  return wake_source(source).marked.load(std::memory_order_acquire);
}

gboolean dispatch_wake(GSource* source, GSourceFunc, gpointer) noexcept {
  // Cleared before the pump runs: a wake that comes during it is seen next time.
  wake_source(source).marked.store(false, std::memory_order_release);
  wake_source(source).reader->pump();
  return G_SOURCE_CONTINUE;
}

GSourceFuncs wake_funcs = {prepare_wake, check_wake, dispatch_wake, nullptr, nullptr, nullptr};

void on_cancelled(void* reader) noexcept { static_cast<Reader*>(reader)->cancelled(); }

class RecordSource final : public platform::webview::BodySource {
 public:
  explicit RecordSource(std::shared_ptr<Reader> reader) : reader_(std::move(reader)) {}
  ~RecordSource() override {
    reader_->cancel_watch.reset();
    reader_->unwake();
    reader_->queue->close();
    reader_->queue->set_wake(nullptr);
  }

  void read_async(GInputStream* stream, void* buffer, size_t count, int io_priority,
                  GCancellable* cancellable, GAsyncReadyCallback callback, void* user_data) override {
    Reader& reader = *reader_;
    GTask* task = g_task_new(stream, cancellable, callback, user_data);
    g_task_set_priority(task, io_priority);
    // Answered at the engine's own priority: above it, a stream that always has
    // records would starve the engine's lower-priority work on the main loop,
    // the page's acknowledgements among it, until the in-flight bound stops it.
    if (g_source_get_priority(reader.wake) != io_priority) g_source_set_priority(reader.wake, io_priority);
    if (g_task_return_error_if_cancelled(task)) {
      reader.queue->close();
      g_object_unref(task);
      return;
    }
    auto taken = reader.queue->take(static_cast<uint8_t*>(buffer), count);
    reader.engine_read.hold(task, buffer, count);
    if (taken.state != platform::ipc::RecordQueue::State::Wait) {
      // Returned from the wake source's next dispatch, never from inside this call.
      reader.answered = taken.bytes;
      mark(reader.wake, true);
    }
    reader.cancel_watch.watch(cancellable, on_cancelled, &reader);
  }

  // Reads that would wait are refused: the engine reads asynchronously.
  gssize read_now(void* buffer, size_t count, GError** error) override {
    auto taken = reader_->queue->take(static_cast<uint8_t*>(buffer), count);
    if (taken.state == platform::ipc::RecordQueue::State::Wait) {
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK, "no records yet");
      return -1;
    }
    return static_cast<gssize>(taken.bytes);
  }

  void close() override { reader_->queue->close(); }

 private:
  std::shared_ptr<Reader> reader_;
};

}  // namespace

namespace platform::webview {

GInputStream* record_body_stream_new(std::shared_ptr<ipc::RecordQueue> queue) {
  auto reader = std::make_shared<Reader>();
  reader->queue = std::move(queue);
  GSource* wake = g_source_new(&wake_funcs, sizeof(WakeSource));
  new (&wake_source(wake).marked) std::atomic<bool>(false);
  wake_source(wake).reader = reader.get();
  g_source_set_priority(wake, G_PRIORITY_DEFAULT);
  g_source_attach(wake, g_main_context_default());
  reader->wake = wake;
  // Runs on whatever thread pushed, and may run once more after the stream
  // has gone: the reference keeps the source, and a destroyed one ignores it.
  std::shared_ptr<GSource> held(g_source_ref(wake), g_source_unref);
  reader->queue->set_wake([held] { mark(held.get(), false); });
  return body_stream_new(std::make_unique<RecordSource>(std::move(reader)));
}

}  // namespace platform::webview

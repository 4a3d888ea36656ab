#include "platform/webview/body_stream.h"

#include <utility>

struct PlatformBodyStream {
  GInputStream parent;
  platform::webview::BodySource* source;
};

struct PlatformBodyStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(PlatformBodyStream, platform_body_stream, G_TYPE_INPUT_STREAM)

namespace {

platform::webview::BodySource& source_of(gpointer stream) {
  return *reinterpret_cast<PlatformBodyStream*>(stream)->source;
}

void read_async(GInputStream* stream, void* buffer, gsize count, int io_priority, GCancellable* cancellable,
                GAsyncReadyCallback callback, gpointer user_data) noexcept {
  source_of(stream).read_async(stream, buffer, count, io_priority, cancellable, callback, user_data);
}

gssize read_finish(GInputStream* stream, GAsyncResult* result, GError** error) noexcept {
  return source_of(stream).read_finish(result, error);
}

gssize read_now(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) noexcept {
  return source_of(stream).read_now(buffer, count, error);
}

gboolean close_now(GInputStream* stream, GCancellable*, GError**) noexcept {
  source_of(stream).close();
  return TRUE;
}

void finalize(GObject* object) noexcept {
  delete std::exchange(reinterpret_cast<PlatformBodyStream*>(object)->source, nullptr);
  G_OBJECT_CLASS(platform_body_stream_parent_class)->finalize(object);
}

}  // namespace

static void platform_body_stream_class_init(PlatformBodyStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = finalize;
  GInputStreamClass* stream = G_INPUT_STREAM_CLASS(klass);
  stream->read_fn = read_now;
  stream->read_async = read_async;
  stream->read_finish = read_finish;
  stream->close_fn = close_now;
}

static void platform_body_stream_init(PlatformBodyStream* self) { self->source = nullptr; }

namespace platform::webview {

gssize BodySource::read_finish(GAsyncResult* result, GError** error) {
  return g_task_propagate_int(G_TASK(result), error);
}

GInputStream* body_stream_new(std::unique_ptr<BodySource> source) {
  auto* stream = static_cast<PlatformBodyStream*>(g_object_new(platform_body_stream_get_type(), nullptr));
  stream->source = source.release();
  return G_INPUT_STREAM(stream);
}

void PendingRead::hold(GTask* task, void* buffer, size_t count) {
  task_ = task;
  buffer_ = buffer;
  count_ = count;
}

void PendingRead::answer(gssize bytes) {
  if (GTask* task = std::exchange(task_, nullptr)) {
    g_task_return_int(task, bytes);
    g_object_unref(task);
  }
}

void PendingRead::fail(GError* error) {
  if (GTask* task = std::exchange(task_, nullptr)) {
    g_task_return_error(task, error);
    g_object_unref(task);
  } else {
    g_error_free(error);
  }
}

void PendingRead::cancel() {
  if (GTask* task = std::exchange(task_, nullptr)) {
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_CANCELLED, "the read was cancelled");
    g_object_unref(task);
  }
}

}  // namespace platform::webview

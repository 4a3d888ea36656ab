#include "platform/webview/ready_body_stream.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstring>
#include <variant>

// The result of a read that already happened: what a GAsyncReadyCallback
// needs (source, user data, tag) and the count read.
struct ReadyResult {
  GObject parent;
  GObject* source;
  gpointer user_data;
  gpointer tag;
  gssize count;
};

struct ReadyResultClass {
  GObjectClass parent_class;
};

static void ready_result_iface_init(GAsyncResultIface* iface);

G_DEFINE_TYPE_WITH_CODE(ReadyResult, ready_result, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_ASYNC_RESULT, ready_result_iface_init))

namespace {

ReadyResult* as_result(gpointer p) { return reinterpret_cast<ReadyResult*>(p); }

gpointer result_user_data(GAsyncResult* result) noexcept { return as_result(result)->user_data; }
GObject* result_source(GAsyncResult* result) noexcept {
  return as_result(result)->source ? G_OBJECT(g_object_ref(as_result(result)->source)) : nullptr;
}
gboolean result_is_tagged(GAsyncResult* result, gpointer tag) noexcept {
  return as_result(result)->tag == tag;
}

void result_finalize(GObject* object) noexcept {
  g_clear_object(&as_result(object)->source);
  G_OBJECT_CLASS(ready_result_parent_class)->finalize(object);
}

}  // namespace

static void ready_result_iface_init(GAsyncResultIface* iface) {
  iface->get_user_data = result_user_data;
  iface->get_source_object = result_source;
  iface->is_tagged = result_is_tagged;
}

static void ready_result_class_init(ReadyResultClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = result_finalize;
}
static void ready_result_init(ReadyResult*) {}

// The body's owner, whichever kind of buffer the reply was built in, so it
// is never copied into another.
struct ReadyBody {
  std::variant<std::string, platform::ipc::Bytes> owner;
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t offset = 0;
};

struct ReadyBodyStream {
  GInputStream parent;
  ReadyBody* body;
};

struct ReadyBodyStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(ReadyBodyStream, ready_body_stream, G_TYPE_INPUT_STREAM)

namespace {

ReadyBodyStream* as_stream(gpointer p) { return reinterpret_cast<ReadyBodyStream*>(p); }

gssize take(ReadyBodyStream* self, void* buffer, gsize count) {
  ReadyBody& body = *self->body;
  const size_t n = std::min<size_t>(count, body.size - body.offset);
  if (n > 0) std::memcpy(buffer, body.data + body.offset, n);
  body.offset += n;
  return static_cast<gssize>(n);
}

gssize read_now(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError**) noexcept {
  return take(as_stream(stream), buffer, count);
}

void read_async(GInputStream* stream, void* buffer, gsize count, int, GCancellable* cancellable,
                GAsyncReadyCallback callback, gpointer user_data) noexcept {
  auto* result = as_result(g_object_new(ready_result_get_type(), nullptr));
  result->source = G_OBJECT(g_object_ref(stream));
  result->user_data = user_data;
  result->tag = reinterpret_cast<gpointer>(read_async);
  result->count = g_cancellable_is_cancelled(cancellable) ? -1 : take(as_stream(stream), buffer, count);
  if (callback) callback(G_OBJECT(stream), G_ASYNC_RESULT(result), user_data);
  g_object_unref(result);
}

gssize read_finish(GInputStream*, GAsyncResult* result, GError** error) noexcept {
  gssize count = as_result(result)->count;
  if (count < 0) g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_CANCELLED, "the read was cancelled");
  return count;
}

void stream_finalize(GObject* object) noexcept {
  delete as_stream(object)->body;
  G_OBJECT_CLASS(ready_body_stream_parent_class)->finalize(object);
}

}  // namespace

static void ready_body_stream_class_init(ReadyBodyStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = stream_finalize;
  GInputStreamClass* stream = G_INPUT_STREAM_CLASS(klass);
  stream->read_fn = read_now;
  stream->read_async = read_async;
  stream->read_finish = read_finish;
}

static void ready_body_stream_init(ReadyBodyStream* self) { self->body = new ReadyBody(); }

namespace platform::webview {

namespace {

template <class Buffer>
GInputStream* stream_over(Buffer buffer) {
  auto* stream = as_stream(g_object_new(ready_body_stream_get_type(), nullptr));
  ReadyBody& body = *stream->body;
  body.owner = std::move(buffer);
  const Buffer& held = std::get<Buffer>(body.owner);
  body.data = reinterpret_cast<const uint8_t*>(held.data());
  body.size = held.size();
  return G_INPUT_STREAM(stream);
}

}  // namespace

GInputStream* ready_body_stream_new(std::string body) { return stream_over(std::move(body)); }
GInputStream* ready_body_stream_new(ipc::Bytes body) { return stream_over(std::move(body)); }

}  // namespace platform::webview

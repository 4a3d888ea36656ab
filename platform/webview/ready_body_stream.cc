/*
 * Wraps a finished reply body as a GInputStream whose reads complete inside the call that starts
 * them. ReadySource owns the buffer and copies slices out of it, and a small GObject, ReadyResult,
 * carries the count from read_async to read_finish in place of a GTask. Asynchronous and direct
 * reads advance the same offset, so they can be mixed without repeating or skipping bytes.
 */
#include "platform/webview/ready_body_stream.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstring>
#include <variant>

#include "platform/webview/body_stream.h"

// The result of a read that already happened: what a GAsyncReadyCallback
// needs (source, user data, tag) and the count read.
struct ReadyResult {
  // Must stay the first field: GObject treats a pointer to the instance as a pointer to its
  // parent.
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
  // GAsyncResult's contract gives the caller a new reference here, so the stored one stays for
  // finalize to drop.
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

namespace platform::webview {
namespace {

// The body's owner, whichever kind of buffer the reply was built in, so it
// is never copied into another.
class ReadySource final : public BodySource {
 public:
  template <class Buffer>
  explicit ReadySource(Buffer buffer) : owner_(std::move(buffer)) {
    // The pointer is taken after the move into the variant: a short string keeps its characters
    // inside the object, so an address from before the move would dangle.
    const Buffer& held = std::get<Buffer>(owner_);
    data_ = reinterpret_cast<const uint8_t*>(held.data());
    size_ = held.size();
  }

  void read_async(GInputStream* stream, void* buffer, size_t count, int, GCancellable* cancellable,
                  GAsyncReadyCallback callback, void* user_data) override {
    auto* result = as_result(g_object_new(ready_result_get_type(), nullptr));
    result->source = G_OBJECT(g_object_ref(stream));
    result->user_data = user_data;
    result->tag = reinterpret_cast<gpointer>(ready_result_get_type);
    // A cancelled read leaves the offset alone and stores -1, which read_finish turns into the
    // error.
    result->count = g_cancellable_is_cancelled(cancellable) ? -1 : take(buffer, count);
    if (callback) callback(G_OBJECT(stream), G_ASYNC_RESULT(result), user_data);
    // The result's own reference to the stream lasts until here, even if the callback drops the
    // engine's.
    g_object_unref(result);
  }

  gssize read_finish(GAsyncResult* result, GError** error) override {
    gssize count = as_result(result)->count;
    if (count < 0) g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_CANCELLED, "the read was cancelled");
    return count;
  }

  gssize read_now(void* buffer, size_t count, GError**) override { return take(buffer, count); }

 private:
  gssize take(void* buffer, size_t count) {
    // The offset never passes the size, so this cannot wrap. With 10 bytes and reads of 8, the
    // counts are 8, 2 and then 0, which marks the end.
    const size_t n = std::min(count, size_ - offset_);
    if (n > 0) std::memcpy(buffer, data_ + offset_, n);
    offset_ += n;
    return static_cast<gssize>(n);
  }

  std::variant<std::string, ipc::Bytes> owner_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t offset_ = 0;
};

}  // namespace

GInputStream* ready_body_stream_new(std::string body) {
  return body_stream_new(std::make_unique<ReadySource>(std::move(body)));
}
GInputStream* ready_body_stream_new(ipc::Bytes body) {
  return body_stream_new(std::make_unique<ReadySource>(std::move(body)));
}

}  // namespace platform::webview

#include "platform/webview/cancel_watch.h"

#include <gio/gio.h>

namespace platform::webview {

void CancelWatch::watch(GCancellable* cancellable, Callback callback, void* data) {
  if (!cancellable || cancellable == watched_) return;
  reset();
  watched_ = cancellable;
  callback_ = callback;
  data_ = data;
  source_ = g_cancellable_source_new(cancellable);
  g_source_set_callback(source_, G_SOURCE_FUNC(dispatch), this, nullptr);
  g_source_attach(source_, g_main_context_get_thread_default());
}

void CancelWatch::reset() {
  if (source_) {
    g_source_destroy(source_);
    g_source_unref(source_);
    source_ = nullptr;
  }
  watched_ = nullptr;
}

int CancelWatch::dispatch(GCancellable*, void* self) {
  auto* watch = static_cast<CancelWatch*>(self);
  watch->callback_(watch->data_);
  return G_SOURCE_REMOVE;
}

}  // namespace platform::webview

#pragma once

typedef struct _GCancellable GCancellable;
typedef struct _GSource GSource;

namespace platform::webview {

// Watches the cancellable the engine gives every read of one body: once, on
// the thread's main context, not per read, as a body's reads may wait long.
// Main thread only.
class CancelWatch {
 public:
  using Callback = void (*)(void* data);

  CancelWatch() = default;
  CancelWatch(const CancelWatch&) = delete;
  CancelWatch& operator=(const CancelWatch&) = delete;
  ~CancelWatch() { reset(); }

  // Runs `callback(data)` once when `cancellable` is cancelled; a watch of
  // another cancellable is given up. A null or already watched one changes nothing.
  void watch(GCancellable* cancellable, Callback callback, void* data);
  void reset();

 private:
  static int dispatch(GCancellable*, void* self);

  GCancellable* watched_ = nullptr;
  GSource* source_ = nullptr;
  Callback callback_ = nullptr;
  void* data_ = nullptr;
};

}  // namespace platform::webview

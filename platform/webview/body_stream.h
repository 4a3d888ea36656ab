#pragma once

#include <gio/gio.h>

#include <memory>

namespace platform::webview {

// What a scheme response body of ours reads from. One GInputStream type
// serves every kind: it hands the engine's reads to its source and deletes
// the source when the stream is finalized. Main thread only.
class BodySource {
 public:
  virtual ~BodySource() = default;

  // The engine's asynchronous read, answered now or later.
  virtual void read_async(GInputStream* stream, void* buffer, size_t count, int io_priority,
                          GCancellable* cancellable, GAsyncReadyCallback callback, void* user_data) = 0;
  // Finishes a read_async; a GTask's count by default.
  virtual gssize read_finish(GAsyncResult* result, GError** error);
  // A read that must not wait: the bytes, 0 at the end, or -1 with an error
  // (G_IO_ERROR_WOULD_BLOCK when nothing is there yet).
  virtual gssize read_now(void* buffer, size_t count, GError** error) = 0;
  virtual void close() {}
};

// Returns a new reference.
GInputStream* body_stream_new(std::unique_ptr<BodySource> source);

// The engine's one outstanding read of a body that waits for its bytes,
// answered later from the main loop.
class PendingRead {
 public:
  PendingRead() = default;
  PendingRead(const PendingRead&) = delete;
  PendingRead& operator=(const PendingRead&) = delete;
  ~PendingRead() { cancel(); }

  void hold(GTask* task, void* buffer, size_t count);
  bool waiting() const { return task_ != nullptr; }
  uint8_t* buffer() const { return static_cast<uint8_t*>(buffer_); }
  size_t count() const { return count_; }

  // Each ends the read; with none waiting they do nothing.
  void answer(gssize bytes);
  void fail(GError* error);  // takes the error
  void cancel();             // "the read was cancelled"

 private:
  GTask* task_ = nullptr;  // ours
  void* buffer_ = nullptr;
  size_t count_ = 0;
};

}  // namespace platform::webview

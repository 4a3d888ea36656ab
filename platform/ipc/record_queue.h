#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "platform/ipc/page.h"

namespace platform::ipc {

// What one record of a document's stream carries. The page side of the bridge
// reads the same numbers.
enum class RecordKind : uint8_t {
  Document = 0,     // the document's token, the stream's first record
  ChannelJson = 1,  // JSON text for a channel
  ChannelRaw = 2,   // bytes for a channel, handed over exactly
  Event = 3,        // an {event, id, payload} record for a listen handler
};

// Each record is this header and its body: the body's length (u32), the kind
// (u8), three zero bytes, and the channel or handler id (u64), little-endian.
inline constexpr size_t kRecordHeaderSize = 16;

struct QueueLimits {
  // Records wait in the shell while less than this is queued; a record that
  // finds this much waiting is dropped. So the queue holds at most this plus
  // one record.
  size_t queued = size_t{1} << 20;
  // Bytes handed to the engine that the page has not yet said it read. The
  // engine buffers whatever it is given, so this bounds the web process too.
  size_t in_flight = size_t{4} << 20;
};

// The records waiting for one document, in send order, bounded. push() may be
// called from any thread and never waits on the reader; take() and friends run
// on the reading side.
class RecordQueue {
 public:
  enum class Pushed { Queued, Dropped, DroppedFirst, Closed };
  enum class State { Data, Wait, End };
  struct Taken {
    State state;
    size_t bytes = 0;
  };

  explicit RecordQueue(QueueLimits limits = {});

  // DroppedFirst starts a drop episode, which lasts until the queue has drained.
  Pushed push(RecordKind kind, uint64_t id, Bytes body);
  Pushed push(RecordKind kind, uint64_t id, std::string body);

  // Copies up to `max` bytes of the framed records into `out` as far as the
  // in-flight allowance lets. With nothing to give it notes a waiting reader:
  // the wake function then runs once, without the lock, when there is.
  Taken take(uint8_t* out, size_t max);
  // The page has read `total` bytes of the stream so far.
  void acknowledge(uint64_t total);
  // Ends the stream: queued records are freed now, a waiting reader is woken
  // to see the end, and later pushes are refused.
  void close();

  void set_wake(std::function<void()> wake);
  bool closed() const;
  size_t queued_bytes() const;
  uint64_t records_queued() const;  // ever, since the stream opened
  const QueueLimits& limits() const { return limits_; }

 private:
  struct Record {
    uint8_t header[kRecordHeaderSize];
    std::variant<Bytes, std::string> body;
    size_t size() const;
    const uint8_t* body_data() const;
  };

  template <class Body>
  Pushed push_body(RecordKind kind, uint64_t id, Body body);
  Taken take_locked(uint8_t* out, size_t max);
  bool can_take() const;  // with the lock held
  void wake_if_waiting(std::unique_lock<std::mutex>& lock);

  const QueueLimits limits_;
  mutable std::mutex mutex_;
  std::deque<Record> records_;
  // Bodies wholly taken, freed once take() has let go of the lock. Reading side only.
  std::vector<std::variant<Bytes, std::string>> spent_;
  // Small bodies wholly taken, freed by the next push; at most this many bytes.
  static constexpr size_t kReturnedMax = size_t{64} << 10;
  std::vector<std::variant<Bytes, std::string>> returned_;
  size_t returned_bytes_ = 0;
  size_t front_offset_ = 0;  // bytes of the front record already taken
  size_t queued_ = 0;        // bytes of the records not yet wholly taken
  uint64_t taken_ = 0;
  uint64_t records_queued_ = 0;
  uint64_t acknowledged_ = 0;
  bool waiting_ = false;
  bool dropping_ = false;
  bool closed_ = false;
  // Set while a drop episode finds the queue full, so a producer flooding a
  // page that does not read drops without taking the reader's lock.
  std::atomic<bool> full_{false};
  std::function<void()> wake_;
};

}  // namespace platform::ipc

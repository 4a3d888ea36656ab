#include "platform/ipc/record_queue.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace platform::ipc {
namespace {

void put_le(uint8_t* out, uint64_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The producer and the reader each hold the lock for well under a
// microsecond, many thousand times a second when a capture runs faster than
// real time: a few tries before sleeping save the futex sleep and wake-up
// that each meeting would otherwise cost both threads.
std::unique_lock<std::mutex> lock_briefly(std::mutex& mutex) {
  for (int i = 0; i < 100; ++i) {
    if (mutex.try_lock()) return std::unique_lock(mutex, std::adopt_lock);
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  return std::unique_lock(mutex);
}

size_t body_size(const std::variant<Bytes, std::string>& body) {
  return std::visit([](const auto& b) { return b.size(); }, body);
}

}  // namespace

size_t RecordQueue::Record::size() const { return kRecordHeaderSize + body_size(body); }

const uint8_t* RecordQueue::Record::body_data() const {
  return std::visit([](const auto& b) { return reinterpret_cast<const uint8_t*>(b.data()); }, body);
}

RecordQueue::RecordQueue(QueueLimits limits) : limits_(limits) {}

RecordQueue::Pushed RecordQueue::push(RecordKind kind, uint64_t id, Bytes body) {
  return push_body(kind, id, std::move(body));
}

RecordQueue::Pushed RecordQueue::push(RecordKind kind, uint64_t id, std::string body) {
  return push_body(kind, id, std::move(body));
}

template <class Body>
RecordQueue::Pushed RecordQueue::push_body(RecordKind kind, uint64_t id, Body body) {
  if (full_.load(std::memory_order_relaxed)) return Pushed::Dropped;
  // Small bodies the reader has taken are freed here, on a producing thread,
  // after the lock: memory made and freed on the same thread stays in that
  // thread's allocator cache instead of taking its arena's lock from another.
  // Both lists keep their room, so handing the bodies over allocates nothing.
  thread_local std::vector<std::variant<Bytes, std::string>> returned;
  struct FreeAfterUnlock {
    ~FreeAfterUnlock() { returned.clear(); }
  } free_after_unlock;
  std::unique_lock lock = lock_briefly(mutex_);
  for (auto& taken : returned_) returned.push_back(std::move(taken));
  returned_.clear();
  returned_bytes_ = 0;
  if (closed_) return Pushed::Closed;
  if (queued_ >= limits_.queued || body.size() > std::numeric_limits<uint32_t>::max()) {
    const bool first = !dropping_;
    dropping_ = true;
    if (queued_ >= limits_.queued) full_.store(true, std::memory_order_relaxed);
    return first ? Pushed::DroppedFirst : Pushed::Dropped;
  }
  Record& record = records_.emplace_back();
  std::memset(record.header, 0, sizeof record.header);
  put_le(record.header, body.size(), 4);
  record.header[4] = static_cast<uint8_t>(kind);
  put_le(record.header + 8, id, 8);
  record.body = std::move(body);
  queued_ += record.size();
  ++records_queued_;
  wake_if_waiting(lock);
  return Pushed::Queued;
}

bool RecordQueue::can_take() const { return !records_.empty() && taken_ - acknowledged_ < limits_.in_flight; }

void RecordQueue::wake_if_waiting(std::unique_lock<std::mutex>& lock) {
  if (!waiting_ || !(can_take() || closed_)) return;
  waiting_ = false;
  auto wake = wake_;
  lock.unlock();
  if (wake) wake();
}

RecordQueue::Taken RecordQueue::take(uint8_t* out, size_t max) {
  Taken taken = take_locked(out, max);
  // Freed without the lock: a producer waiting on it would otherwise wait on
  // the allocator too, as its records are freed here on the reading side.
  spent_.clear();
  return taken;
}

RecordQueue::Taken RecordQueue::take_locked(uint8_t* out, size_t max) {
  std::unique_lock lock = lock_briefly(mutex_);
  if (closed_) return {State::End};
  if (!can_take() || max == 0) {
    waiting_ = true;
    return {State::Wait};
  }
  size_t room = std::min<uint64_t>(max, limits_.in_flight - (taken_ - acknowledged_));
  size_t copied = 0;
  while (copied < room && !records_.empty()) {
    Record& front = records_.front();
    const size_t size = front.size();
    size_t n = std::min(room - copied, size - front_offset_);
    size_t at = front_offset_;
    size_t done = 0;
    if (at < kRecordHeaderSize) {
      size_t h = std::min(n, kRecordHeaderSize - at);
      std::memcpy(out + copied, front.header + at, h);
      done = h;
    }
    if (done < n)
      std::memcpy(out + copied + done, front.body_data() + (at + done - kRecordHeaderSize), n - done);
    copied += n;
    front_offset_ += n;
    if (front_offset_ == size) {
      queued_ -= size;
      const size_t body = size - kRecordHeaderSize;
      if (body <= kReturnedMax && returned_bytes_ + body <= kReturnedMax) {
        returned_bytes_ += body;
        returned_.push_back(std::move(front.body));
      } else {
        spent_.push_back(std::move(front.body));
      }
      records_.pop_front();
      front_offset_ = 0;
    }
  }
  taken_ += copied;
  if (queued_ < limits_.queued) full_.store(false, std::memory_order_relaxed);
  if (records_.empty()) dropping_ = false;  // the page caught up: a later drop is a new episode
  return {State::Data, copied};
}

void RecordQueue::acknowledge(uint64_t total) {
  std::unique_lock lock(mutex_);
  acknowledged_ = std::max(acknowledged_, std::min(total, taken_));
  wake_if_waiting(lock);
}

void RecordQueue::close() {
  std::unique_lock lock(mutex_);
  if (closed_) return;
  closed_ = true;
  full_.store(false, std::memory_order_relaxed);
  std::deque<Record> freed;
  freed.swap(records_);
  std::vector<std::variant<Bytes, std::string>> returned;
  returned.swap(returned_);
  returned_bytes_ = 0;
  queued_ = 0;
  front_offset_ = 0;
  wake_if_waiting(lock);
  if (lock.owns_lock()) lock.unlock();
}

void RecordQueue::set_wake(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

bool RecordQueue::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

uint64_t RecordQueue::records_queued() const {
  std::lock_guard lock(mutex_);
  return records_queued_;
}

size_t RecordQueue::queued_bytes() const {
  std::lock_guard lock(mutex_);
  return queued_;
}

}  // namespace platform::ipc

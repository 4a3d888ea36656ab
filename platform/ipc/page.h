#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::ipc {

using Bytes = std::vector<uint8_t>;

// One web view as the bridge sees it: somewhere to deliver channel messages
// and events. Implementations marshal to the main thread themselves, so every
// method may be called from any thread, and calls on a closed page do nothing.
class Page {
 public:
  virtual ~Page() = default;
  virtual uint64_t page_id() const = 0;
  virtual std::string window_label() const = 0;
  // JSON text of one channel message / one event record.
  virtual void deliver_channel_json(uint64_t channel_id, std::string json_text) = 0;
  virtual void deliver_channel_raw(uint64_t channel_id, Bytes bytes) = 0;
  virtual void deliver_event(uint64_t handler_id, std::string event_json_text) = 0;
};

}  // namespace platform::ipc

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::ipc {

using Bytes = std::vector<uint8_t>;

// One web view as the bridge sees a caller.
class Page {
 public:
  virtual ~Page() = default;
  virtual uint64_t page_id() const = 0;
  virtual std::string window_label() const = 0;
};

// The receiving end of one document in a web view: channel messages and
// events, in send order. Every method may be called from any thread and never
// waits on the page; once the document has gone, deliveries do nothing.
class Receiver : public Page {
 public:
  // JSON text of one channel message / one event record.
  virtual void deliver_channel_json(uint64_t channel_id, std::string json_text) = 0;
  virtual void deliver_channel_raw(uint64_t channel_id, Bytes bytes) = 0;
  virtual void deliver_event(uint64_t handler_id, std::string event_json_text) = 0;
};

}  // namespace platform::ipc

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace platform::ipc {

// How far the page has taken one reply body that it acknowledges as it reads:
// the engine buffers whatever it is handed ahead of the page, so the body
// hands it at most `ahead` bytes beyond the last acknowledgement.
class BodyPace {
 public:
  explicit BodyPace(uint64_t ahead) : ahead_(ahead) {}

  // How many more bytes may go to the engine, `handed` having gone so far.
  uint64_t allowance(uint64_t handed) const;
  // The page has taken `total` bytes; a smaller count than before changes
  // nothing. A larger one runs the wake function.
  void acknowledge(uint64_t total);
  void set_wake(std::function<void()> wake);

 private:
  const uint64_t ahead_;
  mutable std::mutex mutex_;
  uint64_t acknowledged_ = 0;
  std::function<void()> wake_;
};

// The paced bodies being read, each by an unguessable id, so an
// acknowledgement reaches only a body of the web view that sends it.
class PacedBodies {
 public:
  struct Opened {
    std::string id;
    std::shared_ptr<BodyPace> pace;
  };

  // The body lives as long as its pace: entries of bodies gone are dropped.
  Opened open(uint64_t page_id, uint64_t ahead);
  // False for an id not open in this web view.
  bool acknowledge(uint64_t page_id, std::string_view id, uint64_t total);

 private:
  struct Entry {
    uint64_t page_id;
    std::weak_ptr<BodyPace> pace;
  };

  std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> bodies_;
};

// The bytes a paced body hands beyond the page's last acknowledgement; the
// page acknowledges at least every quarter of it.
inline constexpr uint64_t kPacedBodyAhead = uint64_t{4} << 20;

// The response header naming a paced body: its id and its length.
inline constexpr const char* kPacedBodyHeader = "X-Ipc-Body";

}  // namespace platform::ipc

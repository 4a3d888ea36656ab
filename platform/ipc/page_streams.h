#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/ipc/page_stream.h"

namespace platform::ipc {

// The stream of the document each web view shows. A document opens its
// stream once, as its first request; the shell ends it when the next document
// replaces it or the web view goes.
class PageStreams {
 public:
  explicit PageStreams(QueueLimits limits = {}) : limits_(limits) {}

  // A new stream for the document of this web view; refused when the document
  // has opened one already.
  Result<std::shared_ptr<PageStream>> open(uint64_t page_id, const std::string& window_label);
  // The stream of the web view's current document with this token; null for
  // any other token, an ended document's included.
  std::shared_ptr<PageStream> find(uint64_t page_id, std::string_view token);
  // The web view's document went away (a new one committed, the view closed).
  void end(uint64_t page_id);

 private:
  struct Slot {
    std::shared_ptr<PageStream> stream;
    bool opened = false;
  };

  const QueueLimits limits_;
  std::mutex mutex_;
  std::map<uint64_t, Slot> slots_;  // by page id
};

}  // namespace platform::ipc

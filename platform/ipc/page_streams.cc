/*
 * Holds one slot per page id, lets it open a single stream, and hands that stream out again only
 * to a caller with its token. Ending a page removes the slot, after which the same id can open a
 * new stream.
 */
#include "platform/ipc/page_streams.h"

namespace platform::ipc {
namespace {

// Compares in time that does not depend on where the texts differ.
bool same_token(std::string_view expected, std::string_view given) {
  if (expected.empty() || given.size() != expected.size()) return false;
  unsigned char diff = 0;
  // Differing bits pile up in diff with no early exit, so only a full match leaves it zero.
  for (size_t i = 0; i < expected.size(); ++i) diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
  return diff == 0;
}

}  // namespace

Result<std::shared_ptr<PageStream>> PageStreams::open(uint64_t page_id, const std::string& window_label) {
  std::lock_guard lock(mutex_);
  Slot& slot = slots_[page_id];
  if (slot.opened) return make_error("this document has its stream already");
  slot.opened = true;
  slot.stream = std::make_shared<PageStream>(page_id, window_label, new_document_token(), limits_);
  return slot.stream;
}

std::shared_ptr<PageStream> PageStreams::find(uint64_t page_id, std::string_view token) {
  std::lock_guard lock(mutex_);
  auto it = slots_.find(page_id);
  if (it == slots_.end() || !it->second.stream || !same_token(it->second.stream->token(), token))
    return nullptr;
  return it->second.stream;
}

void PageStreams::end(uint64_t page_id) {
  std::shared_ptr<PageStream> ended;
  {
    std::lock_guard lock(mutex_);
    auto it = slots_.find(page_id);
    if (it == slots_.end()) return;
    // Taken out under the lock but closed after it is released, so closing does not hold up other
    // pages' calls.
    ended = std::move(it->second.stream);
    slots_.erase(it);
  }
  if (ended) ended->end();
}

}  // namespace platform::ipc

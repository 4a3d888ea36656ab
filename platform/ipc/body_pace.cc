#include "platform/ipc/body_pace.h"

#include "platform/ipc/page_stream.h"

namespace platform::ipc {

uint64_t BodyPace::allowance(uint64_t handed) const {
  std::lock_guard lock(mutex_);
  const uint64_t limit = acknowledged_ + ahead_;
  return handed < limit ? limit - handed : 0;
}

void BodyPace::acknowledge(uint64_t total) {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    if (total <= acknowledged_) return;
    acknowledged_ = total;
    wake = wake_;
  }
  if (wake) wake();
}

void BodyPace::set_wake(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

PacedBodies::Opened PacedBodies::open(uint64_t page_id, uint64_t ahead) {
  Opened opened{new_document_token(), std::make_shared<BodyPace>(ahead)};
  std::lock_guard lock(mutex_);
  std::erase_if(bodies_, [](const auto& entry) { return entry.second.pace.expired(); });
  bodies_[opened.id] = Entry{page_id, opened.pace};
  return opened;
}

bool PacedBodies::acknowledge(uint64_t page_id, std::string_view id, uint64_t total) {
  std::shared_ptr<BodyPace> pace;
  {
    std::lock_guard lock(mutex_);
    auto it = bodies_.find(id);
    if (it == bodies_.end() || it->second.page_id != page_id) return false;
    pace = it->second.pace.lock();
  }
  if (!pace) return false;
  pace->acknowledge(total);
  return true;
}

}  // namespace platform::ipc

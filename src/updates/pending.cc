#include "src/updates/pending.h"

#include <utility>

namespace dazo_desktop::updates {

void store_pending(Pending& pending, PendingUpdate update) {
  std::optional<PendingUpdate> dropped;
  {
    std::lock_guard lock(pending.mutex);
    dropped = std::exchange(pending.value, std::move(update));
  }
  // A replaced package may be large: free it after the lock is released.
}

std::optional<PendingUpdate> take_pending(Pending& pending) {
  std::lock_guard lock(pending.mutex);
  return std::exchange(pending.value, std::nullopt);
}

}  // namespace dazo_desktop::updates

#include "src/tray/inbox_count.h"

namespace dazo_desktop::tray {

std::optional<BadgeChange> exchange_inbox_count(std::atomic<int64_t>& stored, int64_t count) {
  const int64_t n = count > 0 ? count : 0;
  if (stored.exchange(n) == n) return std::nullopt;
  return BadgeChange{count >= 1 ? std::optional<int64_t>(n) : std::nullopt};
}

}  // namespace dazo_desktop::tray

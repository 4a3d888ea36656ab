#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace dazo_desktop::tray {

// What a new inbox count asks of the surfaces: the badge to show (none removes
// it). No change when the stored count stays the same.
struct BadgeChange {
  std::optional<int64_t> badge;
};

// Stores max(count, 0) in the inbox count by one atomic exchange, so of two
// callers with the same count only one sees a change.
std::optional<BadgeChange> exchange_inbox_count(std::atomic<int64_t>& stored, int64_t count);

}  // namespace dazo_desktop::tray

#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/app/app.h"
#include "platform/services/updater/updater.h"

namespace dazo_desktop::updates {

// A downloaded update whose signature verified, waiting to be installed.
struct PendingUpdate {
  platform::services::updater::Update update;
  std::vector<std::uint8_t> bytes;
};

// The update waiting for the user, if any; kept in memory only, so nothing
// pending survives the process.
struct Pending {
  std::mutex mutex;
  std::optional<PendingUpdate> value;
  // Told when an update starts waiting (the tray offers the restart then).
  // Set before the state is shared and never changed, so read without the lock.
  std::function<void(platform::app::App&)> on_ready;
};

// Puts `update` in place of whatever waits (the last store wins).
void store_pending(Pending& pending, PendingUpdate update);
// Takes the waiting update out, leaving nothing behind.
std::optional<PendingUpdate> take_pending(Pending& pending);

}  // namespace dazo_desktop::updates

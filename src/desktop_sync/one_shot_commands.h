#pragma once

#include <string>

#include "platform/base/result.h"
#include "src/desktop_sync/sidecar_exchange.h"

namespace dazo_desktop::desktop_sync {

// The one-shot page commands: each starts a new sidecar with its request,
// without waiting on it; finishing the exchange gives the reply's data or the
// error text.
platform::Result<StartedExchange> desktop_sync_ping();
platform::Result<StartedExchange> desktop_sync_detect();
platform::Result<StartedExchange> desktop_sync_doctor(const std::string& root);
platform::Result<StartedExchange> desktop_sync_clone(const std::string& dir, const std::string& brain);

}  // namespace dazo_desktop::desktop_sync

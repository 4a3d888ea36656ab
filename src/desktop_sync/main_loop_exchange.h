#pragma once

#include <functional>
#include <nlohmann/json.hpp>

#include "platform/base/result.h"
#include "src/desktop_sync/sidecar_exchange.h"

namespace dazo_desktop::desktop_sync {

using ExchangeDone = std::function<void(platform::Result<nlohmann::json>)>;

// Finishes a started exchange from the main loop without ever blocking it:
// one source waits for whatever the exchange needs next, and `done` gets the
// result on the main thread once the sidecar has ended. Main thread only.
// Where the sidecar's end cannot be waited for with its pipes, a thread of its
// own waits instead and `done` still runs on the main thread.
void finish_on_main_loop(StartedExchange exchange, ExchangeDone done);

}  // namespace dazo_desktop::desktop_sync

#pragma once

#include <functional>
#include <nlohmann/json.hpp>

#include "platform/base/unique_fd.h"

namespace dazo_desktop::desktop_sync {

// Receives each value a watch sidecar writes, on the watch's reader thread.
using EventSink = std::function<void(const nlohmann::json&)>;

// The reader thread's body: every output line that holds one JSON value goes
// to the sink, in order, until the output ends, fails or stops being UTF-8.
// Errors of the sink are ignored; the output is closed at the end. What the
// sidecar writes to `errors` (its standard error, non-blocking, may be empty)
// is read away meanwhile, and after the end for as long as it writes there.
void sync_event_pump(EventSink sink, platform::UniqueFd output, platform::UniqueFd errors = {}) noexcept;

}  // namespace dazo_desktop::desktop_sync

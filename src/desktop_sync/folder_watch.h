#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/base/result.h"
#include "platform/base/unique_fd.h"
#include "src/desktop_sync/sidecar_process.h"
#include "src/desktop_sync/sidecar_program.h"
#include "src/desktop_sync/sync_event_pump.h"

namespace dazo_desktop::desktop_sync {

// The running watch sidecar. Its output belongs to the reader thread.
struct SyncWatch {
  SidecarProcess process;
  platform::UniqueFd input;  // only ever used for the stop line
};

// At most one folder watch per process, behind one lock.
struct DesktopSyncState {
  std::mutex mutex;
  std::optional<SyncWatch> watch;
};

// Replaces any running watch with a new sidecar watching the root. Replies
// {"started":true,"watching":ROOT} once the watch line is written and the
// reader thread, which hands each output value to the sink, runs.
platform::Result<nlohmann::json> desktop_sync_start_watch(DesktopSyncState& state, const std::string& root,
                                                          EventSink sink);
// The same with the sidecar at a given place.
platform::Result<nlohmann::json> desktop_sync_start_watch(DesktopSyncState& state,
                                                          const SidecarProgram& program,
                                                          const std::string& root, EventSink sink);

// Stops the running watch, if any. Replies {"watching":false}.
nlohmann::json desktop_sync_stop_watch(DesktopSyncState& state);

// {"watching":true} while a watch is held (whether or not its sidecar still
// runs), else {"watching":false}.
nlohmann::json desktop_sync_status(DesktopSyncState& state);

}  // namespace dazo_desktop::desktop_sync

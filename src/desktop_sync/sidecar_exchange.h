#pragma once

#include <nlohmann/json.hpp>

#include "platform/base/result.h"
#include "src/desktop_sync/sidecar_program.h"

namespace dazo_desktop::desktop_sync {

// Sends one request to a new sidecar and returns its reply's data, or the
// error text. Blocks until the sidecar has answered and ended, or ended
// without answering (a child it leaves holding its output is not waited
// for); output that cannot be read ends the sidecar at once. Every path
// reaps the child.
platform::Result<nlohmann::json> run_sync_sidecar(const nlohmann::json& request);

// The same with the sidecar at a given place.
platform::Result<nlohmann::json> run_sync_sidecar(const SidecarProgram& program,
                                                  const nlohmann::json& request);

}  // namespace dazo_desktop::desktop_sync

#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/base/result.h"

namespace dazo_desktop::desktop_sync {

// The one-shot page commands: each sends its request to a new sidecar and
// answers with the reply's data, or fails with the error text.
platform::Result<nlohmann::json> desktop_sync_ping();
platform::Result<nlohmann::json> desktop_sync_detect();
platform::Result<nlohmann::json> desktop_sync_doctor(const std::string& root);
platform::Result<nlohmann::json> desktop_sync_clone(const std::string& dir, const std::string& brain);

}  // namespace dazo_desktop::desktop_sync

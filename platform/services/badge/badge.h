#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/result.h"

namespace platform::services::badge {

// Shows a count on the application's launcher entry (the Unity LauncherEntry
// of the desktop file desktop_id, e.g. "org.example.app.desktop"), or removes
// it with none. libunity is opened at run time; without it this fails and the
// caller may ignore that. Any thread; the work runs on the main thread.
Status set_count(const std::string& desktop_id, std::optional<int64_t> count);

}  // namespace platform::services::badge

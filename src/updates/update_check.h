#pragma once

#include <optional>

#include "platform/app/app.h"
#include "platform/base/result.h"
#include "platform/services/updater/updater.h"
#include "src/updates/pending.h"

namespace dazo_desktop::updates {

// An updater for this application: the updater plugin's settings (a fatal
// state lookup when the plugin is not registered) and the configured version.
platform::Result<platform::services::updater::Updater> make_app_updater(platform::app::App& app);

// The feed check and the download of one attempt, with their diagnostic
// lines: the verified package, or nothing when none is offered or it failed.
std::optional<PendingUpdate> fetch_verified_update(const platform::services::updater::Updater& updater);

// One update attempt: does nothing while an update waits; otherwise checks,
// downloads and verifies, stores the package as the pending update and
// tells whoever listens (the tray). Every outcome is handled inside.
void run_update_check(platform::app::App& app);

// One attempt in the background, not waited for.
void update_check_task(platform::app::App& app);

}  // namespace dazo_desktop::updates

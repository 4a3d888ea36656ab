#include "src/updates/update_check.h"

#include <utility>

#include "platform/base/log.h"
#include "src/updates/diagnostics.h"
#include "src/updates/update_action.h"
#include "src/updates/updater_plugin.h"

namespace dazo_desktop::updates {

platform::Result<platform::services::updater::Updater> make_app_updater(platform::app::App& app) {
  const auto& settings = app.state<UpdaterSettings>();
  const auto& context = app.context();
  platform::services::updater::UpdaterConfig config;
  config.endpoints = settings.endpoints;
  config.pubkey = settings.pubkey;
  config.current_version = context.version;
  config.user_agent = context.package.package_name + "/" + context.version;
  return platform::services::updater::Updater::create(std::move(config));
}

std::optional<PendingUpdate> fetch_verified_update(const platform::services::updater::Updater& updater) {
  auto offered = updater.check();
  if (!offered) {
    platform::log_line(kUpdateLogTag, check_failed_text(offered.message()));
    return std::nullopt;
  }
  if (!*offered) return std::nullopt;
  platform::services::updater::Update update = std::move(**offered);
  platform::log_line(kUpdateLogTag, found_text(update.version, update.current_version));

  auto bytes = updater.download(update);
  if (!bytes) {
    platform::log_line(kUpdateLogTag, refused_text(update.version, bytes.message()));
    return std::nullopt;
  }
  platform::log_line(kUpdateLogTag, verified_text(update.version));
  return PendingUpdate{std::move(update), std::move(bytes).value()};
}

void run_update_check(platform::app::App& app) {
  if (has_pending_update(app)) return;
  auto updater = make_app_updater(app);
  // No endpoint, or no path of our own to replace: nothing to do, and nothing to say.
  if (!updater) return;
  auto verified = fetch_verified_update(*updater);
  if (!verified) return;
  auto& pending = app.state<Pending>();
  store_pending(pending, std::move(*verified));
  if (pending.on_ready) pending.on_ready(app);
}

void update_check_task(platform::app::App& app) {
  // Blocking transfers: kept off the workers the device commands share.
  app.runtime().spawn_blocking([&app] { run_update_check(app); });
}

}  // namespace dazo_desktop::updates

#include "src/main/shell_main.h"

#include <optional>

#include "device/plugin/device_plugin.h"
#include "platform/base/fatal.h"
#include "platform/runtime/threads.h"
#include "platform/services/opener/opener_plugin.h"
#include "platform/services/window_state/window_state.h"
#include "src/bridge/dispatcher.h"
#include "src/bridge/page_menu.h"
#include "src/config/generated_context.h"
#include "src/desktop_sync/desktop_sync.h"
#include "src/desktop_sync/folder_dialog_plugin.h"
#include "src/links/incoming_services.h"
#include "src/menu/menu_events.h"
#include "src/tray/tray_setup.h"
#include "src/updates/updates_setup.h"

namespace dazo_desktop {
namespace {

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

platform::app::Context build_context_on_thread() {
  std::optional<platform::app::Context> context;
  auto started = platform::runtime::run_with_stack(kContextStackBytes, [&context] {
    platform::runtime::set_current_thread_name("context");
    context = config::generated_context();
  });
  if (!started) platform::fatal("unable to create thread with 8MiB stack: " + started.message());
  return std::move(*context);
}

}  // namespace

void shell_main() {
  channel::ChannelConfig channel_config = channel::current_channel_config();

  platform::app::Builder builder;
  builder.plugin(links::single_instance_plugin());
  builder.plugin(links::deep_link_plugin());
  builder.plugin(std::make_unique<platform::services::opener::OpenerPlugin>());
  builder.plugin(desktop_sync::dialog_plugin());
  builder.plugin(tray::notification_plugin());
  builder.plugin(dazo_device::make_device_plugin());
  builder.plugin(std::make_unique<platform::services::window_state::WindowStatePlugin>());
  builder.plugin(links::global_shortcut_plugin());
  builder.plugin(updates::updater_plugin());

  builder.manage(std::make_shared<desktop_sync::DesktopSyncState>());
  builder.manage(std::make_shared<bridge::MenuSpec>());
  builder.setup([channel_config](platform::app::App& app) { return setup_app(app, channel_config); });
  builder.on_menu_event(menu::handle_menu_event);
  platform::app::Context context = build_context_on_thread();
#if DAZO_TEST_HOOKS_ENABLED
  context.transport_probes = true;
#endif
  builder.invoke_handler(bridge::app_invoke_handler);

  auto app = builder.build(std::move(context));
  if (!app) platform::fatal("DAZO desktop failed to start: " + app.message());
  (*app)->run();
}

}  // namespace dazo_desktop

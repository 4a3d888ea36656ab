#include "src/main/shell_main.h"

#include <optional>

#include "platform/base/fatal.h"
#include "platform/runtime/threads.h"
#include "platform/services/opener/opener_plugin.h"
#include "platform/services/window_state/window_state.h"
#include "src/bridge/dispatcher.h"
#include "src/bridge/menu_spec.h"
#include "src/config/generated_context.h"

namespace dazo_desktop {
namespace {

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

platform::app::Context build_context_on_thread() {
  std::optional<platform::app::Context> context;
  auto started = platform::runtime::run_with_stack(kContextStackBytes, [&context] {
    platform::runtime::set_current_thread_name("context");
    context = config::generated_context();
  });
  if (!started.ok) platform::fatal("unable to create thread with 8MiB stack: " + started.error);
  return std::move(*context);
}

}  // namespace

void shell_main() {
  channel::ChannelConfig channel_config = channel::current_channel_config();

  platform::app::Builder builder;
  builder.plugin(std::make_unique<platform::services::opener::OpenerPlugin>());
  builder.plugin(std::make_unique<platform::services::window_state::WindowStatePlugin>());

  builder.manage(std::make_shared<bridge::MenuSpec>());
  builder.setup([channel_config](platform::app::App& app) { return setup_app(app, channel_config); });
  platform::app::Context context = build_context_on_thread();
  builder.invoke_handler(bridge::app_invoke_handler);

  auto app = builder.build(std::move(context));
  if (!app) platform::fatal("DAZO desktop failed to start: " + app.message());
  (*app)->run();
}

}  // namespace dazo_desktop

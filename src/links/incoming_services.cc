#include "src/links/incoming_services.h"

#include "platform/base/text.h"
#include "platform/runtime/process.h"
#include "platform/services/deep_link/deep_link_plugin.h"
#include "platform/services/global_shortcut/global_shortcut_plugin.h"
#include "platform/services/single_instance/single_instance_plugin.h"
#include "src/links/argument_rule.h"
#include "src/links/incoming.h"
#include "src/links/launch_arguments.h"
#include "src/links/link_router.h"

namespace dazo_desktop::links {

namespace {

namespace services = platform::services;

// The process's working directory as text; absent when it cannot be found or
// is not UTF-8.
std::optional<std::string> working_directory() {
  auto dir = platform::runtime::working_directory();
  if (dir && !platform::is_valid_utf8(*dir)) return std::nullopt;
  return dir;
}

}  // namespace

std::unique_ptr<platform::app::Plugin> single_instance_plugin() {
  return std::make_unique<services::single_instance::SingleInstancePlugin>(
      [](platform::app::App& app, std::vector<std::string> args, std::string cwd) {
        on_second_instance(app, args, cwd);
      },
      resolve_launch_arguments);
}

std::unique_ptr<platform::app::Plugin> deep_link_plugin() {
  return std::make_unique<services::deep_link::DeepLinkPlugin>();
}

std::unique_ptr<platform::app::Plugin> global_shortcut_plugin() {
  return std::make_unique<services::global_shortcut::GlobalShortcutPlugin>(
      [own = global_chord()](platform::app::App& app, const services::global_shortcut::Shortcut& reported,
                             services::global_shortcut::ShortcutState state) {
        handle_global_shortcut(own, app, reported, state);
      });
}

void register_incoming(platform::app::App& app) {
  if (auto* shortcuts = app.plugin<services::global_shortcut::GlobalShortcutPlugin>())
    (void)shortcuts->register_shortcut(global_chord());

  auto* deep_links = app.plugin<services::deep_link::DeepLinkPlugin>();
  // File work only (the handler entry and the desktop's defaults, written
  // out): off the main thread, which serves the first page meanwhile.
  if (deep_links) app.runtime().spawn_blocking([&app, deep_links] { (void)deep_links->register_all(app); });
  app.listen(services::deep_link::kNewUrlEvent,
             [&app](const nlohmann::json& payload) { on_deep_link_urls(app, payload); });
  if (deep_links)
    for (const auto& link : deep_links->current()) open_link(app, link);

  const auto files = startup_file_urls(platform::runtime::process_arguments(), working_directory());
  for (const auto& url : files) open_link(app, url);
}

}  // namespace dazo_desktop::links

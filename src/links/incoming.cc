#include "src/links/incoming.h"

#include "platform/base/text.h"
#include "platform/services/deep_link/deep_link_plugin.h"
#include "platform/url/url.h"
#include "src/links/argument_rule.h"
#include "src/links/deep_link_urls.h"
#include "src/links/link_router.h"
#include "src/window/window_builder.h"

namespace dazo_desktop::links {

namespace gs = platform::services::global_shortcut;

gs::Shortcut global_chord() { return gs::Shortcut(gs::kAlt | gs::kShift, "Space"); }

void on_second_instance(platform::app::App& app, const std::vector<std::string>& args,
                        const std::string& cwd) {
  if (auto* deep_links = app.plugin<platform::services::deep_link::DeepLinkPlugin>())
    deep_links->handle_cli_arguments(app, args);
  // A directory that is not UTF-8 text is no usable one: relative names are skipped.
  const std::optional<std::string> dir = platform::is_valid_utf8(cwd) ? cwd : std::string();
  std::vector<std::string> files;
  for (std::size_t i = 1; i < args.size(); ++i)
    if (auto url = file_link_for_argument(args[i], dir)) files.push_back(std::move(*url));
  for (const auto& url : files) open_link(app, url);
  window::focus_main_window(app);
}

void on_deep_link_urls(platform::app::App& app, const nlohmann::json& payload) {
  auto urls = deep_link_urls(payload);
  if (!urls) return;
  for (const auto& url : *urls) open_link(app, url);
}

void handle_global_shortcut(const gs::Shortcut& own, platform::app::App& app, const gs::Shortcut& reported,
                            gs::ShortcutState state) {
  if (!(reported == own) || state != gs::ShortcutState::Pressed) return;
  window::focus_main_window(app);
  emit_to_main_window(app, chord_command({"/"}));
}

}  // namespace dazo_desktop::links

#include "src/updates/updater_plugin.h"

#include <memory>

namespace dazo_desktop::updates {

platform::Result<UpdaterSettings> parse_updater_settings(const nlohmann::json& settings) {
  UpdaterSettings out;
  if (settings.is_null()) return out;
  if (!settings.is_object()) return platform::make_error("the updater settings are not an object");
  if (auto it = settings.find("endpoints"); it != settings.end()) {
    if (!it->is_array()) return platform::make_error("the updater's \"endpoints\" is not a list");
    for (const auto& endpoint : *it) {
      if (!endpoint.is_string()) return platform::make_error("an updater endpoint is not a text");
      out.endpoints.push_back(endpoint.get<std::string>());
    }
  }
  if (auto it = settings.find("pubkey"); it != settings.end()) {
    if (!it->is_string()) return platform::make_error("the updater's \"pubkey\" is not a text");
    out.pubkey = it->get<std::string>();
  }
  return out;
}

platform::Status UpdaterPlugin::setup(platform::app::App& app) {
  const auto& all = app.context().plugin_settings;
  auto settings =
      parse_updater_settings(all.is_object() ? all.value(name(), nlohmann::json()) : nlohmann::json());
  if (!settings) return settings.error();
  app.manage_shared(std::make_shared<UpdaterSettings>(std::move(settings).value()));
  return {};
}

}  // namespace dazo_desktop::updates

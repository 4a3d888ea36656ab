#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/base/result.h"

namespace dazo_desktop::updates {

// The updater's settings from the compiled-in configuration: the feed
// addresses and the Base64 minisign public key.
struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;
};

// Reads {"endpoints": [...], "pubkey": "..."}; both keys may be missing (no
// endpoint then: every attempt ends silently), a wrong type is an error.
platform::Result<UpdaterSettings> parse_updater_settings(const nlohmann::json& settings);

// The plugin "updater": at set-up it registers its settings as managed state,
// so an update attempt in a program without it ends in the fatal state lookup.
class UpdaterPlugin : public platform::app::Plugin {
 public:
  std::string name() const override { return "updater"; }
  platform::Status setup(platform::app::App& app) override;
};

}  // namespace dazo_desktop::updates

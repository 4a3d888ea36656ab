#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/plugin.h"

namespace platform::services::deep_link {

// Announced with a JSON array of link texts whenever a link of a configured
// scheme arrives after start. Only this service raises it: a page's event of
// the same name never reaches native listeners.
inline constexpr const char* kNewUrlEvent = "deep-link://new-url";

// Links of the URL schemes named in the plugin's settings. The launch link is
// the program's own single argument when it is such a link; later ones come
// from another launch's argument list.
class DeepLinkPlugin : public app::Plugin {
 public:
  std::string name() const override { return "deep-link"; }
  Status setup(app::App& app) override;
  bool invoke(app::App& app, ipc::Invoke& call) override;

  // Makes this program the desktop's handler of every configured scheme, the
  // freedesktop way: a desktop entry under the user's data directory and the
  // default association. Stops at the first scheme that fails.
  Status register_all(app::App& app);

  // The current links as serialized URLs; empty when there are none.
  std::vector<std::string> current() const;

  // Another launch's argument list, program path first: a single link of a
  // configured scheme becomes the current link and is announced.
  void handle_cli_arguments(app::App& app, const std::vector<std::string>& args);

 private:
  std::vector<std::string> schemes_;
  mutable std::mutex mutex_;
  std::vector<std::string> current_;
};

}  // namespace platform::services::deep_link

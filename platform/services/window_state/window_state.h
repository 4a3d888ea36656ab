#pragma once

#include <filesystem>
#include <mutex>
#include <string>

#include "platform/app/plugin.h"
#include "platform/services/window_state/window_state_file.h"

namespace platform::services::window_state {

// Remembers size, position, maximized, decorations and fullscreen of every
// window by label: taken whenever a window reports a change (and when the user
// closes it), written at exit, applied when a window of that label opens as
// far as it fits the screen.
class WindowStatePlugin : public app::Plugin {
 public:
  explicit WindowStatePlugin(std::string file_name = ".window-state.json")
      : file_name_(std::move(file_name)) {}
  std::string name() const override { return "window-state"; }
  Status setup(app::App& app) override;

 private:
  void remember(webview::Window& window);  // main thread
  void apply(webview::Window& window);     // main thread
  void save(app::App& app);

  std::string file_name_;
  std::filesystem::path file_;
  std::mutex mutex_;
  GeometryByLabel known_;
};

}  // namespace platform::services::window_state

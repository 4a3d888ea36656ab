#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/url/url.h"

namespace platform::webview {

enum class Theme { Light, Dark };

struct Rgba {
  uint8_t r = 255, g = 255, b = 255, a = 255;
};

enum class NewWindowAnswer { Allow, Deny };

struct Icon {
  int width = 0;
  int height = 0;
  const uint8_t* rgba = nullptr;  // width * height * 4 bytes, not owned
};

// Everything a window and its web view are built from.
struct WindowConfig {
  std::string label;
  std::string url;
  std::string title;
  int width = 800;
  int height = 600;
  std::optional<int> min_width;
  std::optional<int> min_height;
  bool visible = true;
  Theme theme = Theme::Light;
  Rgba background;
  std::string user_agent;
  std::vector<std::string> main_frame_scripts;  // run at document start, main frame only
  bool drag_drop_handling = false;
  // Asked for each navigation; false cancels it.
  std::function<bool(const url::Url&)> on_navigation;
  // Asked when a page wants a new window; the framework never opens one itself.
  std::function<NewWindowAnswer(const url::Url&)> on_new_window;
};

enum class PageLoadEvent { Started, Finished };

}  // namespace platform::webview

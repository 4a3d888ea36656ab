#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/url/url.h"
#include "platform/webview/top_frame_rules.h"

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
  // Another frame's wish counts only when a user's gesture in it asked.
  std::function<NewWindowAnswer(const url::Url&)> on_new_window;
  // When set, a top-frame web load outside these scopes never sends its
  // request: it is stopped at once and on_navigation is asked about it.
  std::optional<std::vector<AddressScope>> top_frame_scopes;
  // Asked with the origin of a server that wants a user name and password;
  // false refuses it without a prompt. Unset: every origin may prompt.
  std::function<bool(const url::Url&)> on_authenticate;
  // Downloads are never written. A download the page's own document asked for
  // is given here; one that another frame started is dropped.
  std::function<void(const url::Url&)> on_download;
};

enum class PageLoadEvent { Started, Finished };

}  // namespace platform::webview

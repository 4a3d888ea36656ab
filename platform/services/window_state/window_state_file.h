#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace platform::services::window_state {

// What is kept of one window. Visibility is never part of it.
struct WindowGeometry {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  bool maximized = false;
  bool decorated = true;
  bool fullscreen = false;
};

using GeometryByLabel = std::map<std::string, WindowGeometry>;

// Reads the file; anything unreadable gives no entries.
GeometryByLabel read_window_state(const std::filesystem::path& file);
// Writes the file whole through a temporary file beside it.
bool write_window_state(const std::filesystem::path& file, const GeometryByLabel& state);

}  // namespace platform::services::window_state

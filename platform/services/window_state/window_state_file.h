#pragma once

#include <cstddef>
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

// A larger file is not read: a few lines per window.
inline constexpr std::size_t kMaxWindowStateFileSize = std::size_t{16} << 20;

// Reads the file; anything unreadable gives no entries, and so does anything
// but a regular file (a link to one is followed) or a file past the bound.
GeometryByLabel read_window_state(const std::filesystem::path& file);
// Writes the file whole through a new temporary file beside it (its name with
// ".tmp" appended), flushed before the rename.
bool write_window_state(const std::filesystem::path& file, const GeometryByLabel& state);

}  // namespace platform::services::window_state

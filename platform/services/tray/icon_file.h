#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace platform::services::tray {

// An RGBA image, 4 bytes a pixel, rows without padding.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

// Writes the image as "<name>.png" into dir (made 0700 when missing). The
// indicator protocol names icons by file in a theme path, never by pixels.
Status write_icon_png(const Image& image, const std::filesystem::path& dir, const std::string& name);

// A name made of letters, digits, '.', '_' and '-' only, fit for a file name
// and an icon name.
std::string icon_name_for(const std::string& text);

}  // namespace platform::services::tray

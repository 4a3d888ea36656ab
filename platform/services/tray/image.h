#pragma once

#include <cstdint>
#include <vector>

namespace platform::services::tray {

// An RGBA image, 4 bytes a pixel, rows without padding.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  bool valid() const {
    return width > 0 && height > 0 &&
           rgba.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  }
};

}  // namespace platform::services::tray

#pragma once

#include <glib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/services/tray/image.h"

namespace platform::services::tray {

// The image's pixels as ARGB32 in network byte order (A, R, G, B a pixel),
// the form of a StatusNotifierItem pixmap. Empty for an image without pixels.
std::vector<uint8_t> argb32_pixels(const Image& image);

// The item's "a(iiay)" pixmap list: the image, or none when it has no pixels.
// A floating reference.
GVariant* icon_pixmaps_value(const Image& image);

// The item's "(sa(iiay)ss)" tooltip: no icon of its own (hosts show the
// item's), the title, no description. A floating reference.
GVariant* tooltip_value(const std::string& title);

}  // namespace platform::services::tray

#pragma once

#include <filesystem>
#include <string>

#include "platform/base/result.h"
#include "platform/services/tray/image.h"

namespace platform::services::tray {

// Writes the image as "<name>.png" into dir (made 0700 when missing), for
// hosts that look an item's icon up by name in its theme path.
Status write_icon_png(const Image& image, const std::filesystem::path& dir, const std::string& name);

// A name made of letters, digits, '.', '_' and '-' only, fit for a file name
// and an icon name.
std::string icon_name_for(const std::string& text);

}  // namespace platform::services::tray

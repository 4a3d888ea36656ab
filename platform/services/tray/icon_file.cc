#include "platform/services/tray/icon_file.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>

#include "platform/glib/gobject_ptr.h"

namespace platform::services::tray {

Status write_icon_png(const Image& image, const std::filesystem::path& dir, const std::string& name) {
  if (!image.valid()) return make_error("tray icon: the image has no pixels or the wrong size");
  if (g_mkdir_with_parents(dir.c_str(), 0700) != 0)
    return make_error("tray icon: cannot make " + dir.string());

  auto pixbuf = GRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(image.rgba.data(), GDK_COLORSPACE_RGB, TRUE,
                                                                8, image.width, image.height, image.width * 4,
                                                                nullptr, nullptr));
  if (!pixbuf) return make_error("tray icon: cannot make the image");
  // Written beside and renamed, so a host never reads half a file.
  const auto target = dir / (name + ".png");
  const auto temp = dir / (name + ".png.tmp");
  GErrorPtr error;
  if (!gdk_pixbuf_save(pixbuf.get(), temp.c_str(), "png", error.out(), nullptr)) {
    g_unlink(temp.c_str());
    return make_error("tray icon: " + error.message());
  }
  if (g_rename(temp.c_str(), target.c_str()) != 0) {
    g_unlink(temp.c_str());
    return make_error("tray icon: cannot write " + target.string());
  }
  return {};
}

std::string icon_name_for(const std::string& text) {
  std::string name;
  for (unsigned char c : text) {
    bool plain = g_ascii_isalnum(c) || c == '.' || c == '_' || c == '-';
    name += plain ? static_cast<char>(c) : '_';
  }
  return name.empty() ? "tray" : name;
}

}  // namespace platform::services::tray

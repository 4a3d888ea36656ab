#include "platform/services/tray/item_values.h"

#include "platform/base/text.h"

namespace platform::services::tray {

std::vector<uint8_t> argb32_pixels(const Image& image) {
  if (!image.valid()) return {};
  std::vector<uint8_t> argb(image.rgba.size());
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    argb[i] = image.rgba[i + 3];
    argb[i + 1] = image.rgba[i];
    argb[i + 2] = image.rgba[i + 1];
    argb[i + 3] = image.rgba[i + 2];
  }
  return argb;
}

GVariant* icon_pixmaps_value(const Image& image) {
  GVariantBuilder pixmaps;
  g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
  if (const std::vector<uint8_t> argb = argb32_pixels(image); !argb.empty()) {
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(&pixmaps, "(ii@ay)", image.width, image.height, bytes);
  }
  return g_variant_builder_end(&pixmaps);
}

GVariant* tooltip_value(const std::string& title) {
  // A D-Bus string must be UTF-8; a stray byte would abort the whole value.
  const std::string text = lossy_utf8(title);
  return g_variant_new("(s@a(iiay)ss)", "", g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                       text.c_str(), "");
}

}  // namespace platform::services::tray

#pragma once

#include <glib.h>

#include <memory>

namespace platform::services::tray {

struct VariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
// A GVariant reference of ours: one given to us ("transfer full") or a
// floating one sunk.
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

}  // namespace platform::services::tray

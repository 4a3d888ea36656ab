#pragma once

#include <string>

typedef struct _GtkMenu GtkMenu;
typedef struct _GtkWidget GtkWidget;

namespace platform::services::tray {

// The few entry points of libayatana-appindicator3 (or the older
// libappindicator3 with the same interface) that the tray uses. The library is
// opened at run time so that a desktop without it still runs the program.
struct IndicatorLibrary {
  using Indicator = void;  // AppIndicator*, a GObject

  Indicator* (*new_with_path)(const char* id, const char* icon_name, int category,
                              const char* icon_theme_path);
  void (*set_status)(Indicator*, int status);
  void (*set_menu)(Indicator*, GtkMenu* menu);
  void (*set_title)(Indicator*, const char* title);
  void (*set_secondary_activate_target)(Indicator*, GtkWidget* menu_item);

  std::string soname;  // which library was opened

  static constexpr int kCategoryApplicationStatus = 0;
  static constexpr int kStatusActive = 1;
};

// The library, opened once; nullptr when neither name can be opened or an
// entry point is missing. The reason is in *why then.
const IndicatorLibrary* indicator_library(std::string* why = nullptr);

}  // namespace platform::services::tray

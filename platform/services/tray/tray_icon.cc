#include "platform/services/tray/tray_icon.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <exception>
#include <map>
#include <mutex>

#include "platform/runtime/main_thread.h"
#include "platform/services/tray/indicator_library.h"

namespace platform::services::tray {
namespace {

struct TrayRegistry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<TrayIcon>> icons;
};

struct ItemChoice {
  app::App* app;
  std::string id;
};

void on_item_activate(GtkMenuItem*, gpointer data) noexcept {
  auto* choice = static_cast<ItemChoice*>(data);
  try {
    choice->app->dispatch_menu_event(app::MenuEvent{choice->id});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[tray] menu event %s failed: %s\n", choice->id.c_str(), e.what());
  } catch (...) {
    std::fprintf(stderr, "[tray] menu event %s failed\n", choice->id.c_str());
  }
}

void free_item_choice(gpointer data, GClosure*) noexcept { delete static_cast<ItemChoice*>(data); }

void log_line(const std::string& line) { std::fprintf(stderr, "[tray] %s\n", line.c_str()); }

TrayRegistry& registry(app::App& app) {
  if (auto* found = app.try_state<TrayRegistry>()) return *found;
  app.manage_shared(std::make_shared<TrayRegistry>());
  return app.state<TrayRegistry>();
}

}  // namespace

TrayIcon::~TrayIcon() {
  // Icons live in the registry until the process ends; this runs only for an
  // icon whose build was abandoned, on the main thread.
  if (indicator_) g_object_unref(indicator_);
  if (menu_) gtk_widget_destroy(menu_.get());
}

void TrayIcon::apply_menu(const Menu& menu) {
  GRef<GtkWidget> shell = GRef<GtkWidget>::retain(gtk_menu_new());
  GtkWidget* secondary = nullptr;
  for (const MenuEntry& entry : menu.entries) {
    GtkWidget* item;
    if (entry.kind == MenuEntry::Kind::Separator) {
      item = gtk_separator_menu_item_new();
    } else {
      item = gtk_menu_item_new_with_label(entry.text.c_str());
      g_signal_connect_data(item, "activate", G_CALLBACK(on_item_activate), new ItemChoice{&app_, entry.id},
                            free_item_choice, GConnectFlags(0));
      if (secondary_item_ && *secondary_item_ == entry.id && !secondary) secondary = item;
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(shell.get()), item);
    gtk_widget_show(item);
  }
  if (indicator_) {
    // The indicator checks its activation target against each new menu and
    // trips over one from the old menu, so the target goes first.
    library_->set_secondary_activate_target(indicator_, nullptr);
    library_->set_menu(indicator_, GTK_MENU(shell.get()));
    if (secondary) library_->set_secondary_activate_target(indicator_, secondary);
  }
  if (GtkWidget* old = menu_.release()) {
    // Destroyed from the loop, not here: this may run inside one of its items'
    // activation, with the exporter still holding on to the item.
    runtime::post_to_main([old] {
      gtk_widget_destroy(old);
      g_object_unref(old);
    });
  }
  menu_ = std::move(shell);
}

Status TrayIcon::set_menu(Menu menu) {
  return runtime::run_on_main([this, &menu]() -> Status {
    apply_menu(menu);
    return {};
  });
}

Status TrayIcon::set_tooltip(std::string text) {
  return runtime::run_on_main([this, &text]() -> Status {
    // The indicator protocol has no tooltip of its own; its title is the text
    // hosts show for the item.
    if (indicator_) library_->set_title(indicator_, text.c_str());
    return {};
  });
}

Result<std::shared_ptr<TrayIcon>> build_tray(app::App& app, TrayConfig config) {
  return runtime::run_on_main([&]() -> Result<std::shared_ptr<TrayIcon>> {
    if (config.id.empty()) return make_error("a tray icon needs an id");
    TrayRegistry& icons = registry(app);
    {
      std::lock_guard lock(icons.mutex);
      if (icons.icons.count(config.id))
        return make_error("a tray icon with the id " + config.id + " exists already");
    }

    std::shared_ptr<TrayIcon> icon(new TrayIcon(app, config.id));
    icon->secondary_item_ = config.secondary_activate_item;
    std::string why;
    icon->library_ = indicator_library(&why);
    if (!icon->library_) {
      log_line("no indicator library, the tray icon is not shown: " + why);
    } else {
      const std::string icon_name = icon_name_for(app.context().identifier + "-" + config.id);
      const std::filesystem::path dir =
          std::filesystem::path(g_get_user_runtime_dir()) / icon_name_for(app.context().identifier) / "tray";
      if (auto written = write_icon_png(config.icon, dir, icon_name); !written) log_line(written.message());
      // The indicator's own fallback icon (for desktops without a tray host)
      // looks for the directory in the toolkit's icon search path and reads
      // past the end of that list when it is missing; having it there also
      // lets the fallback find the icon.
      gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), dir.c_str());
      icon->indicator_ = static_cast<GObject*>(icon->library_->new_with_path(
          config.id.c_str(), icon_name.c_str(), IndicatorLibrary::kCategoryApplicationStatus, dir.c_str()));
      if (!icon->indicator_) return make_error("the tray icon " + config.id + " could not be made");
      icon->library_->set_status(icon->indicator_, IndicatorLibrary::kStatusActive);
      if (config.tooltip) icon->library_->set_title(icon->indicator_, config.tooltip->c_str());
    }
    icon->apply_menu(config.menu ? *config.menu : Menu{});
    if (config.on_menu_event) app.add_menu_listener(std::move(config.on_menu_event));

    std::lock_guard lock(icons.mutex);
    icons.icons.emplace(icon->id(), icon);
    return icon;
  });
}

std::shared_ptr<TrayIcon> tray_by_id(app::App& app, const std::string& id) {
  auto* icons = app.try_state<TrayRegistry>();
  if (!icons) return nullptr;
  std::lock_guard lock(icons->mutex);
  auto it = icons->icons.find(id);
  return it == icons->icons.end() ? nullptr : it->second;
}

}  // namespace platform::services::tray

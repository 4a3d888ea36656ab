#include "platform/services/tray/tray_icon.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <exception>
#include <map>
#include <mutex>

#include "platform/base/log.h"
#include "platform/base/text.h"
#include "platform/runtime/main_thread.h"
#include "platform/services/tray/icon_file.h"
#include "platform/services/tray/status_notifier_item.h"

namespace platform::services::tray {
namespace {

struct TrayRegistry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<TrayIcon>> icons;
};

TrayRegistry& registry(app::App& app) {
  if (auto* found = app.try_state<TrayRegistry>()) return *found;
  app.manage_shared(std::make_shared<TrayRegistry>());
  return app.state<TrayRegistry>();
}

// Runs a listener from a bus callback: nothing may unwind into GLib.
template <class F>
void guarded(const std::string& what, F&& listener) noexcept {
  try {
    listener();
  } catch (const std::exception& e) {
    log_line("tray", what + " failed: " + e.what());
  } catch (...) {
    log_line("tray", what + " failed");
  }
}

int64_t double_click_us() {
  int ms = 400;
  if (GtkSettings* settings = gtk_settings_get_default())
    g_object_get(settings, "gtk-double-click-time", &ms, nullptr);
  return static_cast<int64_t>(ms) * 1000;
}

}  // namespace

// Icons live in the registry until the process ends.
TrayIcon::~TrayIcon() = default;

Status TrayIcon::set_menu(Menu menu) {
  return runtime::run_on_main([this, &menu]() -> Status {
    if (item_) item_->set_menu(menu);
    return {};
  });
}

Status TrayIcon::set_tooltip(std::string text) {
  return runtime::run_on_main([this, &text]() -> Status {
    if (item_) item_->set_tooltip(std::move(text));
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

    std::shared_ptr<TrayIcon> icon(new TrayIcon(config.id));
    ItemLook look;
    look.id = lossy_utf8(config.id);
    look.title = lossy_utf8(app.context().product_name);
    look.icon_name = icon_name_for(app.context().identifier + "-" + config.id);
    look.icon_theme_path =
        (std::filesystem::path(g_get_user_runtime_dir()) / icon_name_for(app.context().identifier) / "tray")
            .string();
    if (auto written = write_icon_png(config.icon, look.icon_theme_path, look.icon_name); !written)
      log_line("tray", written.message());
    look.icon = std::move(config.icon);
    look.tooltip = config.tooltip.value_or("");
    look.menu_on_left_click = config.menu_on_left_click;
    look.double_click_us = double_click_us();

    app::App* owner = &app;
    StatusNotifierItem::IconSink on_icon;
    if (config.on_icon_event)
      on_icon = [owner, listener = std::move(config.on_icon_event)](const TrayIconEvent& event) {
        guarded("tray icon event", [&] { listener(*owner, event); });
      };
    else
      on_icon = [](const TrayIconEvent&) {};
    auto on_choice = [owner](const std::string& id) {
      guarded("menu event " + id, [&] { owner->dispatch_menu_event(app::MenuEvent{id}); });
    };
    icon->item_ = StatusNotifierItem::start(std::move(look), config.menu ? *config.menu : Menu{},
                                            std::move(on_icon), std::move(on_choice));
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

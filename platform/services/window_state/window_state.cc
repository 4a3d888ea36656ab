#include "platform/services/window_state/window_state.h"

#include <gtk/gtk.h>

#include "platform/app/app.h"

namespace platform::services::window_state {

Status WindowStatePlugin::setup(app::App& app) {
  auto dir = app.config_dir();
  if (!dir) return {};  // nowhere to keep it: windows open as their builder says
  file_ = *dir / file_name_;
  known_ = read_window_state(file_);
  app.windows().on_created([this](webview::Window& window) { apply(window); });
  app.windows().on_closing([this](webview::Window& window) { remember(window); });
  app.on_exit([this, &app] { save(app); });
  return {};
}

void WindowStatePlugin::remember(webview::Window& window) {
  GtkWidget* widget = window.gtk_window();
  if (!widget) return;
  GtkWindow* w = GTK_WINDOW(widget);
  WindowGeometry g;
  gtk_window_get_size(w, &g.width, &g.height);
  gtk_window_get_position(w, &g.x, &g.y);
  g.maximized = gtk_window_is_maximized(w);
  g.decorated = gtk_window_get_decorated(w);
  if (GdkWindow* gdk = gtk_widget_get_window(widget))
    g.fullscreen = (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  std::lock_guard lock(mutex_);
  known_[window.label()] = g;
}

void WindowStatePlugin::apply(webview::Window& window) {
  WindowGeometry g;
  {
    std::lock_guard lock(mutex_);
    auto it = known_.find(window.label());
    if (it == known_.end()) return;
    g = it->second;
  }
  GtkWindow* w = GTK_WINDOW(window.gtk_window());
  if (g.width > 0 && g.height > 0) gtk_window_resize(w, g.width, g.height);
  gtk_window_move(w, g.x, g.y);
  gtk_window_set_decorated(w, g.decorated);
  if (g.maximized) gtk_window_maximize(w);
  if (g.fullscreen) gtk_window_fullscreen(w);
}

void WindowStatePlugin::save(app::App& app) {
  for (auto& window : app.windows().all()) remember(*window);
  GeometryByLabel copy;
  {
    std::lock_guard lock(mutex_);
    copy = known_;
  }
  (void)write_window_state(file_, copy);
}

}  // namespace platform::services::window_state

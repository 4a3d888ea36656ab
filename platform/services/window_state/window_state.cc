#include "platform/services/window_state/window_state.h"

#include <gtk/gtk.h>

#include <vector>

#include "platform/app/app.h"
#include "platform/services/window_state/placement.h"

namespace platform::services::window_state {
namespace {

std::vector<Area> work_areas(GtkWidget* widget) {
  std::vector<Area> areas;
  GdkDisplay* display = gtk_widget_get_display(widget);
  const int count = display ? gdk_display_get_n_monitors(display) : 0;
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (!monitor) continue;
    GdkRectangle r;
    gdk_monitor_get_workarea(monitor, &r);
    areas.push_back(Area{r.x, r.y, r.width, r.height});
  }
  return areas;
}

}  // namespace

Status WindowStatePlugin::setup(app::App& app) {
  auto dir = app.config_dir();
  if (!dir) return {};  // nowhere to keep it: windows open as their builder says
  file_ = *dir / file_name_;
  known_ = read_window_state(file_);
  app.windows().on_created([this](webview::Window& window) { apply(window); });
  app.windows().on_geometry_changed([this](webview::Window& window) { remember(window); });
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
  // Only what fits the screen as it is now: monitors come and go between runs.
  Size builder_size;
  gtk_window_get_default_size(w, &builder_size.width, &builder_size.height);
  const Placement placement = place_on_work_areas(g, builder_size, work_areas(window.gtk_window()));
  if (placement.size) gtk_window_resize(w, placement.size->width, placement.size->height);
  if (placement.position) gtk_window_move(w, placement.position->x, placement.position->y);
  gtk_window_set_decorated(w, g.decorated);
  if (g.maximized) gtk_window_maximize(w);
  if (g.fullscreen) gtk_window_fullscreen(w);
}

// Runs at exit, when closed windows are gone: what they last reported is in
// known_ already.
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

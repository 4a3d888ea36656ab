#include "platform/services/global_shortcut/global_shortcut_plugin.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
// Xlib's macro would replace the framework's Status below.
#undef Status
#endif

#include "platform/runtime/main_thread.h"
#include "platform/services/global_shortcut/x11_key_grabber.h"

namespace platform::services::global_shortcut {

GlobalShortcutPlugin::GlobalShortcutPlugin(Handler handler) : handler_(std::move(handler)) {}

GlobalShortcutPlugin::~GlobalShortcutPlugin() = default;

Status GlobalShortcutPlugin::setup(app::App& app) {
  app_ = &app;
  return {};
}

Status GlobalShortcutPlugin::register_shortcut(const Shortcut& shortcut) {
  return runtime::run_on_main([&] { return register_on_main(shortcut); });
}

Status GlobalShortcutPlugin::register_on_main(const Shortcut& shortcut) {
  if (!app_) return make_error("the global-shortcut service is not set up");
#ifdef GDK_WINDOWING_X11
  // Under Wayland an X grab would only see keys meant for X clients.
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return make_error("global shortcuts need an X11 display");
#else
  return make_error("global shortcuts need an X11 display");
#endif
  std::lock_guard lock(mutex_);
  if (!grabber_) {
    app::App* app = app_;
    auto opened = X11KeyGrabber::open([this, app](const Shortcut& s, ShortcutState state) {
      if (handler_) handler_(*app, s, state);
    });
    if (!opened) return opened.error();
    grabber_ = std::move(*opened);
  }
  return grabber_->grab(shortcut);
}

}  // namespace platform::services::global_shortcut

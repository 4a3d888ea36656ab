#include "platform/services/notification/notification.h"

#include <gio/gio.h>

#include "platform/app/app.h"
#include "platform/base/text.h"
#include "platform/glib/gobject_ptr.h"

namespace platform::services::notification {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr int kDefaultTimeout = -1;  // the server decides

struct Pending {
  std::string app_name;
  Notification notification;
};

void on_notified(GObject* source, GAsyncResult* result, gpointer) noexcept {
  // The id of the notification is of no use to us; an error (no service, a
  // refusal) is dropped as the caller was promised.
  GErrorPtr error;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) noexcept {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GErrorPtr error;
  auto bus = GRef<GDBusConnection>::adopt(g_bus_get_finish(result, error.out()));
  if (!bus) return;
  // D-Bus strings must be UTF-8; the page's text always is, but be safe.
  const std::string summary = lossy_utf8(pending->notification.title);
  const std::string body = lossy_utf8(pending->notification.body.value_or(""));
  const std::string app_name = lossy_utf8(pending->app_name);
  GVariant* args = g_variant_new("(susssasa{sv}i)", app_name.c_str(), 0u, "", summary.c_str(), body.c_str(),
                                 nullptr, nullptr, kDefaultTimeout);
  g_dbus_connection_call(bus.get(), kService, kPath, kInterface, "Notify", args, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_notified, nullptr);
}

}  // namespace

void show(std::string app_name, Notification notification) {
  // Both steps are asynchronous: the bus connection is made (once, then
  // shared) and the call sent without blocking the caller's thread.
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, new Pending{std::move(app_name), std::move(notification)});
}

Status NotificationPlugin::setup(app::App& app) {
  app_name_ = app.context().product_name;
  return {};
}

void NotificationPlugin::notify(Notification notification) const { show(app_name_, std::move(notification)); }

}  // namespace platform::services::notification

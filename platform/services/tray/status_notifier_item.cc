#include "platform/services/tray/status_notifier_item.h"

#include <unistd.h>

#include <atomic>

#include "platform/base/log.h"
#include "platform/services/tray/item_values.h"

namespace platform::services::tray {
namespace {

constexpr const char* kInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* interface_info() {
  // Parsed once and kept: registrations hold on to it for the life of the process.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
  return node->interfaces[0];
}

std::string next_bus_name() {
  static std::atomic<unsigned> count{0};
  return "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++count);
}

bool cancelled(GError* error) { return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

void on_registered(GObject* bus, GAsyncResult* result, gpointer) noexcept {
  GErrorPtr error;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out()));
  if (error && !cancelled(error.get()))
    log_line("tray", "the tray host did not take the icon: " + error.message());
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(ItemLook look, IconSink on_icon, DbusMenuObject::ChoiceSink on_choice)
    : look_(std::move(look)),
      on_icon_(std::move(on_icon)),
      menu_(std::move(on_choice)),
      clicks_(look_.double_click_us),
      bus_name_(next_bus_name()),
      cancellable_(GRef<GCancellable>::adopt(g_cancellable_new())) {}

std::shared_ptr<StatusNotifierItem> StatusNotifierItem::start(ItemLook look, const Menu& menu,
                                                              IconSink on_icon,
                                                              DbusMenuObject::ChoiceSink on_choice) {
  std::shared_ptr<StatusNotifierItem> item(
      new StatusNotifierItem(std::move(look), std::move(on_icon), std::move(on_choice)));
  item->menu_.set_menu(menu);
  item->connect();
  return item;
}

StatusNotifierItem::~StatusNotifierItem() {
  g_cancellable_cancel(cancellable_.get());
  if (watch_id_) g_bus_unwatch_name(watch_id_);
  if (owner_id_) g_bus_unown_name(owner_id_);
  menu_.unexport();
  if (registration_) g_dbus_connection_unregister_object(bus_.get(), registration_);
  if (bus_) g_dbus_connection_close(bus_.get(), nullptr, nullptr, nullptr);
}

void StatusNotifierItem::connect() {
  // A connection of its own: the usual item name goes with the one object
  // path hosts look for, so each item needs its own connection.
  GErrorPtr error;
  GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, cancellable_.get(), error.out()));
  if (!address) {
    log_line("tray", "no session bus, the tray icon is not shown: " + error.message());
    return;
  }
  auto on_connection = +[](GObject*, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<std::weak_ptr<StatusNotifierItem>> weak(
        static_cast<std::weak_ptr<StatusNotifierItem>*>(data));
    GErrorPtr error;
    auto bus = GRef<GDBusConnection>::adopt(g_dbus_connection_new_for_address_finish(result, error.out()));
    auto item = weak->lock();
    if (!bus) {
      if (item && !cancelled(error.get()))
        log_line("tray", "cannot reach the session bus, the tray icon is not shown: " + error.message());
      return;
    }
    if (item) item->connected(std::move(bus));
  };
  g_dbus_connection_new_for_address(address.get(),
                                    GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                    nullptr, cancellable_.get(), on_connection,
                                    new std::weak_ptr<StatusNotifierItem>(weak_from_this()));
}

void StatusNotifierItem::connected(GRef<GDBusConnection> connection) {
  bus_ = std::move(connection);
  GDBusConnection* bus = bus_.get();
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  static const GDBusInterfaceVTable vtable{on_method, on_get, nullptr, {}};
  GErrorPtr error;
  registration_ =
      g_dbus_connection_register_object(bus, kPath, interface_info(), &vtable, this, nullptr, error.out());
  if (!registration_) {
    log_line("tray", "the tray icon is not shown: " + error.message());
    return;
  }
  if (auto exported = menu_.export_on(bus); !exported) log_line("tray", exported.message());

  owner_id_ = g_bus_own_name_on_connection(
      bus, bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
      +[](GDBusConnection*, const char*, gpointer self) noexcept {
        auto* item = static_cast<StatusNotifierItem*>(self);
        item->name_owned_ = true;
        item->register_with_watcher();
      },
      +[](GDBusConnection*, const char* name, gpointer self) noexcept {
        auto* item = static_cast<StatusNotifierItem*>(self);
        item->name_owned_ = false;
        log_line("tray", std::string("the tray icon cannot have its bus name ") + name + ", it is not shown");
      },
      this, nullptr);
  watch_id_ = g_bus_watch_name_on_connection(
      bus, kWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection*, const char*, const char*, gpointer self) noexcept {
        auto* item = static_cast<StatusNotifierItem*>(self);
        item->watcher_present_ = item->watcher_known_ = true;
        item->register_with_watcher();
      },
      +[](GDBusConnection*, const char*, gpointer self) noexcept {
        auto* item = static_cast<StatusNotifierItem*>(self);
        if (item->watcher_present_)
          log_line("tray", "the tray host went away; the icon shows again when one starts");
        else if (!item->watcher_known_)
          log_line("tray",
                   "no tray host (org.kde.StatusNotifierWatcher) on the session bus; the icon shows once one "
                   "starts");
        item->watcher_present_ = false;
        item->watcher_known_ = true;
      },
      this, nullptr);
}

void StatusNotifierItem::register_with_watcher() {
  if (!name_owned_ || !watcher_present_) return;
  // By bus name: the watcher then takes the usual object path and follows the name.
  g_dbus_connection_call(bus_.get(), kWatcher, kWatcherPath, kWatcher, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         cancellable_.get(), on_registered, nullptr);
}

void StatusNotifierItem::emit(const char* signal, GVariant* args) {
  if (registration_) {
    g_dbus_connection_emit_signal(bus_.get(), nullptr, kPath, kInterface, signal, args, nullptr);
  } else if (args) {
    g_variant_unref(g_variant_ref_sink(args));
  }
}

void StatusNotifierItem::set_tooltip(std::string text) {
  if (text == look_.tooltip) return;
  look_.tooltip = std::move(text);
  emit("NewToolTip", nullptr);
}

void StatusNotifierItem::on_method(GDBusConnection*, const char*, const char*, const char*,
                                   const char* method, GVariant* params, GDBusMethodInvocation* invocation,
                                   gpointer self) noexcept {
  auto* item = static_cast<StatusNotifierItem*>(self);
  const std::string name = method;
  if (name == "Scroll") {
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return;
  }
  if (name != "Activate" && name != "SecondaryActivate" && name != "ContextMenu") {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "no method %s", method);
    return;
  }
  int32_t x, y;
  g_variant_get(params, "(ii)", &x, &y);
  auto events = icon_events_for(name, item->look_.id, x, y, g_get_monotonic_time(), item->clicks_);
  answer_then(invocation, nullptr, [sink = item->on_icon_, events = std::move(events)] {
    for (const TrayIconEvent& event : events) sink(event);
  });
}

GVariant* StatusNotifierItem::on_get(GDBusConnection*, const char*, const char*, const char*,
                                     const char* name, GError** error, gpointer self) noexcept {
  const ItemLook& look = static_cast<StatusNotifierItem*>(self)->look_;
  const std::string property = name;
  if (property == "Category") return g_variant_new_string("ApplicationStatus");
  if (property == "Id") return g_variant_new_string(look.id.c_str());
  if (property == "Title") return g_variant_new_string(look.title.c_str());
  if (property == "Status") return g_variant_new_string("Active");
  if (property == "IconName") return g_variant_new_string(look.icon_name.c_str());
  if (property == "IconThemePath") return g_variant_new_string(look.icon_theme_path.c_str());
  if (property == "IconPixmap") return icon_pixmaps_value(look.icon);
  if (property == "ToolTip") return tooltip_value(look.tooltip);
  if (property == "ItemIsMenu") return g_variant_new_boolean(look.menu_on_left_click);
  if (property == "Menu") return g_variant_new_object_path(DbusMenuObject::kPath);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
  return nullptr;
}

}  // namespace platform::services::tray

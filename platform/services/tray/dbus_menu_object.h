#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "platform/glib/gobject_ptr.h"
#include "platform/services/tray/dbus_menu_layout.h"

namespace platform::services::tray {

// The menu exported as a com.canonical.dbusmenu object. Main thread only.
class DbusMenuObject {
 public:
  static constexpr const char* kPath = "/MenuBar";
  // Called with the id of the item a host clicked, once the host has its answer.
  using ChoiceSink = std::function<void(const std::string& id)>;

  explicit DbusMenuObject(ChoiceSink on_choice) : on_choice_(std::move(on_choice)) {}
  ~DbusMenuObject() { unexport(); }
  DbusMenuObject(const DbusMenuObject&) = delete;
  DbusMenuObject& operator=(const DbusMenuObject&) = delete;

  Status export_on(GDBusConnection* bus);
  void unexport();
  // Replaces the menu and tells the hosts (LayoutUpdated, ItemsPropertiesUpdated).
  void set_menu(const Menu& menu);

 private:
  static void on_method(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant* params, GDBusMethodInvocation* invocation, gpointer self) noexcept;
  static GVariant* on_get(GDBusConnection*, const char*, const char*, const char*, const char* name, GError**,
                          gpointer self) noexcept;
  void handle(const std::string& method, GVariant* params, GDBusMethodInvocation* invocation);
  // Which item an event names; "" when it is no click on a known item.
  std::string chosen(int32_t id, const char* event) const;

  ChoiceSink on_choice_;
  DbusMenuLayout layout_;
  GRef<GDBusConnection> bus_;
  unsigned registration_ = 0;
};

// Answers the call, then runs the job once the answer has left: a choice may
// end or restart the process, and the host must not be left waiting.
void answer_then(GDBusMethodInvocation* invocation, GVariant* reply, std::function<void()> job);

}  // namespace platform::services::tray

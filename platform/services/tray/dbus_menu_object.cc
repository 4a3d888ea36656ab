#include "platform/services/tray/dbus_menu_object.h"

#include <cstring>
#include <memory>

namespace platform::services::tray {
namespace {

constexpr const char* kInterface = "com.canonical.dbusmenu";
constexpr const char* kXml = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision"/>
      <arg type="i" name="parent"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id"/>
      <arg type="u" name="timestamp"/>
    </signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* interface_info() {
  // Parsed once and kept: registrations hold on to it for the life of the process.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
  return node->interfaces[0];
}

std::vector<std::string> strings_of(GVariant* array) {
  std::vector<std::string> out;
  GVariantIter iter;
  g_variant_iter_init(&iter, array);
  const char* s;
  while (g_variant_iter_next(&iter, "&s", &s)) out.emplace_back(s);
  return out;
}

std::vector<int32_t> ints_of(GVariant* array) {
  std::vector<int32_t> out;
  GVariantIter iter;
  g_variant_iter_init(&iter, array);
  int32_t i;
  while (g_variant_iter_next(&iter, "i", &i)) out.push_back(i);
  return out;
}

struct AfterFlush {
  std::function<void()> job;
};

void on_flushed(GObject* bus, GAsyncResult* result, gpointer data) noexcept {
  std::unique_ptr<AfterFlush> after(static_cast<AfterFlush*>(data));
  // A failed flush (the bus went away) still runs the job: the choice was made.
  g_dbus_connection_flush_finish(G_DBUS_CONNECTION(bus), result, nullptr);
  after->job();
}

}  // namespace

void answer_then(GDBusMethodInvocation* invocation, GVariant* reply, std::function<void()> job) {
  GRef<GDBusConnection> bus =
      GRef<GDBusConnection>::retain(g_dbus_method_invocation_get_connection(invocation));
  g_dbus_method_invocation_return_value(invocation, reply);
  if (job) g_dbus_connection_flush(bus.get(), nullptr, on_flushed, new AfterFlush{std::move(job)});
}

Status DbusMenuObject::export_on(GDBusConnection* bus) {
  unexport();
  static const GDBusInterfaceVTable vtable{on_method, on_get, nullptr, {}};
  GErrorPtr error;
  registration_ =
      g_dbus_connection_register_object(bus, kPath, interface_info(), &vtable, this, nullptr, error.out());
  if (!registration_) return make_error("tray menu: " + error.message());
  bus_ = GRef<GDBusConnection>::retain(bus);
  return {};
}

void DbusMenuObject::unexport() {
  if (registration_) g_dbus_connection_unregister_object(bus_.get(), registration_);
  registration_ = 0;
  bus_.reset();
}

void DbusMenuObject::set_menu(const Menu& menu) {
  layout_.set_menu(menu);
  if (!registration_) return;
  // Every host re-reads on these; their failure (the bus went away) changes nothing here.
  g_dbus_connection_emit_signal(bus_.get(), nullptr, kPath, kInterface, "LayoutUpdated",
                                g_variant_new("(ui)", layout_.revision(), DbusMenuLayout::kRootId), nullptr);
  GVariantPtr updated = layout_.properties_updated();
  g_dbus_connection_emit_signal(bus_.get(), nullptr, kPath, kInterface, "ItemsPropertiesUpdated",
                                updated.get(), nullptr);
}

std::string DbusMenuObject::chosen(int32_t id, const char* event) const {
  const MenuEntry* item = layout_.item(id);
  return item && std::strcmp(event, "clicked") == 0 ? item->id : std::string();
}

void DbusMenuObject::handle(const std::string& method, GVariant* params, GDBusMethodInvocation* invocation) {
  auto refuse = [invocation](const std::string& why) {
    g_dbus_method_invocation_return_error_literal(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                  why.c_str());
  };
  if (method == "GetLayout") {
    int32_t parent, depth;
    GVariant* names_value;
    g_variant_get(params, "(ii@as)", &parent, &depth, &names_value);
    GVariantPtr names(names_value);
    auto reply = layout_.layout(parent, depth, strings_of(names.get()));
    if (!reply) return refuse(reply.message());
    g_dbus_method_invocation_return_value(invocation, reply->get());
  } else if (method == "GetGroupProperties") {
    GVariantPtr ids(g_variant_get_child_value(params, 0)), names(g_variant_get_child_value(params, 1));
    GVariantPtr reply = layout_.group_properties(ints_of(ids.get()), strings_of(names.get()));
    g_dbus_method_invocation_return_value(invocation, reply.get());
  } else if (method == "GetProperty") {
    int32_t id;
    const char* name;
    g_variant_get(params, "(i&s)", &id, &name);
    auto reply = layout_.property(id, name);
    if (!reply) return refuse(reply.message());
    g_dbus_method_invocation_return_value(invocation, reply->get());
  } else if (method == "Event") {
    int32_t id;
    const char* event;
    g_variant_get(params, "(i&svu)", &id, &event, nullptr, nullptr);
    if (!layout_.contains(id)) return refuse("no menu entry " + std::to_string(id));
    std::string choice = chosen(id, event);
    answer_then(
        invocation, nullptr,
        choice.empty() ? std::function<void()>() : [sink = on_choice_, choice] { sink(choice); });
  } else if (method == "EventGroup") {
    GVariantPtr events(g_variant_get_child_value(params, 0));
    std::vector<std::string> choices;
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    size_t unknown = 0, count = g_variant_n_children(events.get());
    for (size_t i = 0; i < count; ++i) {
      int32_t id;
      const char* event;
      g_variant_get_child(events.get(), i, "(i&svu)", &id, &event, nullptr, nullptr);
      if (!layout_.contains(id)) {
        g_variant_builder_add(&errors, "i", id);
        ++unknown;
      } else if (std::string choice = chosen(id, event); !choice.empty()) {
        choices.push_back(std::move(choice));
      }
    }
    GVariant* reply = g_variant_new("(@ai)", g_variant_builder_end(&errors));
    if (count > 0 && unknown == count) {
      g_variant_unref(g_variant_ref_sink(reply));
      return refuse("no menu entry of the events is known");
    }
    answer_then(
        invocation, reply, choices.empty() ? std::function<void()>() : [sink = on_choice_, choices] {
          for (const std::string& choice : choices) sink(choice);
        });
  } else if (method == "AboutToShow") {
    int32_t id;
    g_variant_get(params, "(i)", &id);
    if (!layout_.contains(id)) return refuse("no menu entry " + std::to_string(id));
    // The menu is always complete: nothing to fetch before it shows.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else if (method == "AboutToShowGroup") {
    GVariantPtr ids(g_variant_get_child_value(params, 0));
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    for (int32_t id : ints_of(ids.get()))
      if (!layout_.contains(id)) g_variant_builder_add(&errors, "i", id);
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                  g_variant_builder_end(&errors)));
  } else {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "no method %s", method.c_str());
  }
}

void DbusMenuObject::on_method(GDBusConnection*, const char*, const char*, const char*, const char* method,
                               GVariant* params, GDBusMethodInvocation* invocation, gpointer self) noexcept {
  static_cast<DbusMenuObject*>(self)->handle(method, params, invocation);
}

GVariant* DbusMenuObject::on_get(GDBusConnection*, const char*, const char*, const char*, const char* name,
                                 GError** error, gpointer) noexcept {
  const std::string property = name;
  if (property == "Version") return g_variant_new_uint32(3);
  if (property == "TextDirection") return g_variant_new_string("ltr");
  if (property == "Status") return g_variant_new_string("normal");
  if (property == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
  return nullptr;
}

}  // namespace platform::services::tray

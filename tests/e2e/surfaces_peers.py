"""Desktop services on the test's session bus, speaking the real protocols:
a StatusNotifierWatcher that tray items register with, a notification server,
and a listener for launcher-entry (dock badge) updates.

Run as a program: `surfaces_peers.py <bus address> <service>...` owns the named
services ("watcher", "notifications", "badge": a dock) and writes one JSON line per
thing it sees on standard output, starting with {"ready": [...]}.
The functions below are for the test itself: synchronous calls on the tray
item and its dbusmenu."""

import json
import os
import queue
import subprocess
import sys
import threading
import time

from gi.repository import Gio, GLib

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
</node>
"""

NOTIFICATIONS_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface>
</node>
"""


def connect(address):
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


def own_name(conn, name):
    reply = conn.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                           GLib.Variant("(su)", (name, 4)), GLib.VariantType("(u)"),
                           Gio.DBusCallFlags.NONE, -1, None)
    if reply.unpack()[0] != 1:
        raise RuntimeError("could not own " + name)


def emit(record):
    sys.stdout.write(json.dumps(record) + "\n")
    sys.stdout.flush()


def watch_item(conn, sender):
    """Reports the change signals of a registered item and its menu, as a host listens for them."""
    def on_signal(conn, sender, path, iface, signal, params):
        emit({"signal": signal, "args": params.unpack()})

    for iface in ("org.kde.StatusNotifierItem", "com.canonical.dbusmenu"):
        conn.signal_subscribe(sender, iface, None, None, None, Gio.DBusSignalFlags.NONE, on_signal)


def serve_watcher(conn):
    items = []

    def method_call(conn, sender, path, iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            arg = params.unpack()[0]
            # Items pass either their object path or a bus name.
            item = {"sender": sender, "path": arg} if arg.startswith("/") else {"sender": arg, "path": "/StatusNotifierItem"}
            items.append(sender + arg)
            watch_item(conn, item["sender"])
            emit({"item": item})
            conn.emit_signal(None, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                             "StatusNotifierItemRegistered", GLib.Variant("(s)", (sender + arg,)))
        invocation.return_value(None)

    def get_property(conn, sender, path, iface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", items)
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
    conn.register_object("/StatusNotifierWatcher", info, method_call, get_property, None)
    own_name(conn, "org.kde.StatusNotifierWatcher")


def serve_notifications(conn):
    counter = [0]

    def method_call(conn, sender, path, iface, method, params, invocation):
        if method == "Notify":
            app_name, replaces, icon, summary, body, actions, hints, timeout = params.unpack()
            counter[0] += 1
            emit({"notify": {"app_name": app_name, "summary": summary, "body": body, "icon": icon,
                             "actions": actions, "timeout": timeout}})
            invocation.return_value(GLib.Variant("(u)", (counter[0],)))
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("e2e", "dazo", "1", "1.2")))
        else:
            invocation.return_value(None)

    info = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS_XML).interfaces[0]
    conn.register_object("/org/freedesktop/Notifications", info, method_call, None, None)
    own_name(conn, "org.freedesktop.Notifications")


def listen_badge(conn):
    # Launcher entries announce themselves only while a dock owns this name.
    def on_update(conn, sender, path, iface, signal, params):
        app_uri, props = params.unpack()
        emit({"badge": {"app_uri": app_uri, "count": props.get("count"), "visible": props.get("count-visible")}})

    conn.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                          Gio.DBusSignalFlags.NONE, on_update)
    own_name(conn, "com.canonical.Unity")


def main():
    conn = connect(sys.argv[1])
    services = sys.argv[2:]
    for service in services:
        {"watcher": serve_watcher, "notifications": serve_notifications, "badge": listen_badge}[service](conn)
    emit({"ready": services})
    GLib.MainLoop().run()


class Peers:
    """The peer program, started on the session's bus; lines() yields what it saw."""

    def __init__(self, session, *services):
        self.proc = subprocess.Popen(["/usr/bin/python3", os.path.abspath(__file__), session.bus_address, *services],
                                     stdout=subprocess.PIPE, text=True)
        self.records = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.wait(lambda r: "ready" in r, timeout=20)

    def _read(self):
        for line in self.proc.stdout:
            self.records.put(json.loads(line))

    def wait(self, predicate, timeout=30):
        """The first record matching; the others stay for later waits."""
        deadline = time.monotonic() + timeout
        seen = []
        try:
            while True:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("peers saw nothing matching within %ss; saw %r" % (timeout, seen))
                try:
                    record = self.records.get(timeout=left)
                except queue.Empty:
                    continue
                if predicate(record):
                    return record
                seen.append(record)
        finally:
            for record in seen:
                self.records.put(record)

    def close(self):
        self.proc.terminate()
        self.proc.wait(5)
        self.proc.stdout.close()


class TrayItem:
    """A registered StatusNotifierItem, read the way a tray host reads it."""

    ITEM = "org.kde.StatusNotifierItem"

    def __init__(self, address, sender, path):
        self.conn = connect(address)
        self.name = sender
        self.path = path

    def _call(self, path, iface, method, args, reply):
        return self.conn.call_sync(self.name, path, iface, method, args, GLib.VariantType(reply) if reply else None,
                                   Gio.DBusCallFlags.NONE, 10000, None).unpack()

    def prop(self, name):
        return self._call(self.path, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", (self.ITEM, name)), "(v)")[0]

    def layout(self):
        """The menu's top-level entries as (dbusmenu id, properties)."""
        revision, (root, props, children) = self._call(self.prop("Menu"), "com.canonical.dbusmenu", "GetLayout",
                                                       GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
        return [(child[0], child[1]) for child in children]

    def entries(self):
        """Visible entries: a label text, or None for a separator."""
        out = []
        for _, props in self.layout():
            if not props.get("visible", True):
                continue
            out.append(None if props.get("type") == "separator" else props.get("label"))
        return out

    def click(self, label):
        for ident, props in self.layout():
            if props.get("label") == label:
                self._call(self.prop("Menu"), "com.canonical.dbusmenu", "Event",
                           GLib.Variant("(isvu)", (ident, "clicked", GLib.Variant("i", 0), 0)), None)
                return
        raise AssertionError("no menu entry %r in %r" % (label, self.entries()))

    def click_in_group(self, label):
        """The click as hosts that batch their events send it."""
        for ident, props in self.layout():
            if props.get("label") == label:
                return self._call(self.prop("Menu"), "com.canonical.dbusmenu", "EventGroup",
                                  GLib.Variant("(a(isvu))", ([(ident, "clicked", GLib.Variant("i", 0), 0)],)),
                                  "(ai)")[0]
        raise AssertionError("no menu entry %r in %r" % (label, self.entries()))

    def menu_call(self, method, args, reply):
        return self._call(self.prop("Menu"), "com.canonical.dbusmenu", method, args, reply)

    def press(self, method, *args):
        """A host's report of a click: Activate, SecondaryActivate or ContextMenu at (x, y)."""
        self._call(self.path, self.ITEM, method, GLib.Variant("(ii)", args or (0, 0)), None)

    def tooltip_title(self):
        return self.prop("ToolTip")[2]

    def wait_for(self, predicate, timeout=20):
        deadline = time.monotonic() + timeout
        while True:
            state = {"entries": self.entries(), "tooltip": self.tooltip_title()}
            if predicate(state):
                return state
            if time.monotonic() > deadline:
                raise AssertionError("tray never matched; last %r" % state)
            time.sleep(0.2)


if __name__ == "__main__":
    main()

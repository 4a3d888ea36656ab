"""Test peers for the update tests: throwaway minisign keys and signed
packages made with the real minisign tool, release manifests, and a
StatusNotifierWatcher on the session bus that reaches the tray's menu."""

import base64
import json
import os
import platform
import subprocess
import threading
import time

from gi.repository import Gio, GLib


def target():
    return "linux-" + platform.machine()


class MinisignKeys:
    def __init__(self, directory, name):
        self.public = os.path.join(directory, name + ".pub")
        self.secret = os.path.join(directory, name + ".key")
        subprocess.run(["minisign", "-G", "-W", "-p", self.public, "-s", self.secret],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    @property
    def pubkey_b64(self):
        with open(self.public, "rb") as f:
            return base64.b64encode(f.read()).decode()

    def sign(self, path):
        """The signature file's text for the file at path."""
        args = ["minisign", "-S", "-s", self.secret, "-m", path, "-x", path + ".minisig"]
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(path + ".minisig") as f:
            return f.read()


def manifest(version, url, signature_text):
    return json.dumps({
        "version": version,
        "notes": "release " + version,
        "pub_date": "2025-02-01T08:00:00Z",
        "platforms": {target(): {"url": url, "signature": base64.b64encode(signature_text.encode()).decode()}},
    })


WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


class TrayWatcher:
    """Owns org.kde.StatusNotifierWatcher and records the items that register."""

    def __init__(self, bus_address):
        self.items = []  # (bus name, object path)
        self._lock = threading.Lock()
        ready = threading.Event()
        self._thread = threading.Thread(target=self._serve, args=(bus_address, ready), daemon=True)
        self._thread.start()
        if not ready.wait(30):
            raise RuntimeError("the watcher did not start")

    def _serve(self, bus_address, ready):
        context = GLib.MainContext()
        context.push_thread_default()
        self.loop = GLib.MainLoop(context)
        flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
        self.bus = Gio.DBusConnection.new_for_address_sync(bus_address, flags, None, None)
        info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
        self.bus.register_object("/StatusNotifierWatcher", info, self._call, self._get, None)
        self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                           GLib.Variant("(su)", ("org.kde.StatusNotifierWatcher", 4)), None,
                           Gio.DBusCallFlags.NONE, -1, None)
        ready.set()
        self.loop.run()

    def _call(self, conn, sender, path, iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            service = params.unpack()[0]
            item = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
            with self._lock:
                self.items.append(item)
        invocation.return_value(None)

    def _get(self, conn, sender, path, iface, prop):
        if prop == "RegisteredStatusNotifierItems":
            with self._lock:
                return GLib.Variant("as", [n + p for n, p in self.items])
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    def forget_items(self):
        with self._lock:
            self.items.clear()

    def wait_item(self, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self._lock:
                if self.items:
                    return self.items[-1]
            time.sleep(0.1)
        return None

    def _menu_path(self, item):
        name, path = item
        reply = self.bus.call_sync(name, path, "org.freedesktop.DBus.Properties", "Get",
                                   GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")), None,
                                   Gio.DBusCallFlags.NONE, 10000, None)
        return reply.unpack()[0]

    def menu_labels(self, item):
        """{label: id} of the item's menu entries (mnemonic marks removed)."""
        name = item[0]
        reply = self.bus.call_sync(name, self._menu_path(item), "com.canonical.dbusmenu", "GetLayout",
                                   GLib.Variant("(iias)", (0, -1, [])), None, Gio.DBusCallFlags.NONE, 10000, None)
        labels = {}

        def walk(node):
            entry_id, props, children = node
            if "label" in props:
                labels[props["label"].replace("_", "")] = entry_id
            for child in children:
                walk(child)

        walk(reply.unpack()[1])
        return labels

    def wait_label(self, item, label, timeout):
        deadline = time.monotonic() + timeout
        seen = {}
        while time.monotonic() < deadline:
            seen = self.menu_labels(item)
            if label in seen:
                return seen[label]
            time.sleep(0.2)
        raise AssertionError("no menu entry %r; saw %r" % (label, sorted(seen)))

    def click(self, item, entry_id):
        try:
            self.bus.call_sync(item[0], self._menu_path(item), "com.canonical.dbusmenu", "Event",
                               GLib.Variant("(isvu)", (entry_id, "clicked", GLib.Variant("i", 0), 0)), None,
                               Gio.DBusCallFlags.NONE, 10000, None)
        except GLib.Error:
            pass  # a click that restarts the program may take its reply with it

    def close(self):
        self.loop.quit()
        self._thread.join(5)

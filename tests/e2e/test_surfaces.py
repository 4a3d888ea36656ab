"""Native surfaces: the tray item and its menu, notifications, the dock badge,
dark and light on every window, links handed to the desktop, intake replies."""

import ctypes
import json
import os
import struct
import subprocess
import time
import unittest

from gi.repository import GLib

from harness import ShellTestCase
from surfaces_peers import Peers, TrayItem

IDENTIFIER = os.environ.get("DAZO_APP_IDENTIFIER", "example.dazo.desktop.dev")

WAIT_FOR = """
window.waitFor = async function (path) {
  while (!(await fetch(path)).ok) await new Promise((r) => setTimeout(r, 200));
};
"""


ICONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "icons")


def close_window(display, window):
    """A user's close: WM_DELETE_WINDOW sent to the toplevel, as a window manager would."""
    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 17)]

    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    conn = x11.XOpenDisplay(display.encode())
    if not conn:
        raise RuntimeError("cannot open display " + display)
    try:
        event = ClientMessage(type=33, window=int(window), format=32,
                              message_type=x11.XInternAtom(conn, b"WM_PROTOCOLS", 0))
        event.data[0] = x11.XInternAtom(conn, b"WM_DELETE_WINDOW", 0)
        x11.XSendEvent(conn, int(window), 0, 0, ctypes.byref(event))
        x11.XFlush(conn)
    finally:
        x11.XCloseDisplay(conn)


def focused_toplevel(session, expected, timeout=10):
    """The toplevel holding the keyboard focus, waited for until it is the expected one: under load the focus
    can sit on a window's own input child, or not have moved yet, for a moment after the window is shown."""
    deadline = time.monotonic() + timeout
    while True:
        window = int(session.xdotool("getwindowfocus", "-f").stdout.strip())
        while window:
            tree = subprocess.run(["xwininfo", "-tree", "-id", str(window), "-display", session.display],
                                  capture_output=True, text=True).stdout
            parent = [line for line in tree.splitlines() if "Parent window id:" in line]
            root = [line for line in tree.splitlines() if "Root window id:" in line]
            if not parent or not root or parent[0].split()[3] == root[0].split()[3]:
                break
            window = int(parent[0].split()[3], 16)
        if str(window) == expected or time.monotonic() > deadline:
            return str(window)
        time.sleep(0.1)


def on_top(display, windows):
    """Of the given toplevels, the one highest in the stack."""
    listing = subprocess.run(["xwininfo", "-root", "-children", "-display", display], capture_output=True, text=True,
                             check=True).stdout
    # xwininfo lists the children from the top of the stack down.
    order = [int(line.split()[0], 16) for line in listing.splitlines() if line.strip().startswith("0x")]
    return min(windows, key=lambda w: order.index(int(w)))


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG: %r" % head[:8]
    return struct.unpack(">II", head[16:24])


class Tray(ShellTestCase):
    def item(self, peers):
        registered = peers.wait(lambda r: "item" in r)["item"]
        return TrayItem(self.session.bus_address, registered["sender"], registered["path"])

    def test_tray_item_menu_tooltip_badge_and_choices(self):
        peers = Peers(self.session, "watcher", "badge")
        self.addCleanup(peers.close)
        self.workspace_page(WAIT_FOR + """
          (async function () {
            await ipc.listen("dazo-desktop-command", (e) => report({ step: "command", payload: e.payload }));
            report({ step: "listening" });
            await waitFor("/go-badge");
            const badge = await call("desktop_set_badge", { count: 12 });
            const bad = await call("desktop_set_menu", { items: [{ id: "x", menu: "m" }] });
            const menu = await call("desktop_set_menu", {
              items: [{ id: "tray:open", label: "Open", menu: "tray", path: "/from-tray-open", extra: 1 }] });
            report({ step: "badge", badge, bad, menu });
          })();
        """)
        shell = self.session.launch()
        tray = self.item(peers)
        self.ws.wait_report(lambda r: r.get("step") == "listening", timeout=60)

        start = tray.wait_for(lambda s: True)
        self.assertEqual(start["entries"], ["Open DAZO", "New chat", "Inbox", None, "Check for updates\u2026", None,
                                            "Quit DAZO"])
        self.assertEqual(start["tooltip"], "DAZO")
        # Not a bare menu: hosts then send a left click as Activate instead of opening the menu.
        self.assertEqual([tray.prop(p) for p in ("ItemIsMenu", "Title", "Category", "Status")],
                         [False, "DAZO Dev", "ApplicationStatus", "Active"])
        icon = os.path.join(tray.prop("IconThemePath"), tray.prop("IconName") + ".png")
        self.assertEqual(png_size(icon), (32, 32))
        with open(os.path.join(ICONS, "32x32.rgba"), "rb") as f:
            rgba = f.read()
        argb = b"".join(rgba[i + 3:i + 4] + rgba[i:i + 3] for i in range(0, len(rgba), 4))
        self.assertEqual([(w, h, bytes(data)) for w, h, data in tray.prop("IconPixmap")], [(32, 32, argb)])

        self.ws.page("/go-badge", "go")
        r = self.ws.wait_report(lambda r: r.get("step") == "badge")
        self.assertEqual(r["badge"], {"ok": True, "value": None})
        self.assertEqual(r["bad"], {"ok": False,
                                    "error": "invalid args `items` for command `desktop_set_menu`: missing field `label`"})
        self.assertEqual(r["menu"], {"ok": True, "value": None})
        counted = tray.wait_for(lambda s: s["entries"][2] == "Inbox (12)")
        self.assertEqual(counted["tooltip"], "DAZO \u00b7 12 in your Inbox")
        self.assertEqual(tray.prop("Title"), "DAZO Dev")
        self.assertEqual(counted["entries"][4], "Check for updates\u2026")
        # Hosts re-read only what a signal tells them has changed.
        for name in ("NewToolTip", "LayoutUpdated"):
            peers.wait(lambda r: r.get("signal") == name)
        updated = peers.wait(lambda r: r.get("signal") == "ItemsPropertiesUpdated" and
                             {"label": "Inbox (12)"} in [props for _, props in r["args"][0]])
        self.assertEqual(updated["args"][1], [])
        inbox = [ident for ident, props in tray.layout() if props.get("label") == "Inbox (12)"][0]
        self.assertEqual(tray.menu_call("GetGroupProperties", GLib.Variant("(aias)", ([inbox, 999], ["label"])),
                                        "(a(ia{sv}))"), ([(inbox, {"label": "Inbox (12)"})],))
        self.assertEqual(tray.menu_call("AboutToShow", GLib.Variant("(i)", (0,)), "(b)"), (False,))
        badge = peers.wait(lambda r: r.get("badge", {}).get("count") == 12)["badge"]
        self.assertEqual(badge, {"app_uri": "application://%s.desktop" % IDENTIFIER, "count": 12, "visible": True})

        def command_after(action):
            action()
            return self.ws.wait_report(lambda r: r.get("step") == "command")["payload"]

        self.assertEqual(command_after(lambda: tray.click("Inbox (12)")), {"kind": "navigate", "path": "/inbox"})
        self.assertEqual(command_after(lambda: tray.click_in_group("New chat")),
                         {"chord": ["mod", "N"], "kind": "chord"})
        # The page's own item under a tray id answers first, as every tray choice passes the menu handler.
        self.assertEqual(command_after(lambda: tray.click("Open DAZO")),
                         {"kind": "navigate", "path": "/from-tray-open"})

        tray.click("Quit DAZO")
        self.assertEqual(shell.wait(30), 0)

    def test_a_left_click_brings_the_main_window_back_and_other_clicks_do_not(self):
        peers = Peers(self.session, "watcher")
        self.addCleanup(peers.close)
        self.workspace_page(WAIT_FOR + """
          window.addEventListener("focus", () => report({ step: "focus" }));
          window.addEventListener("blur", () => report({ step: "blur" }));
          (async function () {
            await call("desktop_ready", { seated: true });
            report({ step: "main" });
            await waitFor("/go-open");
            report({ step: "opened", r: await call("desktop_open_window", { path: "/second" }) });
          })();
        """, head="<style>html, body { background: #ff0000; }</style>")
        self.workspace_page("report({ step: 'second' });", path="/second",
                            head="<style>html, body { background: #0000ff; }</style>")
        shell = self.session.launch()
        tray = self.item(peers)
        self.ws.wait_report(lambda r: r.get("step") == "main", timeout=60)
        main = self.session.wait_for_window()[0]
        red, blue, spot = (255, 0, 0), (0, 0, 255), (640, 400)

        def wait_pixel(colour):
            deadline = time.monotonic() + 20
            while self.session.pixel(*spot) != colour and time.monotonic() < deadline:
                time.sleep(0.3)
            return self.session.pixel(*spot)

        self.ws.page("/go-open", "go")
        self.assertEqual(self.ws.wait_report(lambda r: r.get("step") == "opened")["r"],
                         {"ok": True, "value": None})
        self.ws.wait_report(lambda r: r.get("step") == "second")
        self.ws.wait_report(lambda r: r.get("step") == "blur")
        # Without a window manager both windows sit at the top left, the extra one over the main one; moved a
        # little, it is drawn, and the spot is on both.
        extra = [w for w in self.session.wait_for_window(count=2) if w != main][0]
        self.session.xdotool("windowmove", extra, "0", "100")
        self.assertEqual(wait_pixel(blue), blue)

        # A middle and a right click leave the windows as they are. Hosts have their answer before the click is
        # handled, so the windows are given a moment.
        self.drain()
        tray.press("SecondaryActivate")
        tray.press("ContextMenu", 10, 10)
        time.sleep(1.5)
        self.assertEqual(self.session.pixel(*spot), blue)
        self.assertFalse([r for r in self.drain() if r.get("step") == "focus"])

        tray.press("Activate")
        self.ws.wait_report(lambda r: r.get("step") == "focus")
        self.assertEqual(wait_pixel(red), red)
        self.assertEqual(focused_toplevel(self.session, main), main)
        self.assertEqual(on_top(self.session.display, [main, extra]), main)

        # With only the extra window left, the click makes the main window again.
        close_window(self.session.display, main)
        self.assertEqual(wait_pixel(blue), blue)
        self.assertIsNone(shell.poll())
        tray.press("Activate")
        self.ws.wait_report(lambda r: r.get("step") == "main", timeout=60)
        again = [w for w in self.session.wait_for_window(count=2) if w != extra][0]
        self.assertNotEqual(again, main)
        # A new window is drawn late under Xvfb; its place in the stack and the focus show it came to the front.
        self.assertEqual(on_top(self.session.display, [again, extra]), again)
        self.assertEqual(focused_toplevel(self.session, again), again)
        self.assertIsNone(shell.poll())

    def drain(self):
        out = []
        while not self.ws.reports.empty():
            out.append(self.ws.reports.get())
        return out

    def test_without_a_tray_host_the_shell_runs_on_and_registers_when_one_starts(self):
        self.workspace_page("""
          (async function () {
            const badge = await call("desktop_set_badge", { count: 3 });
            const menu = await call("desktop_set_menu", { items: [] });
            report({ step: "done", badge, menu });
          })();
        """)
        shell = self.session.launch()
        r = self.ws.wait_report(lambda r: r.get("step") == "done", timeout=60)
        self.assertEqual((r["badge"], r["menu"]), ({"ok": True, "value": None},) * 2)
        self.assertIsNone(shell.poll())
        out = self.session.output(shell)
        self.assertEqual(out.count("[tray] no tray host"), 1, out)
        self.assertNotIn("Failed to setup app", out)

        # A host that starts later, and one that restarts, each get the item, menu and tooltip as they stand.
        for start in ("later", "restarted"):
            with self.subTest(start):
                peers = Peers(self.session, "watcher")
                try:
                    tray = self.item(peers)
                    state = tray.wait_for(lambda s: True)
                    self.assertEqual((state["entries"][2], state["tooltip"]),
                                     ("Inbox (3)", "DAZO \u00b7 3 in your Inbox"))
                finally:
                    peers.close()
        self.assertIsNone(shell.poll())


    def test_without_libunity_the_badge_is_absent_and_the_tray_stays(self):
        # The library is hidden from this one process only, in a private mount namespace.
        library = os.path.realpath("/usr/lib/x86_64-linux-gnu/libunity.so.9")
        hide = "mount --bind /dev/null %s" % library if os.path.exists(library) else "true"
        if subprocess.run(["unshare", "-m", "sh", "-c", hide], capture_output=True).returncode != 0:
            self.skipTest("needs a private mount namespace (unshare -m) to hide the library")
        peers = Peers(self.session, "watcher", "badge")
        self.addCleanup(peers.close)
        self.workspace_page("""
          (async function () {
            const badge = await call("desktop_set_badge", { count: 3 });
            const menu = await call("desktop_set_menu", { items: [] });
            report({ step: "done", badge, menu });
          })();
        """)
        shell = self.session.launch("-m", "sh", "-c", hide + ' && exec "$0"', os.environ["DAZO_SHELL_BINARY"],
                                    binary="unshare")
        r = self.ws.wait_report(lambda r: r.get("step") == "done", timeout=60)
        self.assertEqual((r["badge"], r["menu"]), ({"ok": True, "value": None},) * 2)
        tray = self.item(peers)
        self.assertEqual(tray.wait_for(lambda s: s["entries"][2] == "Inbox (3)")["tooltip"],
                         "DAZO \u00b7 3 in your Inbox")
        self.assertIsNone(shell.poll())
        self.assertNotIn("Failed to setup app", self.session.output(shell))
        self.assertEqual([r for r in peers.records.queue if "badge" in r], [])


class Notifications(ShellTestCase):
    def test_title_and_body_reach_the_notification_server(self):
        peers = Peers(self.session, "notifications")
        self.addCleanup(peers.close)
        self.workspace_page("""
          (async function () {
            const out = [];
            out.push(await call("desktop_notify", { title: "Hello", body: "World" }));
            out.push(await call("desktop_notify", { title: "Only", body: " \\n\\u00a0 " }));
            out.push(await call("desktop_notify", { title: "Spaced", body: "  x  " }));
            out.push(await call("desktop_notify", { title: "", body: null }));
            out.push(await call("desktop_notify", { body: "no title" }));
            report({ step: "notified", out });
          })();
        """)
        self.session.launch()
        r = self.ws.wait_report(lambda r: r.get("step") == "notified", timeout=60)
        self.assertEqual(r["out"][:4], [{"ok": True, "value": None}] * 4)
        self.assertFalse(r["out"][4]["ok"])
        self.assertIn("title", r["out"][4]["error"])
        seen = [peers.wait(lambda r: "notify" in r)["notify"] for _ in range(4)]
        self.assertEqual([(n["app_name"], n["summary"], n["body"]) for n in seen],
                         [("DAZO Dev", "Hello", "World"), ("DAZO Dev", "Only", ""), ("DAZO Dev", "Spaced", "  x  "),
                          ("DAZO Dev", "", "")])


class Surfaces(ShellTestCase):
    def window_ids(self):
        return self.session.wait_for_window(count=2)

    def prefs(self):
        with open(self.session.prefs_path()) as f:
            return json.load(f)

    def test_theme_recolours_every_window_and_is_stored(self):
        self.workspace_page(WAIT_FOR + """
          (async function () {
            const opened = await call("desktop_open_window", { path: "/second" });
            report({ step: "opened", opened });
            await waitFor("/go-dark");
            report({ step: "dark", r: await call("desktop_set_theme", { theme: "dark" }) });
            await waitFor("/go-light");
            report({ step: "light", r: await call("desktop_set_theme", { theme: "DARK" }) });
          })();
        """)
        self.workspace_page("report({ step: 'second', href: location.href });", path="/second")
        self.session.launch()
        self.assertEqual(self.ws.wait_report(lambda r: r.get("step") == "opened", timeout=60)["opened"],
                         {"ok": True, "value": None})
        self.assertEqual(self.ws.wait_report(lambda r: r.get("step") == "second")["href"], self.ws.origin + "/second")
        ids = self.window_ids()
        # Without a window manager both windows sit at the top left; move one
        # down so that each has a stretch of screen of its own.
        self.session.xdotool("windowmove", ids[-1], "0", "700")
        time.sleep(1.0)
        own_spots = [(640, 400), (640, 950)]
        self.assertEqual([self.session.pixel(*p) for p in own_spots], [(255, 255, 255)] * 2)

        for step, colour, stored in (("dark", (0x13, 0x14, 0x16), "dark"), ("light", (255, 255, 255), "light")):
            self.ws.page("/go-" + step, "go")
            self.assertEqual(self.ws.wait_report(lambda r: r.get("step") == step)["r"], {"ok": True, "value": None})
            deadline = time.monotonic() + 10
            while [self.session.pixel(*p) for p in own_spots] != [colour] * 2 and time.monotonic() < deadline:
                time.sleep(0.3)
            self.assertEqual([self.session.pixel(*p) for p in own_spots], [colour] * 2, step)
            self.assertEqual(self.prefs()["theme"], stored)

    def test_links_leave_only_for_web_mail_and_phone_and_intake_keeps_nothing(self):
        opened_file = os.path.join(self.session.dir, "opened.txt")
        handler = os.path.join(self.session.dir, "browser.sh")
        with open(handler, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s" "$1" > "%s.tmp" && mv "%s.tmp" "%s"\n' % ((opened_file,) * 3))
        os.chmod(handler, 0o755)
        apps = os.path.join(self.session.data_home, "applications")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, "e2e-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=E2E Browser\nExec=%s %%u\nNoDisplay=true\n"
                    "MimeType=x-scheme-handler/https;x-scheme-handler/http;\n" % handler)
        with open(os.path.join(self.session.config_home, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\nx-scheme-handler/https=e2e-browser.desktop\n"
                    "x-scheme-handler/http=e2e-browser.desktop\n")

        self.workspace_page("""
          (async function () {
            const ext = {};
            for (const url of ["file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "example.com"])
              ext[url] = await call("desktop_open_external", { url });
            const opener = await call("plugin:opener|open_url", { url: "file:///etc/passwd" });
            const web = await call("desktop_open_external", { url: "HTTPS://127.0.0.1:1/Path?q=1" });
            const intake = {
              store: await call("intake_store_bearer", { token: "secret", captureUrl: null }),
              storeNoToken: await call("intake_store_bearer", { captureUrl: "https://x" }),
              read: await call("intake_read_bearer"),
              mark: await call("intake_mark_posted", { id: "a" }),
              markNumber: await call("intake_mark_posted", { id: 5 }),
              config: await call("intake_write_config", { captureUrl: "" }),
              configNull: await call("intake_write_config", { captureUrl: null }),
            };
            const drain = await call("intake_drain_queue");
            intake.drain = drain;
            intake.drainKeys = Object.keys(drain.value);
            const notify = await call("desktop_notify", { title: "nobody listens" });
            report({ step: "links", ext, opener, web, intake, notify });
          })();
        """)
        self.session.launch()
        r = self.ws.wait_report(lambda r: r.get("step") == "links", timeout=60)
        refused = {"ok": False, "error": "only web, mail and phone links open outside"}
        self.assertEqual(r["ext"], {"file:///etc/passwd": refused, "javascript:alert(1)": refused,
                                    "smb://host/share": refused,
                                    "example.com": {"ok": False, "error": "relative URL without a base"}})
        self.assertEqual(r["opener"], refused)
        self.assertEqual(r["web"], {"ok": True, "value": None})
        deadline = time.monotonic() + 20
        while not os.path.exists(opened_file) and time.monotonic() < deadline:
            time.sleep(0.2)
        with open(opened_file) as f:
            self.assertEqual(f.read(), "https://127.0.0.1:1/Path?q=1")

        intake = r["intake"]
        null = {"ok": True, "value": None}
        for key in ("store", "read", "mark", "config"):
            self.assertEqual(intake[key], null, key)
        for key, arg in (("storeNoToken", "token"), ("markNumber", "id"), ("configNull", "captureUrl")):
            self.assertFalse(intake[key]["ok"], key)
            self.assertIn(arg, intake[key]["error"], key)
        self.assertEqual(intake["drain"], {"ok": True, "value": {"items": [], "group_path": None}})
        self.assertEqual(intake["drainKeys"], ["items", "group_path"])
        # No notification service on this bus: the call still answers at once.
        self.assertEqual(r["notify"], null)


if __name__ == "__main__":
    unittest.main()

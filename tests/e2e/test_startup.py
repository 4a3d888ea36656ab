"""Start-up failures and what survives a run: fatal messages, window geometry."""

import json
import os
import re
import signal
import subprocess
import time
import unittest

from harness import ShellTestCase
from x11_peer import DisplayHold, request_close


def window_geometry(session, wid):
    """((x, y), (width, height)) of a window as the X server has it."""
    out = session.xdotool("getwindowgeometry", wid).stdout
    position = re.search(r"Position: (-?\d+),(-?\d+)", out)
    size = re.search(r"Geometry: (\d+)x(\d+)", out)
    return (int(position[1]), int(position[2])), (int(size[1]), int(size[2]))


class FatalStarts(ShellTestCase):
    def run_to_end(self, **env):
        proc = self.session.launch(**env)
        try:
            proc.wait(60)
        except subprocess.TimeoutExpired:
            self.fail("the shell kept running")
        return proc.returncode, self.session.output(proc)

    def test_a_home_that_is_no_url_stops_before_any_window(self):
        code, out = self.run_to_end(DAZO_HOME_URL="::not a url::")
        self.assertEqual(code, -signal.SIGABRT)
        self.assertIn("DAZO desktop home is a URL: ", out)

    def test_no_display_stops_the_build(self):
        code, out = self.run_to_end(DISPLAY="")
        self.assertEqual(code, -signal.SIGABRT)
        self.assertIn("DAZO desktop failed to start: ", out)

    def test_a_refused_capability_ends_set_up(self):
        # An opaque home origin yields no usable URL pattern for the workspace's rights.
        code, out = self.run_to_end(DAZO_HOME_URL="data:text/html,home")
        self.assertEqual(code, -signal.SIGABRT)
        self.assertIn("Failed to setup app: ", out)


class RestartingShellTestCase(ShellTestCase):
    """Starts the shell more than once on one display."""

    def setUp(self):
        super().setUp()
        self.display_hold = DisplayHold(self.session.display)

    def tearDown(self):
        self.display_hold.close()  # while the display is still there
        super().tearDown()


class WindowGeometry(RestartingShellTestCase):
    def test_geometry_is_kept_across_runs_but_visibility_is_not(self):
        self.ws.hold["/"] = 30  # keep the boot page up; nothing here needs the workspace
        shell = self.session.launch()
        wid = self.session.wait_for_window()[0]
        self.session.xdotool("windowsize", wid, "1000", "700")
        time.sleep(1)
        self.assertEqual(self.session.stop(shell), 0)
        state_file = os.path.join(os.path.dirname(self.session.prefs_path()), ".window-state.json")
        with open(state_file) as f:
            state = json.load(f)
        self.assertEqual((state["main"]["width"], state["main"]["height"]), (1000, 700))
        self.assertNotIn("visible", state["main"])

        self.session.launch()
        wid = self.session.wait_for_window()[0]
        geometry = self.session.xdotool("getwindowgeometry", wid).stdout
        self.assertIn("Geometry: 1000x700", geometry)

    def test_closing_the_window_keeps_its_size_and_position(self):
        self.ws.hold["/"] = 30
        shell = self.session.launch()
        wid = self.session.wait_for_window()[0]
        self.session.xdotool("windowsize", wid, "900", "640")
        self.session.xdotool("windowmove", wid, "130", "90")
        time.sleep(1)
        request_close(self.session.display, wid)
        try:
            shell.wait(30)
        except subprocess.TimeoutExpired:
            self.fail("closing the last window did not end the shell")
        self.assertEqual(shell.returncode, 0)
        with open(self.state_file()) as f:
            main = json.load(f)["main"]
        self.assertEqual((main["width"], main["height"], main["x"], main["y"]), (900, 640, 130, 90))

        self.session.launch()
        wid = self.session.wait_for_window()[0]
        self.assertEqual(window_geometry(self.session, wid), ((130, 90), (900, 640)))

    def state_file(self):
        return os.path.join(os.path.dirname(self.session.prefs_path()), ".window-state.json")


class StateFiles(RestartingShellTestCase):
    """What stands in the configuration directory never stops the start, is
    never written through, and never puts the window off the screen."""

    def config_dir(self):
        directory = os.path.dirname(self.session.prefs_path())
        os.makedirs(directory, exist_ok=True)
        return directory

    def path(self, name):
        return os.path.join(self.config_dir(), name)

    def start_and_stop(self, page_js=None):
        """Starts the shell, waits for its window (and the page's report), stops it
        politely; the window's ((x, y), (width, height)) while it ran."""
        if page_js:
            self.workspace_page(page_js)
        else:
            self.ws.hold["/"] = 30
        shell = self.session.launch()
        try:
            wid = self.session.wait_for_window()[0]
        except AssertionError as e:
            # Say why: the shell's own words, and whether the display is still there.
            raise AssertionError("%s; shell status %s, display server status %s; shell output: %s" % (
                e, shell.poll(), self.session.procs[0].poll(), self.session.output(shell))) from None
        if page_js:
            self.ws.wait_report(lambda r: r.get("step") == "done")
        geometry = window_geometry(self.session, wid)
        self.assertEqual(self.session.stop(shell), 0, self.session.output(shell))
        return geometry

    def saved_main(self):
        with open(self.path(".window-state.json")) as f:
            return json.load(f)["main"]

    def test_files_that_are_not_regular_files(self):
        for name, make in ((".window-state.json", os.mkdir),
                           (".window-state.json", os.mkfifo),
                           ("desktop.json", os.mkfifo)):
            path = self.path(name)
            if os.path.isdir(path):
                os.rmdir(path)
            elif os.path.lexists(path):
                os.unlink(path)
            make(path)
            with self.subTest(name=name, kind="directory" if os.path.isdir(path) else "FIFO"):
                self.start_and_stop()
                # The shell's own save replaces what it could not read.
                if name == ".window-state.json" and not os.path.isdir(path):
                    self.assertIn("width", self.saved_main())

    def test_links_planted_at_the_temporary_names_are_not_followed(self):
        victims = {}
        for temporary in ("desktop.json.tmp", ".window-state.json.tmp"):
            victim = os.path.join(self.session.dir, "victim-of-" + temporary)
            with open(victim, "w") as f:
                f.write("keep me")
            os.symlink(victim, self.path(temporary))
            victims[temporary] = victim
        self.start_and_stop("""
          call("desktop_set_theme", { theme: "dark" }).then((r) => report({ step: "done", r }));
        """)
        for temporary, victim in victims.items():
            with open(victim) as f:
                self.assertEqual(f.read(), "keep me", temporary)
            self.assertFalse(os.path.lexists(self.path(temporary)), temporary)
        for name in ("desktop.json", ".window-state.json"):
            self.assertFalse(os.path.islink(self.path(name)), name)
        with open(self.session.prefs_path()) as f:
            self.assertEqual(json.load(f)["theme"], "dark")
        self.assertIn("width", self.saved_main())

    def test_stored_geometry_that_does_not_fit_the_screen_is_not_applied(self):
        base = {"maximized": False, "decorated": True, "fullscreen": False}
        cases = [
            ("far off the top left", {"x": -100000, "y": -100000, "width": 900, "height": 600}, (900, 600)),
            ("far off the bottom right", {"x": 100000, "y": 100000, "width": 900, "height": 600}, (900, 600)),
            ("larger than the screen", {"x": 0, "y": 0, "width": 100000, "height": 100000}, None),
        ]
        for name, stored, size in cases:
            with self.subTest(name):
                with open(self.path(".window-state.json"), "w") as f:
                    json.dump({"main": dict(base, **stored)}, f)
                (x, y), (width, height) = self.start_and_stop()
                # The screen is 1280x1024 with no panels: its whole area is work area.
                self.assertTrue(0 <= x and 0 <= y and x + width <= 1280 and y + height <= 1024,
                                ((x, y), (width, height)))
                if size:
                    self.assertEqual((width, height), size)
                saved = self.saved_main()
                self.assertTrue(0 <= saved["x"] and saved["x"] + saved["width"] <= 1280, saved)


if __name__ == "__main__":
    unittest.main()

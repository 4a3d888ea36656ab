"""Start-up failures and what survives a run: fatal messages, window geometry."""

import json
import os
import signal
import subprocess
import time
import unittest

from harness import ShellTestCase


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


class WindowGeometry(ShellTestCase):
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


if __name__ == "__main__":
    unittest.main()

"""The harness's rule for what in a shell's output fails a test."""

import unittest

from harness import shell_fault


class ShellFaultRule(unittest.TestCase):
    def test_lines_that_fail_and_lines_that_do_not(self):
        cases = [
            # A critical with no domain is the program's own.
            ("** (dazo-desktop:7): CRITICAL **: 10:00:00.000: the page went away", True),
            # An assertion in a function the shell calls: the shell may have passed the bad value.
            ("(dazo-desktop:7): GLib-GObject-CRITICAL **: 10:00:00.000: g_object_unref: assertion "
             "'G_IS_OBJECT (object)' failed", True),
            ("(dazo-desktop:7): Gtk-CRITICAL **: 10:00:00.000: gtk_widget_destroy: assertion "
             "'GTK_IS_WIDGET (widget)' failed", True),
            # The tray library creating its D-Bus proxy before it has a bus: the shell never calls that.
            ("(dazo-desktop:7): GLib-GIO-CRITICAL **: 10:00:00.000: g_dbus_proxy_new: assertion "
             "'G_IS_DBUS_CONNECTION (connection)' failed", False),
            # WebKit's web process shares the shell's log but is another program.
            ("(WebKitWebProcess:9108): GLib-GObject-CRITICAL **: 01:49:43.279: g_object_ref: assertion "
             "'G_IS_OBJECT (object)' failed", False),
            # A library's own text in its own domain.
            ("(dazo-desktop:7): LIBDBUSMENU-GLIB-CRITICAL **: 10:00:00.000: no menu to export", False),
            # Sanitizer reports always fail.
            ("==12==ERROR: AddressSanitizer: heap-use-after-free on address 0x6020", True),
            ("WARNING: ThreadSanitizer: data race (pid=12)", True),
            ("src/tray/tray.cc:10:5: runtime error: signed integer overflow", True),
            ("==12==ERROR: LeakSanitizer: detected memory leaks", True),
            ("[tray] no indicator library, the tray icon is not shown", False),
        ]
        for line, fails in cases:
            with self.subTest(line=line):
                output = "[shell] started\n" + line + "\n"
                self.assertEqual(shell_fault(output) is not None, fails)


if __name__ == "__main__":
    unittest.main()

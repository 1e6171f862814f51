"""Starting where there is no desktop to show the program on: Qt's offscreen
platform, no display at all, a display that is gone, a display that is full."""

import os
import subprocess
import unittest

import x_clients
from kelvo_desktop import WAIT, Desktop, Kelvo, SharedDesktopTest, wait_for
from test_stderr_takes_nothing import Pipe

PRODUCT = os.environ.get("KELVO_PRODUCT", "")
NO_DESKTOP = ("kelvo: Keine grafische Arbeitsumgebung gefunden: weder ein X-Server noch eine "
              "Wayland-Sitzung ist erreichbar.\n")


class OffscreenPlatform(SharedDesktopTest):
    """The offscreen platform has no X connection, though a display is there."""

    def test_runs_and_ends_on_the_offscreen_platform(self):
        wrappers = {
            "QT_QPA_PLATFORM": ["env", "QT_QPA_PLATFORM=offscreen"],
            "-platform": ["sh", "-c", 'exec "$0" -platform offscreen'],
        }
        for name, wrapper in wrappers.items():
            with self.subTest(name):
                kelvo = Kelvo(self.desktop, (45, 50, 50))
                self.addCleanup(kelvo.cleanup)
                kelvo.start(wrapper)
                wait_for(lambda: kelvo.process.poll() is not None or kelvo.state()["ticks"] >= 3,
                         "three ticks")
                self.assertIsNone(kelvo.process.poll(), "the program ended by itself")
                self.assertEqual(kelvo.state()["errors"], [])
                kelvo.stop()
                self.assertEqual(kelvo.process.returncode, 0)


class NoDesktop(unittest.TestCase):
    """The product started where Qt finds no platform to run on."""

    def setUp(self):
        if not PRODUCT:
            self.skipTest("KELVO_PRODUCT is not set")

    @staticmethod
    def environment(**variables):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM")}
        env.update(variables)
        return env

    def start(self, **variables):
        return subprocess.run([PRODUCT], env=self.environment(**variables), capture_output=True,
                              timeout=WAIT)

    def assert_no_desktop(self, run):
        # An exit status, not a signal: no abort and no core dump.
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr.decode(), NO_DESKTOP)

    def test_no_display_of_any_kind(self):
        unused = ":%d" % (900 + os.getpid() % 90)
        cases = {
            "nothing set": {},
            "a display that is not there": {"DISPLAY": unused},
            "a Wayland display that is not there": {"WAYLAND_DISPLAY": "kelvo-gone",
                                                    "XDG_SESSION_TYPE": "wayland"},
        }
        for name, variables in cases.items():
            with self.subTest(name):
                self.assert_no_desktop(self.start(**variables))

    def test_a_stderr_nobody_reads_does_not_hold_the_end_up(self):
        pipe = Pipe(full=True)
        self.addCleanup(pipe.close)
        kelvo = subprocess.Popen([PRODUCT], env=self.environment(), stdout=subprocess.DEVNULL,
                                 stderr=pipe.write_end)
        self.addCleanup(lambda: kelvo.poll() is None and kelvo.kill())
        self.assertEqual(kelvo.wait(timeout=WAIT), 1)

    def test_a_display_that_is_full(self):
        with Desktop(tray=False) as desktop:
            taken = x_clients.fill(desktop.display)
            try:
                self.assertGreater(len(taken), 50)
                self.assert_no_desktop(self.start(DISPLAY=desktop.display))
            finally:
                for client in taken:
                    client.close()


if __name__ == "__main__":
    unittest.main()

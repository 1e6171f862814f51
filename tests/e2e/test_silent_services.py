"""Desktop services that Qt connects to while the program starts, taking the
connection and never answering, as a stopped daemon does: the program starts
without them, says so once, ticks and ends on a signal as ever."""

import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from kelvo_desktop import Desktop, Kelvo, SharedDesktopTest
from test_accessibility import AccessibilityBus, skip_without_screen_reader_bus

SERVER = ["/usr/bin/python3",
          os.path.join(os.path.dirname(os.path.abspath(__file__)), "silent_server.py")]


def runs_and_says(test, kelvo, line):
    """Starts kelvo, waits for its ticks, ends it, and checks that it ended well
    and that line is all it wrote to stderr."""
    test.addCleanup(kelvo.cleanup)
    kelvo.start()
    kelvo.wait_ticks(2)
    kelvo.stop()
    test.assertEqual(kelvo.process.returncode, 0)
    with open(os.path.join(kelvo.dir, "stderr.log"), errors="replace") as f:
        test.assertEqual(f.read(), line)


class SilentServices(SharedDesktopTest):

    def silent_socket(self):
        """The path of a socket that takes connections and never answers."""
        folder = tempfile.mkdtemp(prefix="kelvo-silent-")
        self.addCleanup(shutil.rmtree, folder)
        path = os.path.join(folder, "bus")
        server = subprocess.Popen(SERVER + [path], stdout=subprocess.PIPE)
        self.addCleanup(server.wait)
        self.addCleanup(server.stdout.close)
        self.addCleanup(server.terminate)
        self.assertEqual(server.stdout.readline().strip(), b"ready")
        return path

    def test_an_input_method_that_does_not_answer(self):
        env = {"QT_IM_MODULE": "ibus", "IBUS_ADDRESS": "unix:path=" + self.silent_socket()}
        # The first tick never came while Qt waited for IBus.
        runs_and_says(self, Kelvo(self.desktop, env=env),
                      "kelvo: Die Eingabemethode IBus antwortet nicht; "
                      "Pegel-Blick startet ohne sie.\n")


class SilentAccessibility(unittest.TestCase):
    """Each part of the accessibility services stopped before the start: the bus
    launcher on the session bus, the accessibility bus, the registry on it."""

    def setUp(self):
        skip_without_screen_reader_bus(self)

    def start_with_stopped(self, part):
        desktop = Desktop(session_bus=True).__enter__()
        self.addCleanup(desktop.__exit__, None, None, None)
        bus = AccessibilityBus(desktop)
        bus.start()
        self.addCleanup(bus.stop)
        # The registry starts when first asked for.
        desktop.run(["dbus-send", "--bus=" + bus.address, "--print-reply",
                     "--dest=org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                     "org.freedesktop.DBus.Peer.Ping"])
        pids = {"launcher": [bus.launcher.pid], "bus": bus.launcher_children(),
                "registry": [bus.registry_pid()]}[part]
        self.assertTrue(pids and all(pids), part)
        for pid in pids:
            os.kill(pid, signal.SIGSTOP)
            self.addCleanup(os.kill, pid, signal.SIGCONT)
        desktop.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        # The first tick came late or never while Qt waited.
        runs_and_says(self, Kelvo(desktop),
                      "kelvo: Die Bildschirmleser-Schnittstelle (AT-SPI) "
                      "antwortet nicht; Pegel-Blick startet ohne sie.\n")

    def test_the_launcher_stopped(self):
        self.start_with_stopped("launcher")

    def test_the_accessibility_bus_stopped(self):
        self.start_with_stopped("bus")

    def test_the_registry_stopped(self):
        self.start_with_stopped("registry")


if __name__ == "__main__":
    unittest.main()

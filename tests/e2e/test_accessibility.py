"""What a screen reader gets of the window over AT-SPI: a dialog with its title,
the meters as progress bars named after their labels with their values 0..100,
the labels with their texts, named buttons and the list with its entries; and a
meter's change of value reaches the accessibility bus. Each test has a session
bus of its own with the accessibility bus and registry it brings up, all stopped
by their process ids afterwards."""

import json
import os
import queue
import re
import signal
import subprocess
import threading
import unittest

from kelvo_desktop import KELVO, Desktop, Kelvo, wait_for

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# Debian's python3-pyatspi belongs to Debian's own interpreter.
ATSPI = ["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi.py")]


def process_gone(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(") ", 1)[1].startswith("Z")
    except OSError:
        return True


class AccessibilityBus:
    """The accessibility bus on a desktop's session bus: at-spi-bus-launcher, the bus
    daemon it runs and the registry that bus starts on demand."""

    def __init__(self, desktop):
        self.desktop = desktop

    def start(self):
        self.launcher = self.desktop.start([LAUNCHER])
        self.address = wait_for(self.ask_address, "the accessibility bus")

    def ask_address(self):
        out = self.desktop.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                "/org/a11y/bus", "org.a11y.Bus.GetAddress"]).stdout.decode()
        match = re.search(r'string "([^"]+)"', out)
        return match.group(1) if match else None

    def registry_pid(self):
        out = self.desktop.run(["dbus-send", "--bus=" + self.address, "--print-reply",
                                "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus.GetConnectionUnixProcessID",
                                "string:org.a11y.atspi.Registry"]).stdout.decode()
        match = re.search(r"uint32 (\d+)", out)
        return int(match.group(1)) if match else None

    def launcher_children(self):
        pid = self.launcher.pid
        try:
            with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                return [int(child) for child in f.read().split()]
        except OSError:
            return []

    def stop(self):
        # The registry runs on its own once started; the bus daemon is the launcher's.
        started = [pid for pid in [self.registry_pid()] + self.launcher_children() if pid]
        self.desktop.stop(self.launcher)
        for pid in started:
            if not process_gone(pid):
                os.kill(pid, signal.SIGTERM)
            wait_for(lambda: process_gone(pid), "process %d to end" % pid)



def skip_without_screen_reader_bus(test):
    """Skips test where the test build or the accessibility services are missing."""
    if not KELVO:
        test.skipTest("KELVO_SCRIPTED is not set")
    for needed in (LAUNCHER, ATSPI[0]):
        if not os.path.exists(needed):
            test.skipTest(needed + " is missing (at-spi2-core, python3-pyatspi)")


class ScreenReader(unittest.TestCase):

    def setUp(self):
        skip_without_screen_reader_bus(self)
        self.desktop = Desktop(session_bus=True).__enter__()
        self.addCleanup(self.desktop.__exit__, None, None, None)
        bus = AccessibilityBus(self.desktop)
        bus.start()
        self.addCleanup(bus.stop)
        self.desktop.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.kelvo = Kelvo(self.desktop, (85, 79, 91))
        self.addCleanup(self.kelvo.cleanup)
        self.kelvo.start()
        self.kelvo.tray()
        self.kelvo.double_click_tray()
        self.kelvo.wait_state(lambda s: s["visible"] and s["meters"] == [85, 79, 91],
                              "the window shown with its meters")

    def tree(self):
        out = self.desktop.run(ATSPI + ["tree", str(self.kelvo.process.pid)]).stdout
        return json.loads(out or "null")

    def window(self):
        """The program's window as the registry has it, once it has it."""
        def dialog():
            app = self.tree()
            for child in (app or {}).get("children", []):
                if child["name"] == "QUORVEL - Pegel-Blick":
                    return child
            return None
        return wait_for(dialog, "the window in the accessibility tree")

    def test_roles_names_and_values(self):
        window = self.window()
        self.assertEqual(window["role"], "dialog")
        controls = [node for node in walk(window) if node is not window]
        by_name = {}
        for node in controls:
            by_name.setdefault((node["role"], node["name"]), node)

        for label, value in (("System-Ressourcen", 85), ("User-Ressourcen", 79),
                             ("GDI-Ressourcen", 91)):
            self.assertIn(("label", label), by_name)
            meter = by_name.get(("progress bar", label))
            self.assertIsNotNone(meter, label)
            self.assertEqual(meter["value"], {"current": value, "minimum": 0, "maximum": 100})
            self.assertFalse(meter["focusable"], label)
        for name in ("OK", "Alarm", "Speichern", "Verwerfen"):
            button = by_name.get(("push button", name))
            self.assertIsNotNone(button, name)
            self.assertTrue(button["description"], name)
        self.assertFalse(by_name[("push button", "Speichern")]["focusable"])
        self.assertFalse(by_name[("push button", "Verwerfen")]["focusable"])
        entries = by_name.get(("list", "Alarmschwellen"))
        self.assertIsNotNone(entries)
        self.assertEqual([item["name"] for item in entries["children"]
                          if item["role"] in ("list item", "table cell")],
                         ["10", "20", "30", "40", "50"])
        unnamed = [node["role"] for node in controls
                   if not node["name"] and node["role"] != "filler"]
        self.assertEqual(unnamed, [], "controls without a name")

    def test_a_meter_change_reaches_the_accessibility_bus(self):
        self.window()
        watcher = self.desktop.start(ATSPI + ["values", str(self.kelvo.process.pid)],
                                     stdout=subprocess.PIPE)
        self.addCleanup(watcher.stdout.close)
        # Ended before its output is closed, which the reader below may be reading.
        self.addCleanup(self.desktop.stop, watcher)
        lines = queue.Queue()
        threading.Thread(target=lambda: [lines.put(line) for line in watcher.stdout],
                         daemon=True).start()
        self.assertEqual(lines.get(timeout=20).strip(), b"ready")

        # The program learns of the listener from the registry a moment later:
        # the figure moves until a change is seen, each one a tick apart.
        seen = []
        for sys in range(60, 40, -1):
            self.kelvo.set_readings(sys, 79, 91)
            self.kelvo.wait_state(lambda s: s["meters"][0] == sys, "the meter at %d" % sys)
            try:
                while True:
                    seen.append(json.loads(lines.get(timeout=2)))
                    if seen[-1]["value"]["current"] == sys:
                        break
            except queue.Empty:
                continue
            break
        self.assertTrue(seen, "no value change reached the accessibility bus")
        event = seen[-1]
        self.assertEqual((event["role"], event["name"]), ("progress bar", "System-Ressourcen"))
        self.assertEqual(event["value"]["current"], sys)
        self.assertEqual(seen, [e for e in seen if e["name"] == "System-Ressourcen"],
                         "only the meter that changed")


def walk(node):
    yield node
    for child in node["children"]:
        yield from walk(child)


if __name__ == "__main__":
    unittest.main()

"""The tray icon on desktops whose tray speaks the StatusNotifierItem protocol over
D-Bus (a private session bus with a watcher stand-in), and on one whose watcher has
no tray behind it, where the icon goes to the XEmbed tray as before."""

import subprocess
import unittest

import gauge_pictures
import sni
from kelvo_desktop import KELVO, Desktop, Kelvo, wait_for

TIP = "Sys:85 % User:79 % GDI:91 %"


class SessionBusTest(unittest.TestCase):
    """A desktop with its own session bus and watcher, then Kelvo on both."""

    watcher = ["watch"]

    def setUp(self):
        if not KELVO:
            self.skipTest("KELVO_SCRIPTED is not set")
        self.desktop = Desktop(session_bus=True).__enter__()
        self.addCleanup(self.desktop.__exit__, None, None, None)
        self.watcher_process = self.background(sni.SCRIPT + self.watcher)
        self.assertEqual(self.watcher_process.stdout.readline().strip(), b"ready")
        self.kelvo = Kelvo(self.desktop, (85, 79, 91))
        self.addCleanup(self.kelvo.cleanup)
        self.kelvo.start()

    def background(self, command):
        """A helper on the desktop's bus, whose output the test reads."""
        process = self.desktop.start(command, stdout=subprocess.PIPE)
        self.addCleanup(process.stdout.close)
        return process


class StatusNotifierTray(SessionBusTest):

    def item(self):
        return wait_for(lambda: self.desktop.sni("items"), "the item registered")[0]

    def menu_entry(self, label):
        entries = self.desktop.sni("layout", self.item())["children"]
        return next(e["id"] for e in entries if e["properties"].get("label") == label)

    def test_item_carries_the_tip_the_gauge_and_the_menu(self):
        item = self.item()
        wait_for(lambda: self.desktop.sni("item", item)["ToolTip"][2] == TIP, "the tip on the item")
        self.kelvo.set_readings(42, 79, 91)
        wait_for(lambda: (self.desktop.sni("item", item)["ToolTip"][2] ==
                          "Sys:42 % User:79 % GDI:91 %"),
                 "the new tip on the item")
        # The gauge of the new level goes as a picture (width, height, ARGB bytes) for
        # each size a tray may draw, each in whole pixels: where it stands, how enlarged.
        placed = {16: (0, 0, 1), 22: (3, 3, 1), 24: (4, 4, 1), 32: (0, 0, 2), 44: (6, 6, 2)}
        pictures = self.desktop.sni("item", item)["IconPixmap"]
        self.assertEqual([(w, h) for w, h, _ in pictures], [(s, s) for s in placed])
        for side, _, data in pictures:
            rows = gauge_pictures.argb_rows(side, side, data)
            self.assertEqual(gauge_pictures.find(rows, 4), placed[side], "%d px" % side)

        entries = [e["properties"] for e in self.desktop.sni("layout", item)["children"]]
        self.assertEqual([e.get("label", e.get("type")) for e in entries],
                         ["Pegel-Blick", "Alarm-Liste", "separator", "Ende"])
        self.assertTrue(all(e.get("enabled", True) and e.get("visible", True) for e in entries))
        # A tray keeps its copy of the menu up to date by this signal.
        self.assertIn("LayoutUpdated", self.desktop.sni("menu-signals", item))
        # Through D-Bus only: nothing is embedded in the XEmbed tray as well.
        self.assertEqual(self.kelvo.state()["tray"][2:], [0, 0])

    def test_a_tick_sends_only_what_changed(self):
        item = self.item()
        wait_for(lambda: self.desktop.sni("item", item)["ToolTip"][2] == TIP, "the tip on the item")
        monitor = self.background(["dbus-monitor", "--session", "--profile",
                                   "type=signal,interface=org.kde.StatusNotifierItem"])
        self.kelvo.wait_ticks(3)
        self.kelvo.set_readings(84, 79, 91)  # the tip changes, the gauge stays at 8
        self.kelvo.wait_state(lambda s: s["tip"].startswith("Sys:84 "), "the new tip")
        self.kelvo.wait_ticks(3)
        self.kelvo.set_readings(74, 79, 91)  # both change
        self.kelvo.wait_state(lambda s: s["level"] == 7, "the new level")
        self.kelvo.wait_ticks(3)
        self.desktop.stop(monitor)
        members = [line.split()[-1] for line in monitor.stdout.read().decode().splitlines()
                   if line.startswith("sig") and "org.kde.StatusNotifierItem" in line]
        self.assertEqual(members, ["NewToolTip", "NewToolTip", "NewIcon"])

    def test_activate_shows_and_hides_the_window(self):
        item = self.item()
        self.desktop.sni("activate", item)
        state = self.kelvo.wait_state(lambda s: s["visible"], "the window shown")
        self.assertEqual(state["mode"], "display")
        wait_for(lambda: self.kelvo.map_state() == "IsViewable", "the window mapped")
        # A second click within the double-click interval would be the same
        # gesture and rightly dropped; two ticks are more than a second apart.
        self.kelvo.wait_ticks(2)
        self.desktop.sni("activate", item)
        self.kelvo.wait_state(lambda s: not s["visible"], "the window hidden")

    def test_menu_entries_through_dbus(self):
        self.desktop.sni("click", self.item(), self.menu_entry("Alarm-Liste"))
        state = self.kelvo.wait_state(lambda s: s["visible"] and s["mode"] == "editor",
                                      "the editor")
        self.assertEqual(state["entries"], ["10", "20", "30", "40", "50"])
        self.desktop.sni("click", self.item(), self.menu_entry("Ende"))
        self.assertEqual(self.kelvo.process.wait(20), 0)
        wait_for(lambda: self.desktop.sni("items") == [], "the item gone")


class WatcherWithoutTray(SessionBusTest):
    """A watcher but no tray behind it: the icon goes to the XEmbed tray, where a
    single click does nothing and a double-click carries out "Pegel-Blick"."""

    watcher = ["watch", "--no-host"]

    def test_icon_in_the_xembed_tray_answers_the_double_click_only(self):
        self.assertGreater(self.kelvo.tray()[2], 0)
        self.assertEqual(self.desktop.sni("items"), [])
        self.kelvo.click_tray(1)
        self.kelvo.wait_ticks(3)
        self.assertFalse(self.kelvo.state()["visible"])
        self.kelvo.double_click_tray()
        self.kelvo.wait_state(lambda s: s["visible"], "the window shown by a double-click")


class TrayThatComesAndGoes(SessionBusTest):
    """What no real panel here shows on its own: a tray that speaks D-Bus coming
    to a desktop whose icon sits in the XEmbed tray, going again, and a watcher
    that restarts."""

    watcher = ["watch", "--no-host"]

    def over_xembed(self):
        state = self.kelvo.wait_state(lambda s: s["trayProtocol"] == "xembed"
                                      and s["tray"][2] > 0, "the icon in the XEmbed tray")
        self.assertEqual(state["trayItem"], "")
        wait_for(lambda: self.desktop.sni("items") == [], "no item with the watcher")

    def over_dbus(self):
        state = self.kelvo.wait_state(lambda s: s["trayProtocol"] == "dbus" and s["trayItem"]
                                      and s["tray"] == [0, 0, 0, 0], "the icon over D-Bus alone")
        wait_for(lambda: self.desktop.sni("items") == [state["trayItem"]],
                 "the item with the watcher")
        wait_for(lambda: self.desktop.sni("item", state["trayItem"])["ToolTip"][2] == TIP,
                 "the tip")
        return state["trayItem"]

    def test_icon_moves_to_a_dbus_tray_and_back(self):
        self.over_xembed()
        host = self.background(sni.SCRIPT + ["host"])
        self.assertEqual(host.stdout.readline().strip(), b"ready")
        self.over_dbus()
        self.desktop.stop(host)
        self.over_xembed()
        # The single click is a D-Bus tray's; here the double-click works again.
        self.kelvo.double_click_tray()
        self.kelvo.wait_state(lambda s: s["visible"], "the window shown by a double-click")

    def test_item_registers_again_with_a_restarted_watcher(self):
        host = self.background(sni.SCRIPT + ["host"])
        self.assertEqual(host.stdout.readline().strip(), b"ready")
        self.over_dbus()
        self.desktop.stop(self.watcher_process)
        watcher = self.background(sni.SCRIPT + ["watch"])
        self.assertEqual(watcher.stdout.readline().strip(), b"ready")
        item = self.over_dbus()
        self.desktop.sni("activate", item)
        self.kelvo.wait_state(lambda s: s["visible"], "the window shown by a click")


if __name__ == "__main__":
    unittest.main()

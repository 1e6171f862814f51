"""The whole program in the real panels users run, as a user meets it: the same
cases over a table of hosts (hosts.py), each host on a desktop of its own."""

import os
import unittest

import hosts
from kelvo_desktop import KELVO, WAIT, Desktop, Kelvo, wait_for

TIP = "Sys:85 % User:79 % GDI:91 %"
NO_TRAY = "kelvo: Kein Infobereich (System-Tray) gefunden"
FOUND = "kelvo: Infobereich gefunden"


class HostCases:
    """The cases every host runs; a subclass names the host."""

    host_class = None

    @classmethod
    def setUpClass(cls):
        if not KELVO:
            raise unittest.SkipTest("KELVO_SCRIPTED is not set")
        missing = cls.host_class.missing()
        if missing and not os.environ.get("CI"):
            raise unittest.SkipTest("not installed here: " + ", ".join(missing))
        cls.desktop = Desktop(host=cls.host_class, session_bus=True).__enter__()
        cls.host = cls.desktop.host

    @classmethod
    def tearDownClass(cls):
        cls.desktop.__exit__(None, None, None)

    def setUp(self):
        # A case that stopped the panel leaves it to the next one to start again.
        if self.host.panel is None or self.host.panel.poll() is not None:
            self.host.start()

    def kelvo(self, readings=(85, 79, 91), start=True):
        kelvo = Kelvo(self.desktop, readings)
        self.addCleanup(kelvo.cleanup)
        return kelvo.start() if start else kelvo

    def shot(self, kelvo):
        return self.host.screenshot(os.path.join(kelvo.dir, "screen.png"))

    def wait_icon(self, kelvo, level):
        """Waits until the icon is in the tray by the host's protocol, with the gauge."""
        kelvo.wait_state(lambda s: s["trayProtocol"] == self.host.protocol,
                         "the icon over " + self.host.protocol)
        if self.host.protocol == "dbus":
            wait_for(lambda: self.host.item(kelvo), "the item in the tray")
        x, y, factor = wait_for(lambda: self.host.find_gauge(kelvo, self.shot(kelvo), level),
                                "the gauge of level %d in %s" % (level, self.host.name))
        return x + 8 * factor, y + 8 * factor

    def tip_shown(self, kelvo, tip):
        if self.host.protocol == "dbus":
            item = self.host.item(kelvo)
            properties = item and self.host.sni("item", item)
            return bool(properties) and properties["ToolTip"][2] == tip
        return kelvo.state()["tip"] == tip

    def new_windows(self, action, pid=None):
        """Does something, then waits for a window it opened."""
        before = self.desktop.viewable_windows()
        action()
        return wait_for(lambda: self.desktop.viewable_windows() - before, "a new window")

    def test_icon_tip_and_menu(self):
        kelvo = self.kelvo()
        x, y = self.wait_icon(kelvo, 8)
        state = kelvo.state()
        if self.host.protocol == "dbus":
            # One icon: nothing in the XEmbed tray beside the item.
            self.assertEqual(state["tray"], [0, 0, 0, 0])
            wait_for(lambda: self.tip_shown(kelvo, TIP), "the tip on the item")
            labels = [e["properties"].get("label", e["properties"].get("type"))
                      for e in self.host.sni("layout", self.host.item(kelvo))["children"]]
            self.assertEqual(labels, ["Pegel-Blick", "Alarm-Liste", "separator", "Ende"])
        else:
            self.assertEqual(state["trayItem"], "")
            self.assertGreater(state["tray"][2], 0)
            self.assertEqual(state["tip"], TIP)
            # Resting on the icon shows the tip.
            self.new_windows(lambda: self.desktop.xdotool("mousemove", x, y))
        # The tray's own menu opens on the right button.
        self.desktop.choose_in_menu(lambda: self.host.click(x, y, button=3), ["Escape"])

        kelvo.set_readings(42, 79, 91)
        self.wait_icon(kelvo, 4)
        wait_for(lambda: self.tip_shown(kelvo, "Sys:42 % User:79 % GDI:91 %"), "the new tip")

    def test_a_click_or_a_double_click_toggles_the_window_once(self):
        kelvo = self.kelvo()
        x, y = self.wait_icon(kelvo, 8)
        # Two ticks between gestures: more than the double-click interval, so that
        # each counts on its own.
        if self.host.protocol == "dbus":
            for visible in (True, False):
                self.host.click(x, y)
                kelvo.wait_state(lambda s: s["visible"] == visible, "a click taken")
                kelvo.wait_ticks(2)
        else:
            self.host.click(x, y)
            kelvo.wait_ticks(2)
            self.assertFalse(kelvo.state()["visible"], "a single click on XEmbed does nothing")
        for visible in (True, False):
            self.host.click(x, y, count=2)
            kelvo.wait_state(lambda s: s["visible"] == visible, "the double-click taken")
            wait_for(lambda: (kelvo.map_state() == "IsViewable") == visible, "the map state")
            # Still so once every call of the gesture has come in: toggled once.
            kelvo.wait_ticks(2)
            self.assertEqual(kelvo.state()["visible"], visible)
            self.assertEqual(kelvo.map_state() == "IsViewable", visible)

    def choose(self, kelvo, label, keys):
        """Chooses a menu entry: through the item's menu over D-Bus, or with the
        pointer and keyboard in an XEmbed tray's menu."""
        if self.host.protocol == "dbus":
            item = self.host.item(kelvo)
            entries = self.host.sni("layout", item)["children"]
            entry = next(e["id"] for e in entries if e["properties"].get("label") == label)
            self.host.sni("click", item, entry)
        else:
            x, y = self.wait_icon(kelvo, kelvo.state()["level"])
            self.desktop.choose_in_menu(lambda: self.host.click(x, y, button=3), keys)

    def test_menu_commands_and_ende(self):
        kelvo = self.kelvo()
        self.wait_icon(kelvo, 8)
        self.choose(kelvo, "Alarm-Liste", ["Down", "Down", "Return"])
        state = kelvo.wait_state(lambda s: s["visible"] and s["mode"] == "editor", "the editor")
        self.assertEqual(state["entries"], ["10", "20", "30", "40", "50"])
        item = self.host.item(kelvo)
        self.choose(kelvo, "Ende", ["Up", "Return"])
        self.assertEqual(kelvo.process.wait(WAIT), 0)
        if item:
            wait_for(lambda: item not in self.host.items(), "the item gone")
        wait_for(lambda: not self.host.gauge_shown(kelvo, self.shot(kelvo)), "the icon gone")

    def test_tray_started_after_kelvo(self):
        self.host.stop()
        kelvo = self.kelvo()
        wait_for(lambda: NO_TRAY in kelvo_stderr(kelvo), "the word that no tray is there")
        kelvo.wait_ticks(2)
        self.host.start()
        self.wait_icon(kelvo, 8)
        wait_for(lambda: self.tip_shown(kelvo, TIP), "the tip")
        wait_for(lambda: FOUND in kelvo_stderr(kelvo), "the word that the tray is found")

    def test_panel_restarted(self):
        kelvo = self.kelvo()
        self.wait_icon(kelvo, 8)
        self.host.stop()
        kelvo.set_readings(25, 79, 91)
        kelvo.wait_state(lambda s: s["level"] == 2, "level 2")
        self.host.start()
        self.wait_icon(kelvo, 2)
        wait_for(lambda: self.tip_shown(kelvo, "Sys:25 % User:79 % GDI:91 %"), "the tip")


def kelvo_stderr(kelvo):
    with open(os.path.join(kelvo.dir, "stderr.log"), errors="replace") as f:
        return f.read()


# One test class a host, so that CTest runs the hosts side by side.
for _host in hosts.HOSTS:
    _name = _host.__name__ + "Test"
    globals()[_name] = type(_name, (HostCases, unittest.TestCase), {"host_class": _host})


if __name__ == "__main__":
    unittest.main()

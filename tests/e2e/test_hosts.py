"""The whole program in the real panels and desktops users run, as a user meets
it: the same cases over a table of hosts (hosts.py, desktops.py), each host on a
desktop of its own. Each host says what its users get (kelvo_desktop.Host): how
many clicks show or hide the window, whether a click opens the menu, whether
there are tips, whether a window can stay above the others."""

import os
import subprocess
import unittest

import desktops
import hosts
from kelvo_desktop import WAIT, Kelvo, SharedDesktopTest, wait_for

TIP = "Sys:85 % User:79 % GDI:91 %"
NO_TRAY = "kelvo: Kein Infobereich (System-Tray) gefunden"
FOUND = "kelvo: Infobereich gefunden"
# Another program's window, which a user clicks into: xev's, a plain X window
# (through Xwayland on a Wayland desktop).
OTHER = "Event Tester"
# A start or a restart of the tray that loses the icon one time in four passes
# twenty tries less than once in three hundred (0.75 ** 20 < 0.0032).
TRIES = 20


class HostCases:
    """The cases every host runs; a subclass names the host."""

    session_bus = True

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
        """Waits until the icon is in the tray by the host's protocol, with the
        gauge; returns the middle of the icon."""
        kelvo.wait_state(lambda s: s["trayProtocol"] == self.host.protocol,
                         "the icon over " + self.host.protocol)
        # The pointer away from the panel: a tray lights up the icon under it.
        width, height = self.host.screen_size()
        self.host.move(width // 2, height // 2)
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

    def other_window(self):
        """Another program's window, large, with the focus."""
        other = self.desktop.start(["xev", "-geometry", "900x700+0+0"])
        self.addCleanup(self.desktop.stop, other)
        return wait_for(lambda: (lambda w: w if w and w.focused else None)(
            self.host.window(None, OTHER)), "the other window with the focus")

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
        if self.host.shows_tip:
            # Resting on the icon shows the tip.
            self.host.show_tip(x, y)
        # The tray's own menu opens as its users open it.
        self.host.open_menu(x, y)
        self.host.close_menu()

        kelvo.set_readings(42, 79, 91)
        self.wait_icon(kelvo, 4)
        wait_for(lambda: self.tip_shown(kelvo, "Sys:42 % User:79 % GDI:91 %"), "the new tip")

    def test_the_gesture_toggles_the_window_once(self):
        kelvo = self.kelvo()
        x, y = self.wait_icon(kelvo, 8)
        shown = lambda: kelvo.window() is not None  # noqa: E731
        # Two ticks between gestures: more than the double-click interval, so that
        # each counts on its own.
        if self.host.toggle_clicks == 1:
            for visible in (True, False):
                self.host.click(x, y)
                kelvo.wait_state(lambda s: s["visible"] == visible, "a click taken")
                wait_for(lambda: shown() == visible, "the window as the host shows it")
                kelvo.wait_ticks(2)
        else:
            self.host.click(x, y)
            if self.host.click_opens_menu:
                wait_for(self.host.menu_open, "the menu opened by a click")
                self.host.close_menu()
            kelvo.wait_ticks(2)
            self.assertFalse(kelvo.state()["visible"], "a single click shows no window")
        for visible in (True, False):
            self.host.click(x, y, count=2)
            kelvo.wait_state(lambda s: s["visible"] == visible, "the double-click taken")
            wait_for(lambda: shown() == visible, "the window as the host shows it")
            # Still so once every call of the gesture has come in: toggled once.
            kelvo.wait_ticks(2)
            self.assertEqual(kelvo.state()["visible"], visible)
            self.assertEqual(shown(), visible)
            if self.host.click_opens_menu:
                self.assertFalse(self.host.menu_open(), "no menu left open by a double-click")

    def test_menu_commands_and_ende(self):
        kelvo = self.kelvo()
        x, y = self.wait_icon(kelvo, 8)
        self.host.choose(kelvo, x, y, "Alarm-Liste")
        state = kelvo.wait_state(lambda s: s["visible"] and s["mode"] == "editor", "the editor")
        self.assertEqual(state["entries"], ["10", "20", "30", "40", "50"])
        item = self.host.item(kelvo)
        self.host.choose(kelvo, x, y, "Ende")
        self.assertEqual(kelvo.process.wait(WAIT), 0)
        if item:
            wait_for(lambda: self.host.item(kelvo) is None, "the item gone")
        wait_for(lambda: not self.host.gauge_shown(kelvo, self.shot(kelvo)), "the icon gone")
        # What "Ende" costs the desktop: no launch left waiting for a program
        # that has gone (a busy pointer, and the screen drawn again and again
        # until the desktop gives up on it).
        wait_for(lambda: not self.host.pending_launches(), "no launch left pending", 5)
        self.assertIsNone(self.host.panel.poll(), "the panel still runs")

    def test_pegel_blick_from_the_menu_hides_the_window_in_front(self):
        kelvo = self.kelvo()
        x, y = self.wait_icon(kelvo, 8)
        self.host.choose(kelvo, x, y, "Pegel-Blick")
        # Where no window stays on top, one in front is one with the keyboard;
        # the menu takes it while it is open.
        kelvo.wait_state(lambda s: s["visible"] and (s["active"] or self.host.keeps_above),
                         "the window shown in front")
        # Two ticks: more than the double-click interval, so that the second
        # choice counts on its own.
        kelvo.wait_ticks(2)
        self.host.choose(kelvo, x, y, "Pegel-Blick")
        kelvo.wait_state(lambda s: not s["visible"], "the window hidden")

    def test_tray_started_after_kelvo(self):
        self.host.stop()
        kelvo = self.kelvo()
        wait_for(lambda: NO_TRAY in kelvo_stderr(kelvo), "the word that no tray is there")
        kelvo.wait_ticks(2)
        self.host.start()
        self.wait_icon(kelvo, 8)
        wait_for(lambda: self.tip_shown(kelvo, TIP), "the tip")
        wait_for(lambda: FOUND in kelvo_stderr(kelvo), "the word that the tray is found")

    def test_panel_restarted_many_times(self):
        kelvo = self.kelvo()
        self.wait_icon(kelvo, 8)
        for system, level in ((25, 2), (85, 8), (45, 4), (65, 6), (15, 1)):
            with self.subTest(restart_to_level=level):
                self.host.stop(panel_only=True)
                kelvo.set_readings(system, 79, 91)
                kelvo.wait_state(lambda s: s["level"] == level, "level %d" % level)
                self.host.start()
                self.wait_icon(kelvo, level)
                wait_for(lambda: self.tip_shown(kelvo, "Sys:%d %% User:79 %% GDI:91 %%" % system),
                         "the tip")

    def test_an_alarm_and_a_click_into_another_window(self):
        kelvo = self.kelvo(readings=(85, 79, 91))
        self.wait_icon(kelvo, 8)
        other = self.other_window()
        self.host.watch_notifications()
        kelvo.set_readings(45, 79, 91)
        kelvo.wait_state(lambda s: s["visible"] and s["flags"] == [5], "the alarm")
        # The window comes up with the focus; the user clicks elsewhere after that.
        window = wait_for(lambda: (lambda w: w if w and w.focused else None)(kelvo.window()),
                          "the window shown with the focus")
        x, y = outside(other, window)
        self.host.click(x, y)
        wait_for(lambda: getattr(self.host.window(None, OTHER), "focused", False),
                 "the other window with the focus")
        if self.host.keeps_above:
            # The window stays above the window the user works in.
            kelvo.wait_ticks(2)
            window, other = kelvo.window(), self.host.window(None, OTHER)
            self.assertIsNotNone(window, "the window still shown")
            self.assertTrue(self.host.above(window, other), "the window above the other")
            return
        # Where no window stays above, the alarm is not lost under the other
        # window: the icon asks for attention, a notification tells the figure,
        # and the tray's gesture brings the window back to the front.
        item = self.host.item(kelvo)
        wait_for(lambda: self.host.sni("item", item)["Status"] == "NeedsAttention",
                 "the item asking for attention")
        wait_for(lambda: [n for n in self.host.notifications() if "45 %" in n["body"]],
                 "a notification with the figure")
        x, y = self.wait_icon(kelvo, 4)
        self.host.click(x, y, count=self.host.toggle_clicks)
        wait_for(lambda: getattr(kelvo.window(), "focused", False), "the window in front")
        kelvo.wait_ticks(2)
        self.assertTrue(kelvo.state()["visible"])
        self.assertTrue(kelvo.window().focused)
        # A gesture that hides the window needs no activation token; the tray still
        # offers one for the next, which shows the window with the focus.
        self.host.click(x, y, count=self.host.toggle_clicks)
        kelvo.wait_state(lambda s: not s["visible"], "the window hidden")
        # Apart by more than a double-click: one gesture, not the rest of the last.
        kelvo.wait_ticks(1)
        self.host.click(x, y, count=self.host.toggle_clicks)
        wait_for(lambda: getattr(kelvo.window(), "focused", False), "the window in front again")
        # Each token taken or refused: no launch of the tray's waits for a window.
        pending = getattr(self.host, "pending_launches", None)
        if pending:
            wait_for(lambda: not pending(), "no launch left pending", 5)


def outside(other, window):
    """A place in the other window that the window does not cover."""
    for x, y in ((other.x + 40, other.y + other.height - 40),
                 (other.x + other.width - 40, other.y + other.height - 40),
                 (other.x + other.width - 40, other.y + 40), (other.x + 40, other.y + 40)):
        if not window.contains(x, y):
            return x, y
    raise AssertionError("the window covers the other one")


class Races:
    """Where the tray's start or its restart races with the item's own set-up,
    and "Ende" with the desktop's launch that a menu entry starts (GNOME's
    AppIndicator extension), each is repeated TRIES times, and the losses
    counted."""

    def icon_stays(self, kelvo):
        """Whether the icon shows the gauge, and still does two ticks later."""
        try:
            self.wait_icon(kelvo, 8)
            kelvo.wait_ticks(2)
            return self.host.item(kelvo) is not None and \
                self.host.find_gauge(kelvo, self.shot(kelvo), 8) is not None
        except AssertionError:
            return False

    def test_the_icon_stays_at_every_start(self):
        lost = []
        for start in range(1, TRIES + 1):
            kelvo = self.kelvo()
            if not self.icon_stays(kelvo):
                lost.append(start)
            kelvo.cleanup()
            wait_for(lambda: not self.host.items(), "the item gone")
        self.assertEqual(lost, [], "the icon lost at %d of %d starts" % (len(lost), TRIES))

    def test_the_icon_comes_back_at_every_restart_of_the_tray(self):
        kelvo = self.kelvo()
        lost = [] if self.icon_stays(kelvo) else ["the start"]
        for restart in range(1, TRIES + 1):
            self.host.stop()
            self.host.start()
            if not self.icon_stays(kelvo):
                lost.append(restart)
        self.assertEqual(lost, [], "the icon lost at %d of %d restarts" % (
            len([n for n in lost if n != "the start"]), TRIES))


    def test_ende_from_the_menu_leaves_no_launch_pending_each_time(self):
        pending, lost = [], []
        for run in range(1, TRIES + 1):
            kelvo = self.kelvo()
            before = set(self.host.pending_launches())
            try:
                self.host.choose(kelvo, *self.wait_icon(kelvo, 8), "Ende")
                kelvo.process.wait(WAIT)
            except (AssertionError, subprocess.TimeoutExpired):
                lost.append(run)  # the start's own race: no icon, or no menu
                kelvo.cleanup()
                continue
            self.assertEqual(kelvo.process.returncode, 0)
            wait_for(lambda: self.host.item(kelvo) is None, "the item gone")
            try:
                wait_for(lambda: not set(self.host.pending_launches()) - before,
                         "no launch left pending", 5)
            except AssertionError:
                pending.append(run)
            kelvo.cleanup()
        self.assertEqual((pending, lost), ([], []),
                         "a launch left pending after %d of %d times, the icon lost at %d starts"
                         % (len(pending), TRIES - len(lost), len(lost)))


def kelvo_stderr(kelvo):
    with open(os.path.join(kelvo.dir, "stderr.log"), errors="replace") as f:
        return f.read()


# One test class a host, so that CTest runs the hosts side by side.
for _host in hosts.HOSTS + desktops.DESKTOPS:
    _name = _host.__name__ + "Test"
    _bases = (HostCases, SharedDesktopTest)
    if _host is desktops.GnomeShell:
        _bases = (Races,) + _bases
    globals()[_name] = type(_name, _bases, {"host": _host})


if __name__ == "__main__":
    unittest.main()

"""The program in a Wayland session (sway with waybar's tray), on Wayland itself
and through Xwayland: the same cases in both, one session for each."""

import json
import os
import re
import subprocess
import unittest

import gauge_pictures
from kelvo_desktop import PRODUCT, Kelvo, SharedDesktopTest, wait_for
from wayland import BAR_HEIGHT, Sway
from x_windows import XConnection

TIP = "Sys:85 % User:79 % GDI:91 %"


class WaylandCases:
    """Cases for one way onto the Wayland desktop: platform is the platform asked
    of Qt (None: Qt's own choice), shell the kind of window sway sees."""

    platform = None
    shell = "xdg_shell"
    # Whether "Alarm-Liste" brings a window that another covers to the front with
    # the focus; through Xwayland sway only marks it urgent.
    raises_covered_window = True
    # Whether clicks of the test's virtual pointer reach the window's controls
    # reliably: Xwayland now and then loses the press that follows the pointer's
    # coming back into an X window, under load even after two motions.
    clicks_reach_controls = True

    host = Sway
    session_bus = True
    screen = "1280x1024"

    def setUp(self):
        # A case that stopped waybar leaves it to the next one to start again.
        if self.host.panel is None:
            self.host.start()

    def start_kelvo(self, readings=(85, 79, 91), env=None):
        env = dict(env or {})
        if self.platform:
            env["QT_QPA_PLATFORM"] = self.platform
        kelvo = Kelvo(self.desktop, readings, env=env)
        self.addCleanup(kelvo.cleanup)
        kelvo.start()
        if self.host.panel is not None:
            kelvo.item = wait_for(lambda: self.host.item(kelvo), "the item registered")
        return kelvo

    # --- What the screen shows -------------------------------------------------

    def shot(self):
        return self.host.screenshot(os.path.join(self.desktop.root, "screen.png"))

    def icon(self):
        """x, y, width, height of the icon in the bar, once it is there."""
        return wait_for(lambda: self.host.icon_box(self.shot()), "the icon in the bar")

    def assert_gauge(self, level):
        """Waits until the bar shows the gauge of level, in exact colours and whole pixels."""
        def shown():
            shot = self.shot()
            box = self.host.icon_box(shot)
            return box and gauge_pictures.find(self.desktop.pixels(shot, *box), level)
        wait_for(shown, "the gauge of level %d in the bar" % level)

    def menu_entries(self, icon):
        """The middle of each entry of the menu that hangs below the bar at the
        icon (waybar's is light, its right margin under the icon): the entries are
        the bands of rows with text in them."""
        x, y, w, h = icon
        right = x - 4
        rows = self.desktop.pixels(self.shot(), right - 110, 0, 111, 300)
        bands = []
        for row in range(BAR_HEIGHT, 300):
            if min(rows[row][-1]) < 200:
                break
            if any(min(colour) < 128 for colour in rows[row]):
                if bands and bands[-1][1] == row - 1:
                    bands[-1][1] = row
                else:
                    bands.append([row, row])
        return [(right - 60, (top + bottom) // 2) for top, bottom in bands]

    def tray_menu(self, entry):
        """Opens the icon's menu with the right button and clicks an entry of it
        (0: "Pegel-Blick", 1: "Alarm-Liste", 2: "Ende")."""
        icon = self.icon()
        x, y, w, h = icon
        self.host.click(x + w // 2, y + h // 2, button=3)
        entries = wait_for(lambda: (lambda e: e if len(e) == 3 else None)(
            self.menu_entries(icon)), "the tray menu")
        self.host.click(*entries[entry])

    def click_icon(self, count=1):
        x, y, w, h = self.icon()
        self.host.click(x + w // 2, y + h // 2, count)

    def window_changes(self, kelvo, gesture):
        """The window's appearances ("new") and disappearances ("close") in sway's
        event stream while a gesture and the two ticks after it run."""
        events = self.desktop.start(["swaymsg", "--raw", "--monitor", "-t", "subscribe",
                                     '["window", "tick"]'], stdout=subprocess.PIPE)
        self.addCleanup(events.stdout.close)
        # sway sends a first tick as soon as the subscription holds: from then on
        # no window event is missed.
        self.assertTrue(json.loads(events.stdout.readline())["first"])
        try:
            gesture()
            kelvo.wait_ticks(2)
        finally:
            self.desktop.stop(events)
        out = events.stdout.read()
        changes = [json.loads(line) for line in out.splitlines() if line.strip()]
        return [c["change"] for c in changes
                if c.get("change") in ("new", "close") and c["container"].get("pid") ==
                kelvo.process.pid]

    # --- Cases -----------------------------------------------------------------

    def test_icon_shows_the_gauge_and_the_tip(self):
        kelvo = self.start_kelvo()
        wait_for(lambda: self.desktop.sni("item", kelvo.item)["ToolTip"][2] == TIP,
                 "the tip on the item")
        self.assert_gauge(8)
        kelvo.set_readings(45, 79, 91)
        self.assert_gauge(4)
        # The tray was there before the program: it never says there is none.
        self.assertNotIn("Kein Infobereich", kelvo.output())

    def test_menu_opens_on_a_right_click_and_carries_out_its_commands(self):
        kelvo = self.start_kelvo()
        self.tray_menu(1)  # "Alarm-Liste"
        state = kelvo.wait_state(lambda s: s["visible"] and s["mode"] == "editor", "the editor")
        self.assertEqual(state["entries"], ["10", "20", "30", "40", "50"])
        wait_for(lambda: getattr(kelvo.window(), "focused", False), "the window with the focus")
        if self.clicks_reach_controls:
            # The window's controls are found from the state line, wherever sway
            # put the window.
            kelvo.click_control("SBCancel")  # the editor's prohibition sign
            kelvo.wait_state(lambda s: s["mode"] == "display", "the editor closed")
            kelvo.click_control("BBOk")
            kelvo.wait_state(lambda s: not s["visible"], "the window hidden")
        self.tray_menu(2)  # "Ende"
        self.assertEqual(kelvo.process.wait(20), 0)
        wait_for(lambda: kelvo.item not in self.host.items(), "the item gone")
        wait_for(lambda: self.host.icon_box(self.shot()) is None, "the icon gone from the bar")

    def test_a_click_or_a_double_click_toggles_the_window_once(self):
        kelvo = self.start_kelvo()
        for count in (1, 2):
            with self.subTest(clicks=count):
                shown = self.window_changes(kelvo, lambda: self.click_icon(count))
                self.assertTrue(kelvo.state()["visible"])
                self.assertEqual(shown, ["new"])
                self.assertTrue(kelvo.window().focused)
                hidden = self.window_changes(kelvo, lambda: self.click_icon(count))
                self.assertFalse(kelvo.state()["visible"])
                self.assertEqual(hidden, ["close"])

    def test_an_alarm_brings_the_hidden_window_up_with_the_focus(self):
        kelvo = self.start_kelvo()
        kelvo.wait_ticks(1)
        kelvo.set_readings(45, 79, 91)
        kelvo.wait_state(lambda s: s["visible"] and s["flags"] == [5], "the alarm")
        window = wait_for(lambda: (lambda w: w if w and w.focused else None)(kelvo.window()),
                          "the window with the focus")
        self.assertEqual(window.shell, self.shell)
        # Placed by sway (centred), wholly on the screen; the client area inside it.
        self.assertEqual((window.width, window.height), (389, 148))
        self.assertEqual(kelvo.client_on_screen(), (window.x + 3, window.y + 22))

    def test_the_caption_bar_moves_the_window(self):
        kelvo = self.start_kelvo()
        self.click_icon()
        place = lambda: (lambda w: (w.x, w.y))(kelvo.window())
        wait_for(lambda: getattr(kelvo.window(), "focused", False), "the window with the focus")
        x, y = place()
        self.host.move(x + 100, y + 10)  # on the caption bar
        self.host.press()

        # The window follows the pointer once sway has taken the program's
        # request to move it, which the press sets off; the pointer goes to and
        # fro by a pixel until then, so the move starts from one or the other.
        def follows():
            for step in (1, 0):
                self.host.move(x + 100 + step, y + 10)
                if place() != (x, y):
                    return True
            return False
        wait_for(follows, "the window to follow the pointer")
        self.host.move(x - 200, y - 190)
        self.host.release()
        wait_for(lambda: place() in ((x - 300, y - 200), (x - 301, y - 200)), "the window moved")

    def test_alarm_list_on_a_covered_window(self):
        first = self.start_kelvo()
        self.desktop.sni("click", first.item, self.menu_entry(first, "Pegel-Blick"))
        wait_for(first.window, "the first window")
        # One copy a session: the second is another session's.
        second = self.start_kelvo(env=self.desktop.another_session("second"))
        self.desktop.sni("click", second.item, self.menu_entry(second, "Pegel-Blick"))
        wait_for(lambda: getattr(second.window(), "focused", False), "the second window on top")

        self.desktop.sni("click", first.item, self.menu_entry(first, "Alarm-Liste"))
        first.wait_state(lambda s: s["mode"] == "editor", "the editor")
        if self.raises_covered_window:
            wait_for(lambda: getattr(first.window(), "focused", False),
                     "the first window in front")
        else:
            wait_for(lambda: getattr(first.window(), "urgent", False), "the first window urgent")

    def test_the_icon_comes_when_waybar_starts_after_the_program(self):
        self.host.stop()
        kelvo = self.start_kelvo()
        kelvo.wait_ticks(1)
        self.host.start()
        wait_for(lambda: self.host.item(kelvo), "the item registered")
        self.assert_gauge(8)

    def test_the_icon_comes_back_when_waybar_restarts(self):
        kelvo = self.start_kelvo()
        self.icon()
        self.host.restart()
        wait_for(lambda: self.host.item(kelvo), "the item registered again")
        self.assert_gauge(8)

    def menu_entry(self, kelvo, label):
        entries = self.desktop.sni("layout", kelvo.item)["children"]
        return next(e["id"] for e in entries if e["properties"].get("label") == label)


class NativeWayland(WaylandCases, SharedDesktopTest):
    """As a user starts it: Qt runs it on Wayland itself."""

    def test_the_gdi_figure_counts_xwayland_clients_but_never_starts_xwayland(self):
        if not PRODUCT:
            self.skipTest("KELVO_PRODUCT is not set")
        self.assertFalse(self.host.xwayland_running())
        self.assertEqual(self.gdi_of_the_program(), 0)
        self.assertFalse(self.host.xwayland_running())

        # An X client starts Xwayland, and keeps it, as sway starts it on demand.
        with self.desktop.as_user():
            client = XConnection(self.desktop.display)
        self.addCleanup(client.close)
        wait_for(self.host.xwayland_running, "Xwayland started for the X client")
        self.assertGreater(self.gdi_of_the_program(), 0)

    def gdi_of_the_program(self):
        """Starts the program, with the machine's own readings, and reads the GDI
        figure from its item's tip."""
        program = Kelvo(self.desktop, product=True)
        self.addCleanup(program.cleanup)
        before = set(self.host.items())
        program.launch()
        item = wait_for(lambda: next(iter(set(self.host.items()) - before), None),
                        "the item registered")
        tip = wait_for(lambda: self.desktop.sni("item", item)["ToolTip"][2], "the tip")
        # One copy a session: the next start must find none running to hand over to.
        program.stop()
        return int(re.search(r"GDI:(\d+) %", tip).group(1))


class ThroughXwayland(WaylandCases, SharedDesktopTest):
    platform = "xcb"
    shell = "xwayland"
    raises_covered_window = False
    clicks_reach_controls = False


if __name__ == "__main__":
    unittest.main()

"""The program in a Wayland session (sway with waybar's tray), on Wayland itself
and through Xwayland: the same cases in both, one session for each."""

import json
import os
import re
import subprocess
import unittest

import gauge_pictures
from kelvo_desktop import KELVO, wait_for
from wayland import BAR_HEIGHT, WaylandKelvo, WaylandSession, missing

TIP = "Sys:85 % User:79 % GDI:91 %"
# The program itself, with the machine's own readings.
PROGRAM = os.environ.get("KELVO_PRODUCT", "")


class WaylandHost:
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

    @classmethod
    def setUpClass(cls):
        reason = "KELVO_SCRIPTED is not set" if not KELVO else missing()
        if reason:
            raise unittest.SkipTest(reason)
        cls.session = WaylandSession().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.session.__exit__(None, None, None)

    def setUp(self):
        if self.session.panel is None:
            self.session.start_panel()

    def start_kelvo(self, readings=(85, 79, 91), prefix=()):
        kelvo = WaylandKelvo(self.session, readings, self.platform)
        self.addCleanup(kelvo.cleanup)
        before = set(self.session.items()) if self.session.panel else set()
        kelvo.start(prefix)
        if self.session.panel is not None:
            kelvo.item = wait_for(lambda: next(iter(set(self.session.items()) - before), None),
                                  "the item registered")
        return kelvo

    # --- What the screen shows -------------------------------------------------

    def shot(self):
        return self.session.screenshot(self.session.root + "/screen.png")

    def icon(self):
        """x, y, width, height of the icon in the bar, once it is there."""
        return wait_for(lambda: self.session.icon_box(self.shot()), "the icon in the bar")

    def assert_gauge(self, level):
        """Waits until the bar shows the gauge of level, in exact colours and whole pixels."""
        def shown():
            shot = self.shot()
            box = self.session.icon_box(shot)
            return box and gauge_pictures.find(self.session.pixels(shot, *box), level)
        wait_for(shown, "the gauge of level %d in the bar" % level)

    def menu_entries(self, icon):
        """The middle of each entry of the menu that hangs below the bar at the
        icon (waybar's is light, its right margin under the icon): the entries are
        the bands of rows with text in them."""
        x, y, w, h = icon
        right = x - 4
        rows = self.session.pixels(self.shot(), right - 110, 0, 111, 300)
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
        self.session.click(x + w // 2, y + h // 2, "right")
        entries = wait_for(lambda: (lambda e: e if len(e) == 3 else None)(
            self.menu_entries(icon)), "the tray menu")
        self.session.click(*entries[entry])

    def click_icon(self, count=1):
        x, y, w, h = self.icon()
        self.session.click(x + w // 2, y + h // 2, "left", count)

    def window_changes(self, kelvo, gesture):
        """The window's appearances ("new") and disappearances ("close") in sway's
        event stream while a gesture and the two ticks after it run."""
        events = subprocess.Popen(self.session.as_user(["swaymsg", "--raw", "--monitor", "-t",
                                                        "subscribe", '["window", "tick"]']),
                                  env=self.session.env, stdout=subprocess.PIPE)
        try:
            # sway sends a first tick as soon as the subscription holds: from then
            # on no window event is missed.
            self.assertTrue(json.loads(events.stdout.readline())["first"])
            gesture()
            kelvo.wait_ticks(2)
        finally:
            events.terminate()
            out = events.communicate(timeout=10)[0]
        changes = [json.loads(line) for line in out.splitlines() if line.strip()]
        return [c["change"] for c in changes
                if c.get("change") in ("new", "close") and c["container"].get("pid") ==
                kelvo.process.pid]

    # --- Cases -----------------------------------------------------------------

    def test_icon_shows_the_gauge_and_the_tip(self):
        kelvo = self.start_kelvo()
        wait_for(lambda: self.session.sni("item", kelvo.item)["ToolTip"][2] == TIP,
                 "the tip on the item")
        self.assert_gauge(8)
        kelvo.set_readings(45, 79, 91)
        self.assert_gauge(4)

    def test_menu_opens_on_a_right_click_and_carries_out_its_commands(self):
        kelvo = self.start_kelvo()
        self.tray_menu(1)  # "Alarm-Liste"
        state = kelvo.wait_state(lambda s: s["visible"] and s["mode"] == "editor", "the editor")
        self.assertEqual(state["entries"], ["10", "20", "30", "40", "50"])
        wait_for(lambda: (kelvo.window() or {}).get("focused"), "the window with the focus")
        if self.clicks_reach_controls:
            # The window's controls are found from the state line, wherever sway
            # put the window.
            kelvo.click_control(344 + 12, 68 + 12)  # the editor's red cross
            kelvo.wait_state(lambda s: s["mode"] == "display", "the editor closed")
            kelvo.click_control(307 + 37, 96 + 12)  # "&OK"
            kelvo.wait_state(lambda s: not s["visible"], "the window hidden")
        self.tray_menu(2)  # "Ende"
        self.assertEqual(kelvo.process.wait(20), 0)
        wait_for(lambda: kelvo.item not in self.session.items(), "the item gone")
        wait_for(lambda: self.session.icon_box(self.shot()) is None, "the icon gone from the bar")

    def test_a_click_or_a_double_click_toggles_the_window_once(self):
        kelvo = self.start_kelvo()
        for count in (1, 2):
            with self.subTest(clicks=count):
                shown = self.window_changes(kelvo, lambda: self.click_icon(count))
                self.assertTrue(kelvo.state()["visible"])
                self.assertEqual(shown, ["new"])
                self.assertTrue(kelvo.window()["focused"])
                hidden = self.window_changes(kelvo, lambda: self.click_icon(count))
                self.assertFalse(kelvo.state()["visible"])
                self.assertEqual(hidden, ["close"])

    def test_an_alarm_brings_the_hidden_window_up_with_the_focus(self):
        kelvo = self.start_kelvo()
        kelvo.wait_ticks(1)
        kelvo.set_readings(45, 79, 91)
        kelvo.wait_state(lambda s: s["visible"] and s["flags"] == [5], "the alarm")
        window = wait_for(lambda: (lambda w: w if w and w["focused"] else None)(kelvo.window()),
                          "the window with the focus")
        self.assertEqual(window["shell"], self.shell)
        # Placed by sway (centred), wholly on the screen; the client area inside it.
        rect = window["rect"]
        self.assertEqual((rect["width"], rect["height"]), (389, 148))
        self.assertEqual(kelvo.client_on_screen(), (rect["x"] + 3, rect["y"] + 22))

    def test_the_caption_bar_moves_the_window(self):
        kelvo = self.start_kelvo()
        self.click_icon()
        place = lambda: (lambda r: (r["x"], r["y"]))(kelvo.window()["rect"])
        wait_for(lambda: (kelvo.window() or {}).get("focused"), "the window with the focus")
        x, y = place()
        self.session.point(x + 100, y + 10)  # on the caption bar
        self.session.button("press")

        # The window follows the pointer once sway has taken the program's
        # request to move it, which the press sets off; the pointer goes to and
        # fro by a pixel until then, so the move starts from one or the other.
        def follows():
            for step in (1, 0):
                self.session.move(x + 100 + step, y + 10)
                if place() != (x, y):
                    return True
            return False
        wait_for(follows, "the window to follow the pointer")
        self.session.move(x - 200, y - 190)
        self.session.button("release")
        wait_for(lambda: place() in ((x - 300, y - 200), (x - 301, y - 200)), "the window moved")

    def test_alarm_list_on_a_covered_window(self):
        first = self.start_kelvo()
        self.session.sni("click", first.item, self.menu_entry(first, "Pegel-Blick"))
        wait_for(first.window, "the first window")
        # One copy a session: the second is another session's, by a runtime directory
        # of its own (the compositor's socket named by its full path).
        second = self.start_kelvo(prefix=[
            "env", "XDG_RUNTIME_DIR=" + self.session.directory("second-runtime"),
            "WAYLAND_DISPLAY=" + os.path.join(self.session.runtime,
                                              self.session.env["WAYLAND_DISPLAY"])])
        self.session.sni("click", second.item, self.menu_entry(second, "Pegel-Blick"))
        wait_for(lambda: (second.window() or {}).get("focused"), "the second window on top")

        self.session.sni("click", first.item, self.menu_entry(first, "Alarm-Liste"))
        first.wait_state(lambda s: s["mode"] == "editor", "the editor")
        if self.raises_covered_window:
            wait_for(lambda: (first.window() or {}).get("focused"), "the first window in front")
        else:
            wait_for(lambda: (first.window() or {}).get("urgent"), "the first window urgent")

    def test_the_icon_comes_when_waybar_starts_after_the_program(self):
        self.session.stop_panel()
        kelvo = self.start_kelvo()
        kelvo.wait_ticks(1)
        self.session.start_panel()
        wait_for(self.session.items, "the item registered")
        self.assert_gauge(8)

    def test_the_icon_comes_back_when_waybar_restarts(self):
        kelvo = self.start_kelvo()
        self.icon()
        self.session.restart_panel()
        wait_for(lambda: kelvo.item in self.session.items(), "the item registered again")
        self.assert_gauge(8)

    def menu_entry(self, kelvo, label):
        entries = self.session.sni("layout", kelvo.item)["children"]
        return next(e["id"] for e in entries if e["properties"].get("label") == label)


class NativeWayland(WaylandHost, unittest.TestCase):
    """As a user starts it: Qt runs it on Wayland itself."""

    def test_the_gdi_figure_counts_xwayland_clients_but_never_starts_xwayland(self):
        if not PROGRAM:
            self.skipTest("KELVO_PRODUCT is not set")
        self.assertFalse(self.session.xwayland_running())
        self.assertEqual(self.gdi_of_the_program(), 0)
        self.assertFalse(self.session.xwayland_running())

        # An X program starts Xwayland, and keeps it, as sway starts it on demand.
        client = self.session.start(["xprop", "-root", "-spy"])
        self.addCleanup(self.session.stop, client)
        wait_for(self.session.xwayland_running, "Xwayland started for the X program")
        self.assertGreater(self.gdi_of_the_program(), 0)

    def gdi_of_the_program(self):
        """Starts the program and reads the GDI figure from its item's tip."""
        directory = self.session.directory("program-%d" % len(os.listdir(self.session.root)))
        binary = os.path.join(directory, "kelvo")
        subprocess.run(["cp", PROGRAM, binary], check=True)
        os.chown(binary, self.session.user.pw_uid, self.session.user.pw_gid)
        before = set(self.session.items())
        program = self.session.start([binary])
        self.addCleanup(lambda: program.poll() is not None or self.session.stop(program))
        item = wait_for(lambda: next(iter(set(self.session.items()) - before), None),
                        "the item registered")
        tip = wait_for(lambda: self.session.sni("item", item)["ToolTip"][2], "the tip")
        # One copy a session: the next start must find none running to hand over to.
        self.session.stop(program)
        return int(re.search(r"GDI:(\d+) %", tip).group(1))


class ThroughXwayland(WaylandHost, unittest.TestCase):
    platform = "xcb"
    shell = "xwayland"
    raises_covered_window = False
    clicks_reach_controls = False


if __name__ == "__main__":
    unittest.main()

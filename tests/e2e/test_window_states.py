"""The window after the window manager has minimised it (icewm's iconify, as its
taskbar button or `xdotool windowminimize` asks for it): every way of showing it
brings it up on screen, raised, active, on top and at its place; while minimised
it counts as shown. And Enter with Shift, Ctrl or Alt presses nothing."""

import unittest

from kelvo_desktop import DesktopTest, wait_for

CLIENT = [443, 351]  # the client area's top-left corner on screen
# Another program's window over the place of Kelvo's, and a point of it that
# Kelvo's window leaves free.
COVER_GEOMETRY = "600x400+250+200"
COVER_POINT = (300, 260)


class WindowManagerView:
    """What the window manager says of the desktop and of one window."""

    def __init__(self, desktop):
        self.x = desktop.x

    def wm_state(self, window):
        return self.x.wm_state(int(window))

    def net_wm_state(self, window):
        return self.x.atoms_of(int(window), "_NET_WM_STATE")

    def active_and_stacking(self):
        """The active window and the managed windows from bottom to top, as numbers."""
        return self.x.active_and_stacking()


class MinimisedWindow(DesktopTest):
    readings = (60, 50, 50)

    def setUp(self):
        super().setUp()
        self.wm = WindowManagerView(self.desktop)
        self.desktop.start(["xmessage", "-geometry", COVER_GEOMETRY, "another program"])
        self.cover = wait_for(lambda: self.desktop.x.find(wm_class="xmessage", viewable=True),
                              "the other program's window")[0]

    def up_as_normal(self):
        """What is wrong with the shown window, or None when it is up as it should be."""
        if self.kelvo.map_state() != "IsViewable":
            return "not mapped"
        if self.wm.wm_state(self.window) != "Normal":
            return "WM_STATE %s" % self.wm.wm_state(self.window)
        net = self.wm.net_wm_state(self.window)
        if "_NET_WM_STATE_HIDDEN" in net or "_NET_WM_STATE_ABOVE" not in net:
            return net
        active, stacking = self.wm.active_and_stacking()
        if active != int(self.window):
            return "not active"
        if stacking[-1:] != [int(self.window)]:
            return "not on top"
        return None

    def assert_up(self, state, way):
        problem = [None]

        def up():
            problem[0] = self.up_as_normal()
            return problem[0] is None
        try:
            wait_for(up, "the window up after " + way)
        except AssertionError:
            self.fail("%s: %s" % (way, problem[0]))
        self.assertEqual(state["client"], CLIENT, way)
        # The other program's window brought to the front: Kelvo's stays above it,
        # so the window manager keeps it on top, not only the property says so.
        self.desktop.xdotool("mousemove", *COVER_POINT, "click", 1)
        active, stacking = wait_for(lambda: (lambda a, s: (a, s) if a == self.cover else None)(
            *self.wm.active_and_stacking()), "the other program's window active")
        self.assertEqual(stacking[-1], int(self.window), way + ": not on top of the other")

    def minimise(self):
        self.desktop.xdotool("windowminimize", self.window)
        wait_for(lambda: self.wm.wm_state(self.window) == "Iconic", "the window minimised")
        wait_for(lambda: self.kelvo.map_state() == "IsUnMapped", "the window unmapped")

    def show_first(self):
        self.kelvo.tray()
        self.kelvo.double_click_tray()
        self.kelvo.wait_state(lambda s: s["visible"], "the window shown")
        self.window = wait_for(self.kelvo.window_id, "the window")
        self.assert_up(self.kelvo.state(), "the first double-click")

    def test_minimised_counts_as_shown(self):
        self.show_first()
        self.minimise()
        self.kelvo.set_readings(45, 46, 47)
        self.kelvo.wait_state(lambda s: s["meters"] == [45, 46, 47], "the meters fed")
        state = self.kelvo.wait_ticks(2)
        self.assertTrue(state["visible"])
        self.assertEqual(state["flags"], [], "no alarm check while minimised")
        self.assertEqual(self.wm.wm_state(self.window), "Iconic")

    def test_every_way_of_showing_brings_it_up_after_a_minimise(self):
        self.show_first()
        hidden_at = None

        def alarm():
            self.kelvo.set_readings(60, 50, 50)
            self.kelvo.wait_state(lambda s: s["flags"] == [] and s["ticks"] > hidden_at + 1,
                                  "the threshold armed")
            self.kelvo.set_readings(45, 50, 50)

        shows = [
            ("an alarm", alarm),
            ("a double-click", self.kelvo.double_click_tray),
            ("Pegel-Blick", lambda: self.kelvo.tray_menu("Down", "Return")),
            ("Alarm-Liste", lambda: self.kelvo.tray_menu("Down", "Down", "Return")),
        ]
        hides = [
            ("a double-click", self.kelvo.double_click_tray),
            ("Pegel-Blick", lambda: self.kelvo.tray_menu("Down", "Return")),
        ]
        for number, (way, show) in enumerate(shows):
            hide_way, hide = hides[number % len(hides)]
            with self.subTest(show=way, hidden_by=hide_way):
                self.minimise()
                hide()
                state = self.kelvo.wait_state(lambda s: not s["visible"], "hidden by " + hide_way)
                hidden_at = state["ticks"]
                wait_for(lambda: self.kelvo.map_state() == "IsUnMapped", "the window unmapped")
                show()
                state = self.kelvo.wait_state(lambda s: s["visible"], "shown by " + way)
                self.assert_up(state, way)

        # Straight from the minimised window, with no Hide between.
        self.minimise()
        self.kelvo.tray_menu("Down", "Down", "Return")  # "Alarm-Liste"
        state = self.kelvo.wait_state(lambda s: s["mode"] == "editor", "the editor")
        self.assert_up(state, "Alarm-Liste on the minimised window")


class EnterWithModifiers(DesktopTest):

    def test_enter_with_shift_ctrl_or_alt_presses_nothing(self):
        self.kelvo.tray()
        self.kelvo.double_click_tray()
        self.kelvo.wait_state(lambda s: s["visible"], "the window shown")
        window = int(wait_for(self.kelvo.window_id, "the window"))
        wm = WindowManagerView(self.desktop)
        wait_for(lambda: wm.active_and_stacking()[0] == window, "the window active")
        # "&OK" has the focus. Had any of these pressed it, the window would be hidden
        # and Alt+A would not reach it.
        self.desktop.xdotool("key", "--delay", 50, "shift+Return", "ctrl+Return", "alt+Return",
                             "shift+KP_Enter", "alt+a")
        state = self.kelvo.wait_state(lambda s: s["mode"] == "editor", "Alt+A to open the editor")
        self.assertTrue(state["visible"])
        self.desktop.xdotool("key", "--delay", 50, "shift+Return", "ctrl+Return", "alt+Return",
                             "Return")
        state = self.kelvo.wait_state(lambda s: not s["visible"], "Enter to hide the window")
        self.assertEqual(state["mode"], "display")


if __name__ == "__main__":
    unittest.main()

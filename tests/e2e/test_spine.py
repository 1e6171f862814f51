"""The whole program as a user meets it: tray icon, tip, window, menu, ending."""

import os
import signal
import unittest

import gauge_pictures
from kelvo_desktop import DesktopTest, wait_for


class Spine(DesktopTest):
    readings = (100, 80, 60)

    def assert_gauge(self, level):
        """Waits until the tray shows the gauge of level, in exact colours and whole pixels."""
        def shown():
            x, y, w, h = self.kelvo.tray()
            shot = self.desktop.screenshot(os.path.join(self.kelvo.dir, "tray.png"))
            return gauge_pictures.find(self.desktop.pixels(shot, x, y, w, h), level)
        wait_for(shown, "the gauge of level %d in the tray" % level)

    def test_starts_hidden_with_the_icon_and_tip_in_the_tray(self):
        state = self.kelvo.wait_state(lambda s: s["ticks"] >= 1, "the first tick")
        self.assertFalse(state["visible"])
        self.assertIsNone(self.kelvo.map_state())
        self.assertEqual(state["tip"], "Sys:100 % User:80 % GDI:60 %")
        self.assertEqual(state["level"], 10)
        self.assertGreater(self.kelvo.tray()[2], 0)
        self.assert_gauge(10)

    def test_the_icon_window_is_made_in_the_visual_the_tray_asks_for(self):
        # Qt's X11 platform makes a window named as its own tray icon's in the
        # tray's visual, not in the ARGB one any other translucent window gets,
        # and paints the tray's background where that visual has no alpha.
        self.kelvo.tray()
        x = self.desktop.x
        icon = x.program_window("tray", pid=self.kelvo.process.pid)
        self.assertIsNotNone(icon)
        asked = x.property(self.desktop.tray_owner(), "_NET_SYSTEM_TRAY_VISUAL")
        wanted = asked[0] if asked else x.connection.get_setup().roots[0].root_visual
        self.assertEqual(x.attributes(icon).visual, wanted)

    def test_gauge_follows_the_system_figure(self):
        for sys, level in ((45, 4), (7, 0), (19, 1), (99, 9)):
            self.kelvo.set_readings(sys, 50, 50)
            self.kelvo.wait_state(lambda s: s["level"] == level, "level %d" % level)
            self.assert_gauge(level)

    def test_double_click_shows_and_hides_the_window(self):
        self.kelvo.tray()
        self.kelvo.double_click_tray()
        state = self.kelvo.wait_state(lambda s: s["visible"], "the window shown")
        self.assertEqual(state["mode"], "display")
        wait_for(lambda: self.kelvo.map_state() == "IsViewable", "the window mapped")
        self.assertEqual(state["client"], [443, 351])
        self.kelvo.wait_state(lambda s: s["meters"] == [100, 80, 60], "the meters fed")
        self.kelvo.double_click_tray()
        self.kelvo.wait_state(lambda s: not s["visible"], "the window hidden")
        wait_for(lambda: self.kelvo.map_state() != "IsViewable", "the window unmapped")

    def show_window(self):
        self.kelvo.tray_menu("Down", "Return")  # the first item, "Pegel-Blick"
        self.kelvo.wait_active()

    def test_enter_ok_and_the_close_box_hide_the_window(self):
        self.show_window()
        self.desktop.xdotool("key", "Return")
        self.kelvo.wait_hidden("Enter to hide the window")

        self.show_window()
        self.kelvo.click_control("BBOk")
        self.kelvo.wait_hidden("OK to hide the window")

        self.show_window()
        self.kelvo.click_control("CloseBox")
        self.kelvo.wait_hidden("the close box to hide the window")

        self.show_window()
        self.desktop.xdotool("key", "alt+F4")
        self.kelvo.wait_hidden("Alt+F4 to hide the window")
        self.assertIsNone(self.kelvo.process.poll())

    def test_alarm_list_opens_the_editor(self):
        self.kelvo.tray_menu("Down", "Down", "Return")  # "Alarm-Liste"
        state = self.kelvo.wait_active("editor")
        self.assertEqual(state["entries"], ["10", "20", "30", "40", "50"])
        # Escape does nothing: once the 7 after it has been taken, it has been too.
        self.desktop.xdotool("key", "Escape", "7")
        state = self.kelvo.wait_state(lambda s: "70" in s["entries"], "the 7 after Escape")
        self.assertEqual((state["visible"], state["mode"]), (True, "editor"))

    def test_ende_ends_the_program_and_removes_the_icon(self):
        self.kelvo.tray()
        self.kelvo.tray_menu("Up", "Return")  # the last item, "Ende"
        self.assertEqual(self.kelvo.process.wait(20), 0)
        self.assertEqual(self.desktop.x.find(name="kelvo-scripted"), [])

    def test_sigterm_ends_the_program_cleanly(self):
        self.kelvo.tray()
        self.kelvo.process.send_signal(signal.SIGTERM)
        self.assertEqual(self.kelvo.process.wait(20), 0)


if __name__ == "__main__":
    unittest.main()

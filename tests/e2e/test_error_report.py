"""The error report in the real program: above the always-on-top window and on
screen (centred over the window when it is shown, else on the screen), the
keyboard in it, and the tray icon alive while it is open: its double-click and
menu work, and "Ende" ends the program."""

import unittest

from kelvo_desktop import DesktopTest, wait_for

NOT_A_NUMBER = "'' ist kein gültiger Integerwert."
NEAR = 30  # pixels a window manager's frame may shift a box from the centre


class ErrorReport(DesktopTest):
    # The empty entry fails every hidden tick and every digit key.
    alarm_dat = b"\r\n10\r\n"

    def geometry(self, window):
        return self.desktop.x.geometry(int(window))

    def centre(self, window):
        x, y, w, h = self.geometry(window)
        return x + w / 2, y + h / 2

    def active_and_stacking(self):
        """The active window and the managed ones from bottom to top, as
        report_boxes and window_id name them."""
        active, stacking = self.desktop.x.active_and_stacking()
        return str(active), [str(window) for window in stacking]

    def box(self):
        return wait_for(self.kelvo.report_boxes, "the error report")[0]

    def screen(self):
        return [int(side) for side in self.desktop.screen.split("x")]

    def assert_on_screen_and_active(self, box):
        width, height = self.screen()
        x, y, w, h = self.geometry(box)
        self.assertTrue(x >= 0 and y >= 0 and x + w <= width and y + h <= height,
                        "the box is off the screen: %s" % ((x, y, w, h),))
        wait_for(lambda: self.active_and_stacking()[0] == box, "the box active")

    def assert_above_the_window(self, box):
        window = wait_for(self.kelvo.window_id, "the window")
        wait_for(lambda: self.kelvo.map_state() == "IsViewable", "the window mapped")
        stacking = self.active_and_stacking()[1]
        self.assertGreater(stacking.index(box), stacking.index(window), "the box is under it")
        return window

    def assert_near(self, point, target, what):
        self.assertLessEqual(abs(point[0] - target[0]), NEAR, what)
        self.assertLessEqual(abs(point[1] - target[1]), NEAR, what)

    def test_on_top_with_the_keyboard_and_the_tray_alive(self):
        state = self.kelvo.wait_state(lambda s: s["errors"], "the failing tick")
        self.assertEqual(state["errors"], [NOT_A_NUMBER])
        box = self.box()
        self.assertFalse(state["visible"])
        self.assert_on_screen_and_active(box)
        width, height = self.screen()
        self.assert_near(self.centre(box), (width / 2, height / 2), "not on the screen's centre")

        # The tray icon still answers: a double-click shows the window, under the box,
        # and the keyboard stays in the box, also after a click on the blocked window.
        self.kelvo.double_click_tray()
        self.kelvo.wait_state(lambda s: s["visible"], "the window shown with the report open")
        self.assert_above_the_window(box)
        wait_for(lambda: self.active_and_stacking()[0] == box, "the box active")
        self.kelvo.click_control("SysRes")
        self.kelvo.wait_ticks(1)  # time for the window manager and the program to answer
        wait_for(lambda: self.active_and_stacking()[0] == box, "the box active after a click")
        self.desktop.xdotool("key", "Return")
        wait_for(lambda: not self.kelvo.report_boxes(), "Enter to close the report")

        # The window takes the keyboard again; shown, it runs no alarm check, so a
        # report now comes from a digit key in the editor, over the window.
        self.desktop.xdotool("key", "alt+a")
        self.kelvo.wait_state(lambda s: s["mode"] == "editor", "Alt+A to open the editor")
        self.desktop.xdotool("key", "5")
        self.kelvo.wait_state(lambda s: len(s["errors"]) == 2, "the digit key's report")
        box = self.box()
        window = self.assert_above_the_window(box)
        self.assert_on_screen_and_active(box)
        self.assert_near(self.centre(box), self.centre(window), "not over the window's centre")
        self.desktop.xdotool("key", "Return")
        wait_for(lambda: not self.kelvo.report_boxes(), "Enter to close the report")
        self.assertEqual(self.kelvo.state()["mode"], "editor")

    def test_ende_ends_the_program_while_a_report_is_open(self):
        self.box()
        self.kelvo.tray_menu("Up", "Return")  # the last item, "Ende"
        self.assertEqual(self.kelvo.process.wait(20), 0)


class ReportAfterAMinimise(DesktopTest):
    """The window minimised with a report open takes the report with it (the
    window manager's doing); once the window is hidden, the report must come back
    on the screen, or it would be out of reach for good."""

    alarm_dat = b"\r\n10\r\n"

    def test_report_back_on_screen_when_the_minimised_window_is_hidden(self):
        wait_for(self.kelvo.report_boxes, "the report of the first hidden tick")
        self.kelvo.double_click_tray()
        self.kelvo.wait_state(lambda s: s["visible"], "the window shown")
        wait_for(lambda: self.kelvo.map_state() == "IsViewable", "the window mapped")
        self.desktop.xdotool("windowminimize", self.kelvo.window_id())
        wait_for(lambda: self.kelvo.map_state() == "IsUnMapped", "the window minimised")
        wait_for(lambda: not self.kelvo.report_boxes(), "the report minimised with it")

        self.kelvo.double_click_tray()
        self.kelvo.wait_state(lambda s: not s["visible"], "the window hidden")
        wait_for(self.kelvo.report_boxes, "the report back on the screen")
        self.kelvo.wait_ticks(2)  # the window manager has had its say
        self.assertTrue(self.kelvo.report_boxes(), "the report went off the screen again")
        self.assertEqual(len(self.kelvo.state()["errors"]), 1)


if __name__ == "__main__":
    unittest.main()

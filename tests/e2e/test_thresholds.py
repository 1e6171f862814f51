"""Thresholds in the real program: the alarm, the editor and the threshold file."""

import os
import unittest

from kelvo_desktop import DesktopTest, wait_for

DEFAULT_FILE = b"10\r\n20\r\n30\r\n40\r\n50\r\n"
CONVERSION_ERROR = "'' ist kein gültiger Integerwert."


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Alarm(DesktopTest):
    readings = (60, 50, 50)

    def test_a_fall_brings_the_window_up_once_per_fall(self):
        state = self.kelvo.wait_ticks(2)
        self.assertFalse(state["visible"])
        self.assertEqual(read(self.kelvo.alarm_dat), DEFAULT_FILE)

        self.kelvo.set_readings(45, 50, 50)
        state = self.kelvo.wait_state(lambda s: s["visible"], "the alarm")
        self.assertEqual(state["flags"], [5])
        wait_for(lambda: self.kelvo.map_state() == "IsViewable", "the window mapped")
        window = int(self.kelvo.window_id())
        self.assertIn("_NET_WM_STATE_ABOVE", self.desktop.x.atoms_of(window, "_NET_WM_STATE"))

        # Hidden while the figure is still below 50: quiet.
        self.desktop.xdotool("key", "Return")
        self.kelvo.wait_state(lambda s: not s["visible"], "the window hidden")
        state = self.kelvo.wait_ticks(3)
        self.assertFalse(state["visible"])

        # Back at 50, then below again: a new alarm.
        self.kelvo.set_readings(50, 50, 50)
        self.kelvo.wait_state(lambda s: s["flags"] == [], "the flag cleared")
        self.assertFalse(self.kelvo.state()["visible"])
        self.kelvo.set_readings(49, 50, 50)
        self.kelvo.wait_state(lambda s: s["visible"] and s["flags"] == [5], "the second alarm")


class Editor(DesktopTest):
    readings = (100, 100, 100)

    def open_editor(self):
        self.kelvo.tray()
        self.kelvo.tray_menu("Down", "Down", "Return")  # "Alarm-Liste"
        self.kelvo.wait_active("editor")

    def entries_become(self, entries):
        return self.kelvo.wait_state(lambda s: s["entries"] == entries, "entries %s" % entries)

    def test_digits_delete_confirm_and_cancel(self):
        self.open_editor()
        self.desktop.xdotool("key", "7", "3", "KP_8", "0", "a")
        self.entries_become(["10", "20", "30", "40", "50", "70"])

        # Home selects the first entry, shift-click the third: 10, 20 and 30 go.
        self.desktop.xdotool("key", "Home")
        # The new entry scrolled the list; the rows' places count once it is back
        # at the top.
        self.kelvo.wait_state(lambda s: "ListBox1.Items[0]" in s["shown"], "the list at the top")
        self.desktop.xdotool("keydown", "shift")
        self.kelvo.click_control("ListBox1.Items[2]")
        self.desktop.xdotool("keyup", "shift")
        self.desktop.xdotool("key", "Delete")
        self.entries_become(["40", "50", "70"])
        self.assertEqual(read(self.kelvo.alarm_dat), DEFAULT_FILE, "nothing saved yet")

        self.kelvo.click_control("SBOk")  # the red check mark
        state = self.kelvo.wait_state(lambda s: s["mode"] == "display", "the editor closed")
        self.assertTrue(state["visible"])
        self.assertEqual(read(self.kelvo.alarm_dat), b"40\r\n50\r\n70\r\n")
        self.assertEqual([f for f in os.listdir(self.kelvo.dir) if f.startswith(".Alarm")], [])

        # Changes thrown away with the prohibition sign.
        self.kelvo.click_control("BBAlarm")
        self.kelvo.wait_state(lambda s: s["mode"] == "editor", "the editor again")
        self.desktop.xdotool("key", "2")
        self.entries_become(["20", "40", "50", "70"])
        self.kelvo.click_control("SBCancel")  # the prohibition sign
        self.kelvo.wait_state(lambda s: s["mode"] == "display", "the editor closed")
        self.entries_become(["40", "50", "70"])
        self.assertEqual(self.kelvo.state()["errors"], [])

    def test_alt_letters_and_enter_leave_the_changes_unsaved(self):
        self.kelvo.tray()
        self.kelvo.double_click_tray()
        self.kelvo.wait_active()
        self.desktop.xdotool("key", "alt+a")
        self.kelvo.wait_state(lambda s: s["mode"] == "editor", "Alt+A to open the editor")
        self.desktop.xdotool("key", "9")
        self.entries_become(["10", "20", "30", "40", "50", "90"])
        self.desktop.xdotool("key", "alt+o")
        state = self.kelvo.wait_state(lambda s: not s["visible"], "Alt+O to hide the window")
        self.assertEqual(state["mode"], "display")
        self.assertEqual(state["entries"][-1], "90", "the change stays in force")
        self.assertEqual(read(self.kelvo.alarm_dat), DEFAULT_FILE)


class BadEntry(DesktopTest):
    readings = (60, 50, 50)
    alarm_dat = b"50\r\n\r\n20\r\n"

    def test_an_empty_line_is_reported_once(self):
        state = self.kelvo.wait_ticks(5)
        self.assertEqual(state["entries"], ["", "20", "50"])
        self.assertEqual(state["errors"], [CONVERSION_ERROR])
        self.assertEqual(state["level"], 10, "the failing tick skips the gauge step")


if __name__ == "__main__":
    unittest.main()

"""A tick that fails every second is reported once, not a hundred times; once a
tick has gone through again, the next failure is reported anew."""

import unittest

from kelvo_desktop import DesktopTest

NOT_A_NUMBER = "'x' ist kein gültiger Integerwert."


class FailingTick(DesktopTest):
    alarm_dat = b"10\r\nx\r\n"

    def reload_list_from(self, data):
        """Writes the file and has the editor take it, then hides the window."""
        with open(self.kelvo.alarm_dat, "wb") as f:
            f.write(data)
        self.kelvo.tray_menu("Down", "Down", "Return")  # "Alarm-Liste"
        self.kelvo.wait_state(lambda s: s["mode"] == "editor", "the editor")
        self.kelvo.click_control("SBCancel")
        self.kelvo.wait_state(lambda s: s["mode"] == "display", "the list reloaded")
        self.kelvo.click_control("BBOk")
        return self.kelvo.wait_hidden()

    def test_a_hundred_failing_ticks_give_one_report(self):
        state = self.kelvo.wait_state(lambda s: s["errors"], "the first failure")
        self.assertEqual(state["errors"], [NOT_A_NUMBER])
        # With the box closed, only the repeat rule keeps the next ones away.
        self.kelvo.close_report()
        first = state["ticks"]
        state = self.kelvo.wait_state(lambda s: s["ticks"] >= first + 100, "100 ticks",
                                      timeout=300)
        self.assertEqual(state["errors"], [NOT_A_NUMBER])
        self.assertFalse(state["visible"])

        state = self.reload_list_from(b"10\r\n50\r\n")
        state = self.kelvo.wait_state(lambda s: s["ticks"] >= state["ticks"] + 2,
                                      "good hidden ticks")
        self.assertEqual(state["errors"], [NOT_A_NUMBER])

        self.reload_list_from(self.alarm_dat)
        state = self.kelvo.wait_state(lambda s: len(s["errors"]) == 2, "the failure reported anew")
        self.assertEqual(state["errors"], [NOT_A_NUMBER, NOT_A_NUMBER])


if __name__ == "__main__":
    unittest.main()

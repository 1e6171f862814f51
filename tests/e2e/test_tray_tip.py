"""The tray icon's tip on icewm's XEmbed tray: a tip already on screen shows the
new figures, just as a tip opened afresh for them does."""

import subprocess
import unittest

from kelvo_desktop import DesktopTest, wait_for

OLD_TIP = "Sys:85 % User:79 % GDI:91 %"
NEW_TIP = "Sys:77 % User:34 % GDI:56 %"


class TrayTip(DesktopTest):
    readings = (85, 79, 91)

    def picture(self, window):
        """The tip's pixels while it is on screen, else None."""
        if window.encode() not in self.desktop.viewable_windows():
            return None
        try:
            return subprocess.run(["import", "-window", window, "-depth", "8", "rgb:-"],
                                  env=self.desktop.env, capture_output=True, timeout=5).stdout
        except subprocess.TimeoutExpired:
            # The tip went meanwhile: import then waits for a window to be clicked.
            return None

    def rest_on_the_icon(self):
        """Moves the pointer onto the icon and waits for the tip; returns its window."""
        x, y = self.kelvo.tray_centre()
        before = self.desktop.viewable_windows()
        nudge = [0]

        def tip():
            new = self.desktop.viewable_windows() - before
            if new:
                return new.pop().decode()
            # Now and then the toolkit misses the pointer coming to rest: it moves on.
            nudge[0] = (nudge[0] + 1) % 40
            if nudge[0] == 1:
                self.desktop.xdotool("mousemove", x - 3, y, "mousemove", x, y)
            return None
        return wait_for(tip, "the tip")

    def test_the_tip_on_screen_follows_the_figures(self):
        self.kelvo.wait_state(lambda s: s["tip"] == OLD_TIP, "the first tip")
        tip = self.rest_on_the_icon()
        old = wait_for(lambda: self.picture(tip), "a picture of the tip")

        self.kelvo.set_readings(77, 34, 56)
        self.kelvo.wait_state(lambda s: s["tip"] == NEW_TIP, "the new figures")
        followed = wait_for(lambda: (lambda p: p if p and p != old else None)(self.picture(tip)),
                            "the tip on screen to show the new figures")

        # Shown afresh for the same figures, the tip looks the same.
        self.desktop.xdotool("mousemove", 10, 10)
        wait_for(lambda: self.picture(tip) is None, "the tip gone")
        fresh = self.rest_on_the_icon()
        self.assertEqual(wait_for(lambda: self.picture(fresh), "a picture of the new tip"),
                         followed)


if __name__ == "__main__":
    unittest.main()

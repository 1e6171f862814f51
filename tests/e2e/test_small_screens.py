"""The window and the error report on small and scaled screens (Xvfb screen
sizes, QT_SCALE_FACTOR): the window keeps its place where it fits the screen's
free area (less icewm's taskbar), else it is moved just enough to fit, its
top-left corner on the screen where the screen is the smaller; all its controls
can be clicked. The free area shrinking while the window is shown moves it too."""

import re
import unittest

from kelvo_desktop import KELVO, Desktop, Kelvo, wait_for

# The window as laid out, in the program's own pixels.
PLACE = (440, 329)
SIZE = (389, 148)
NOT_A_NUMBER = "'x' ist kein gültiger Integerwert."


class Screen:
    """The X view of one desktop: its free area and where windows are, in screen
    pixels."""

    def __init__(self, desktop):
        self.desktop = desktop

    def work_area(self):
        out = self.desktop.run(["xprop", "-root", "_NET_WORKAREA"]).stdout.decode()
        found = re.search(r"= (\d+), (\d+), (\d+), (\d+)", out)
        return tuple(int(v) for v in found.groups()) if found else None

    def set_work_area(self, x, y, width, height):
        self.desktop.run(["xprop", "-root", "-format", "_NET_WORKAREA", "32c", "-set",
                          "_NET_WORKAREA", "%d,%d,%d,%d" % (x, y, width, height)])

    def frame(self, window):
        """x, y, width, height of a window with the window manager's frame."""
        out = self.desktop.run(["xwininfo", "-id", window]).stdout.decode()
        value = lambda name: int(re.search(name + r":\s+(-?\d+)", out).group(1))
        x, y = value("Absolute upper-left X"), value("Absolute upper-left Y")
        w, h = value("Width"), value("Height")
        extents = self.desktop.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"]).stdout.decode()
        found = re.search(r"= (\d+), (\d+), (\d+), (\d+)", extents)
        left, right, top, bottom = (int(v) for v in found.groups()) if found else (0, 0, 0, 0)
        return x - left, y - top, w + left + right, h + top + bottom


def fitted(start, length, area_start, area_length):
    """Where a window's edge belongs along one side of the free area."""
    if length >= area_length:
        return area_start
    return min(max(start, area_start), area_start + area_length - length)


class SmallAndScaledScreens(unittest.TestCase):

    def setUp(self):
        if not KELVO:
            self.skipTest("KELVO_SCRIPTED is not set")

    def start(self, screen, scale, alarm_dat=b"10\r\n50\r\n"):
        desktop = Desktop(screen=screen).__enter__()
        self.addCleanup(desktop.__exit__, None, None, None)
        if scale != 1:
            desktop.env["QT_SCALE_FACTOR"] = str(scale)
        kelvo = Kelvo(desktop, (60, 50, 50), alarm_dat=alarm_dat)
        self.addCleanup(kelvo.cleanup)
        kelvo.start()
        return desktop, kelvo, Screen(desktop)

    def show(self, kelvo):
        kelvo.tray()
        kelvo.double_click_tray()
        kelvo.wait_active("display")
        return wait_for(kelvo.window_id, "the window")

    def expected(self, area, scale):
        """Where the window's top-left corner belongs, in screen pixels, at a whole
        scale: the program sees the free area in its own pixels, rounded."""
        x, y, w, h = (round(side / scale) for side in area)
        return (scale * fitted(PLACE[0], SIZE[0], x, w), scale * fitted(PLACE[1], SIZE[1], y, h))

    def assert_placed(self, frame, area, scale):
        x, y, w, h = frame
        self.assertEqual((w, h), (round(SIZE[0] * scale), round(SIZE[1] * scale)))
        if scale == int(scale):
            self.assertEqual((x, y), self.expected(area, scale))
            return
        # At a fractional scale both the area and the window are rounded: the
        # window lies inside, moved no further than a few pixels beyond the need.
        ax, ay, aw, ah = area
        self.assertTrue(ax <= x and ay <= y and x + w <= ax + aw and y + h <= ay + ah,
                        "%s is not inside %s" % (frame, area))
        for start, length, area_start, area_length, place in (
                (x, w, ax, aw, PLACE[0] * scale), (y, h, ay, ah, PLACE[1] * scale)):
            self.assertLessEqual(abs(start - fitted(place, length, area_start, area_length)),
                                 2 * scale)

    def test_the_window_shows_whole_or_from_its_corner(self):
        for screen, scale in (("1024x768", 1), ("640x480", 1), ("1024x768", 2),
                              ("1280x1024", 3), ("640x480", 2), ("1024x768", 1.5),
                              ("1366x768", 1.25)):
            with self.subTest(screen=screen, scale=scale):
                desktop, kelvo, view = self.start(screen, scale)
                window = self.show(kelvo)
                area = wait_for(view.work_area, "the free area")
                x, y, w, h = view.frame(window)
                self.assert_placed((x, y, w, h), area, scale)
                if w <= area[2] and h <= area[3]:
                    # Every control can be reached: "&Alarm" opens the editor,
                    # the red cross closes it, "&OK" hides the window.
                    kelvo.click_control("BBAlarm")
                    kelvo.wait_state(lambda s: s["mode"] == "editor", "the editor")
                    kelvo.click_control("SBCancel")
                    kelvo.wait_state(lambda s: s["mode"] == "display", "the editor closed")
                    kelvo.click_control("BBOk")
                    kelvo.wait_state(lambda s: not s["visible"], "the window hidden")

    def test_the_error_report_shows_whole(self):
        for screen, scale in (("640x480", 1), ("1024x768", 2), ("640x480", 2)):
            with self.subTest(screen=screen, scale=scale):
                desktop, kelvo, view = self.start(screen, scale, alarm_dat=b"x\r\n")
                kelvo.wait_state(lambda s: s["errors"] == [NOT_A_NUMBER], "the failing tick")
                box = wait_for(kelvo.report_boxes, "the error report")[0]
                area = wait_for(view.work_area, "the free area")

                def whole():
                    x, y, w, h = view.frame(box)
                    return (x == fitted(x, w, area[0], area[2]) and
                            y == fitted(y, h, area[1], area[3]))
                wait_for(whole, "the report box on the free area")

    def test_a_smaller_free_area_moves_the_shown_window(self):
        desktop, kelvo, view = self.start("1024x768", 1)
        window = self.show(kelvo)
        self.assertEqual(view.frame(window)[:2], PLACE)
        # Panels grow to leave 700 x 400 at the top left.
        view.set_work_area(0, 0, 700, 400)
        wait_for(lambda: view.frame(window)[:2] == (311, 252), "the window moved onto the area")
        kelvo.wait_state(lambda s: s["client"] == [314, 274], "the state line at the new place")


if __name__ == "__main__":
    unittest.main()

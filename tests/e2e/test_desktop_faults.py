"""The desktop around the program misbehaving: the tray restarting, signals
ending the session, the X server dying, no tray at all."""

import os
import signal
import sys
import time
import unittest

import gauge_pictures
from kelvo_desktop import KELVO, Desktop, Kelvo, wait_for


class DesktopFaults(unittest.TestCase):
    def setUp(self):
        if not KELVO:
            self.skipTest("KELVO_SCRIPTED is not set")

    def desktop(self, tray=True):
        desktop = Desktop(tray=tray).__enter__()
        self.addCleanup(desktop.__exit__, None, None, None)
        return desktop

    def kelvo(self, desktop, readings=(100, 100, 100), alarm_dat=None):
        kelvo = Kelvo(desktop, readings, alarm_dat)
        self.addCleanup(kelvo.cleanup)
        return kelvo.start()

    def stderr(self, kelvo):
        with open(os.path.join(kelvo.dir, "stderr.log"), errors="replace") as f:
            return f.read()

    def level_at(self, desktop, kelvo, rect):
        """The level of the gauge shown in rect of the screen, or None."""
        shot = desktop.screenshot(os.path.join(kelvo.dir, "tray.png"))
        return gauge_pictures.shown_level(desktop.pixels(shot, *rect))

    def gauge_shown(self, desktop, kelvo, level):
        """True once the tray shows the gauge of level where the state says the icon is."""
        rect = kelvo.state()["tray"]
        return rect[2] > 0 and self.level_at(desktop, kelvo, rect) == level

    def test_the_icon_comes_back_after_each_of_ten_tray_restarts(self):
        desktop = self.desktop()
        kelvo = self.kelvo(desktop, (100, 50, 50))
        comebacks = []
        for restart in range(10):
            sys_figure = min(19 + 10 * restart, 100)  # a new level each time: 1 to 10
            level = sys_figure // 10
            desktop.stop_window_manager(kill=restart % 2 == 0)
            # The figures move on while there is no tray.
            kelvo.set_readings(sys_figure, 50, 50)
            kelvo.wait_state(lambda s: s["level"] == level, "level %d" % level)
            begin = time.monotonic()
            desktop.start_window_manager()
            wait_for(lambda: self.gauge_shown(desktop, kelvo, level),
                     "the gauge of level %d back in the tray" % level)
            comebacks.append(time.monotonic() - begin)
            self.assertEqual(kelvo.state()["tip"], "Sys:%d %% User:50 %% GDI:50 %%" % sys_figure)
        print("icon back after a tray restart within %.2f s at most (%.2f s mean)"
              % (max(comebacks), sum(comebacks) / len(comebacks)), file=sys.stderr)
        self.assertEqual(kelvo.state()["errors"], [])

    def test_signals_end_the_program_without_saving(self):
        desktop = self.desktop()
        old = b"10\r\n20\r\n"
        for name in ("SIGTERM", "SIGINT", "SIGHUP"):
            with self.subTest(name):
                kelvo = self.kelvo(desktop, (45, 50, 50), old)
                rect = kelvo.tray()
                wait_for(lambda: self.gauge_shown(desktop, kelvo, 4), "the gauge")
                # Unsaved changes in the editor.
                kelvo.tray_menu("Down", "Down", "Return")
                kelvo.wait_active("editor")
                desktop.xdotool("key", "--delay", 50, "7", "8")
                kelvo.wait_state(lambda s: s["entries"] == ["10", "20", "70", "80"], "the edits")

                begin = time.monotonic()
                kelvo.process.send_signal(getattr(signal, name))
                self.assertEqual(kelvo.process.wait(20), 0)
                print("%s: ended after %.2f s" % (name, time.monotonic() - begin),
                      file=sys.stderr)
                with open(kelvo.alarm_dat, "rb") as f:
                    self.assertEqual(f.read(), old)
                wait_for(lambda: self.level_at(desktop, kelvo, rect) is None,
                         "the icon gone from the tray")

    def test_the_x_server_going_away(self):
        desktop = self.desktop()
        kelvo = self.kelvo(desktop)
        kelvo.tray()
        desktop.xvfb.terminate()
        status = kelvo.process.wait(20)
        # An exit status, not a signal: no abort, no core dump.
        self.assertEqual(status, 1)
        self.assertIn("kelvo: Die Verbindung zum X-Server ist abgerissen", self.stderr(kelvo))

    def test_a_broken_pipe_does_not_end_it(self):
        # A write to a peer that has gone (the X server as it ends) raises SIGPIPE;
        # the write must fail instead, and the program go on or report.
        desktop = self.desktop()
        kelvo = self.kelvo(desktop)
        kelvo.tray()
        kelvo.process.send_signal(signal.SIGPIPE)
        kelvo.wait_ticks(2)
        self.assertIsNone(kelvo.process.poll())

    def test_without_a_tray_until_one_starts(self):
        desktop = self.desktop(tray=False)
        kelvo = self.kelvo(desktop, (45, 50, 50))
        state = kelvo.wait_ticks(3)
        self.assertEqual(state["errors"], [])
        self.assertIn("kelvo: Kein Infobereich (System-Tray) gefunden", self.stderr(kelvo))

        desktop.start_window_manager()
        wait_for(lambda: self.gauge_shown(desktop, kelvo, 4), "the gauge in the new tray")
        wait_for(lambda: "kelvo: Infobereich gefunden" in self.stderr(kelvo).split("\n", 1)[1],
                 "the tray noticed on stderr")
        self.assertEqual(kelvo.state()["errors"], [])


if __name__ == "__main__":
    unittest.main()

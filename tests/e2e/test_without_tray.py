"""A desktop without a tray (a bare X server; a session bus on which no tray's
watcher runs, as on GNOME without the AppIndicator extension): the window starts
hidden, comes up by itself once no tray has come ten seconds after the start,
and comes back with another start after "&OK" hid it. Where a tray is there, the
window stays hidden."""

import os
import subprocess
import unittest

from kelvo_desktop import KELVO, WAIT, Desktop, Kelvo, wait_for

# The grace and more: a slow machine only takes longer.
GRACE_AND_MORE = 40.0


class WithoutTray(unittest.TestCase):
    def setUp(self):
        if not KELVO:
            self.skipTest("KELVO_SCRIPTED is not set")

    def desktop(self, **kwargs):
        desktop = Desktop(**kwargs).__enter__()
        self.addCleanup(desktop.__exit__, None, None, None)
        return desktop

    def kelvo(self, desktop):
        kelvo = Kelvo(desktop, (85, 79, 91))
        self.addCleanup(kelvo.cleanup)
        return kelvo

    def stderr(self, kelvo):
        with open(os.path.join(kelvo.dir, "stderr.log"), errors="replace") as f:
            return f.read()

    def test_the_window_comes_up_and_a_later_start_brings_it_back(self):
        for name, desktop in (("a bare X server", dict(tray=False)),
                              ("a session bus without a tray", dict(tray=False,
                                                                    session_bus=True))):
            with self.subTest(name):
                desktop = self.desktop(**desktop)
                kelvo = self.kelvo(desktop).start()
                self.assertFalse(kelvo.state()["visible"], "shown at once")
                state = kelvo.wait_state(lambda s: s["visible"], "the window up by itself",
                                         GRACE_AND_MORE)
                self.assertGreaterEqual(state["ticks"], 9)
                self.assertEqual(state["mode"], "display")
                wait_for(lambda: kelvo.map_state() == "IsViewable", "the window mapped")

                kelvo.click_control("BBOk")
                kelvo.wait_state(lambda s: not s["visible"], "the window hidden")
                later = subprocess.run([kelvo.binary], env=desktop.env, cwd="/",
                                       capture_output=True, timeout=WAIT)
                self.assertEqual((later.returncode, later.stderr), (0, b""))
                kelvo.wait_state(lambda s: s["visible"], "the window back")
                wait_for(lambda: kelvo.map_state() == "IsViewable", "the window mapped again")

                kelvo.stop()
                lines = self.stderr(kelvo).splitlines()
                self.assertEqual(lines, [
                    "kelvo: Kein Infobereich (System-Tray) gefunden; das Symbol erscheint, sobald "
                    "einer startet",
                    "kelvo: 10 Sekunden nach dem Start ist kein Infobereich da; das Fenster wird "
                    "gezeigt. Ohne Infobereich holt ein erneuter Start von Pegel-Blick (etwa aus "
                    "dem Anwendungsmenü) das ausgeblendete Fenster zurück."])

    def test_where_a_tray_is_the_window_stays_hidden(self):
        kelvo = self.kelvo(self.desktop()).start()
        kelvo.tray()
        state = kelvo.wait_state(lambda s: s["ticks"] >= 15, "fifteen ticks", GRACE_AND_MORE)
        self.assertFalse(state["visible"])
        self.assertIn(kelvo.map_state(), (None, "IsUnMapped"))


if __name__ == "__main__":
    unittest.main()

"""The icon theme the program writes under the runtime directory for trays that
look the item's icon up by name (a private session bus with a watcher
stand-in): taken away while the program runs, and left behind by killed copies."""

import os
import shutil
import signal
import subprocess
import unittest

import sni
from kelvo_desktop import KELVO, Desktop, Kelvo, wait_for

SIDES = (16, 22, 24, 32, 44)


class IconTheme(unittest.TestCase):
    def setUp(self):
        if not KELVO:
            self.skipTest("KELVO_SCRIPTED is not set")
        self.desktop = Desktop(session_bus=True).__enter__()
        self.addCleanup(self.desktop.__exit__, None, None, None)
        self.runtime = self.desktop.env["XDG_RUNTIME_DIR"]
        watcher = self.desktop.start(sni.SCRIPT + ["watch"], stdout=subprocess.PIPE)
        self.addCleanup(watcher.stdout.close)
        self.assertEqual(watcher.stdout.readline().strip(), b"ready")

    def start(self, readings=(85, 100, 100), session=None):
        """A copy; with session, one of another session on the same runtime directory,
        as one copy a session would hand the start over otherwise."""
        env = self.desktop.another_session(session) if session else None
        kelvo = Kelvo(self.desktop, readings, env=env)
        self.addCleanup(kelvo.cleanup)
        kelvo.start()
        return kelvo

    def item(self, kelvo):
        """The item's properties once its theme is named."""
        address = kelvo.wait_state(lambda s: s["trayItem"], "the item registered")["trayItem"]
        return wait_for(lambda: (lambda p: p if p["IconThemePath"] else None)(
            self.desktop.sni("item", address)), "the theme path on the item")

    def themes(self):
        return {n for n in os.listdir(self.runtime) if n.startswith("kelvo-icons-")}

    def assert_named_picture_there(self, item):
        for side in SIDES:
            picture = os.path.join(item["IconThemePath"], "hicolor", "%dx%d" % (side, side),
                                   "status", item["IconName"] + ".png")
            self.assertTrue(os.path.isfile(picture), picture)

    def test_a_theme_taken_away_is_written_again_before_its_next_picture_is_named(self):
        kelvo = self.start()
        item = self.item(kelvo)
        self.assertEqual(item["IconName"], "kelvo-gauge-8")
        self.assert_named_picture_there(item)
        shutil.rmtree(item["IconThemePath"])
        kelvo.set_readings(42, 100, 100)
        kelvo.wait_state(lambda s: s["level"] == 4, "the new level")
        item = self.item(kelvo)
        self.assertEqual(item["IconName"], "kelvo-gauge-4")
        self.assert_named_picture_there(item)

    def test_a_start_removes_the_themes_of_killed_copies_and_keeps_those_of_running_ones(self):
        running = self.start()
        kept = os.path.basename(self.item(running)["IconThemePath"])
        for attempt in range(3):
            kelvo = self.start(session="killed-%d" % attempt)
            own = os.path.basename(self.item(kelvo)["IconThemePath"])
            # What the copy killed before this one left went at this one's start.
            self.assertEqual(self.themes(), {kept, own})
            kelvo.process.send_signal(signal.SIGKILL)
            kelvo.process.wait()
            self.assertEqual(self.themes(), {kept, own})
        started = self.start(session="started")
        own = os.path.basename(self.item(started)["IconThemePath"])
        self.assertEqual(self.themes(), {kept, own})
        self.assert_named_picture_there(self.item(running))
        started.stop()
        running.stop()
        self.assertEqual(self.themes(), set())


if __name__ == "__main__":
    unittest.main()

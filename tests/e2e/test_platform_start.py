"""Starting where there is no desktop to show the program on: Qt's offscreen
platform, no display at all, a display that is gone, a display that is full."""

import unittest

from kelvo_desktop import Kelvo, SharedDesktopTest, wait_for

class OffscreenPlatform(SharedDesktopTest):
    """The offscreen platform has no X connection, though a display is there."""

    def test_runs_and_ends_on_the_offscreen_platform(self):
        wrappers = {
            "QT_QPA_PLATFORM": ["env", "QT_QPA_PLATFORM=offscreen"],
            "-platform": ["sh", "-c", 'exec "$0" -platform offscreen'],
        }
        for name, wrapper in wrappers.items():
            with self.subTest(name):
                kelvo = Kelvo(self.desktop, (45, 50, 50))
                self.addCleanup(kelvo.cleanup)
                kelvo.start(wrapper)
                wait_for(lambda: kelvo.process.poll() is not None or kelvo.state()["ticks"] >= 3,
                         "three ticks")
                self.assertIsNone(kelvo.process.poll(), "the program ended by itself")
                self.assertEqual(kelvo.state()["errors"], [])
                kelvo.stop()
                self.assertEqual(kelvo.process.returncode, 0)


if __name__ == "__main__":
    unittest.main()

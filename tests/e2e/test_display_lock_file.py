"""The product away from X (the offscreen platform), its session's X display kept
by a lock file that is no file an X server writes: a FIFO, which any local user
can make for a display number not in use. Its tip is read from its item on a
private session bus, through a StatusNotifierWatcher stand-in."""

import os
import subprocess
import unittest

import dbus

import sni
from kelvo_desktop import PRODUCT, WAIT, Desktop, Kelvo, wait_for


def planted_lock(make):
    """A display number not in use whose /tmp/.X<N>-lock make(path) has made; the
    number and the path."""
    for number in range(700 + os.getpid() % 200, 1000):
        path = "/tmp/.X%d-lock" % number
        if os.path.lexists(path) or os.path.exists("/tmp/.X11-unix/X%d" % number):
            continue
        try:
            make(path)
        except FileExistsError:
            continue
        return number, path
    raise AssertionError("no display number free for the lock file")


class DisplayLockFile(unittest.TestCase):
    def setUp(self):
        if not PRODUCT:
            self.skipTest("KELVO_PRODUCT is not set")
        self.desktop = Desktop(tray=False, session_bus=True).__enter__()
        self.addCleanup(self.desktop.__exit__, None, None, None)
        watcher = self.desktop.start(sni.SCRIPT + ["watch"], stdout=subprocess.PIPE)
        self.addCleanup(watcher.stdout.close)
        self.assertEqual(watcher.stdout.readline().strip(), b"ready")

    def tip(self):
        """The tip on the item, None before there is one."""
        try:
            items = self.desktop.sni("items")
            return self.desktop.sni("item", items[0])["ToolTip"][2] if items else None
        except dbus.exceptions.DBusException:
            return None

    def test_a_fifo_as_the_lock_file_holds_up_neither_the_start_nor_the_end(self):
        number, lock = planted_lock(os.mkfifo)
        self.addCleanup(os.remove, lock)
        kelvo = Kelvo(self.desktop, product=True,
                      env={"QT_QPA_PLATFORM": "offscreen", "DISPLAY": ":%d" % number})
        self.addCleanup(kelvo.cleanup)
        kelvo.launch()
        # Nothing counts the clients of a display without a server.
        self.assertIn("GDI:0 %", wait_for(self.tip, "the tip on the item"))
        kelvo.process.terminate()
        self.assertEqual(kelvo.process.wait(WAIT), 0)


if __name__ == "__main__":
    unittest.main()

"""The product away from X (the offscreen platform), its session's X display kept
by a lock file that is no file an X server writes: a FIFO, which any local user
can make for a display number not in use. Its tip is read from its item on a
private session bus, through a StatusNotifierWatcher stand-in."""

import json
import os
import subprocess
import tempfile
import unittest

from kelvo_desktop import WAIT, Desktop, wait_for

PRODUCT = os.environ.get("KELVO_PRODUCT", "")
SNI = ["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)), "sni.py")]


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
        watcher = self.desktop.start(SNI + ["watch"], stdout=subprocess.PIPE)
        self.addCleanup(watcher.stdout.close)
        self.assertEqual(watcher.stdout.readline().strip(), b"ready")
        self.dir = tempfile.mkdtemp(prefix="kelvo-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.dir])

    def sni(self, *args):
        out = subprocess.run(SNI + [str(a) for a in args], env=self.desktop.env,
                             capture_output=True, timeout=WAIT)
        return json.loads(out.stdout or b"null")

    def tip(self):
        items = self.sni("items")
        item = self.sni("item", items[0]) if items else None
        return item["ToolTip"][2] if item else None

    def test_a_fifo_as_the_lock_file_holds_up_neither_the_start_nor_the_end(self):
        number, lock = planted_lock(os.mkfifo)
        self.addCleanup(os.remove, lock)
        binary = os.path.join(self.dir, "kelvo")
        subprocess.run(["cp", PRODUCT, binary], check=True)
        env = dict(self.desktop.env, QT_QPA_PLATFORM="offscreen", DISPLAY=":%d" % number)
        kelvo = subprocess.Popen([binary], env=env, cwd="/", stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (kelvo.kill(), kelvo.wait()))
        # Nothing counts the clients of a display without a server.
        self.assertIn("GDI:0 %", wait_for(self.tip, "the tip on the item"))
        kelvo.terminate()
        self.assertEqual(kelvo.wait(WAIT), 0)


if __name__ == "__main__":
    unittest.main()

"""The product's GDI figure when the X server is in trouble: full when the
program starts, stopped while it runs. Its tip is read from its item on a
private session bus, through a StatusNotifierWatcher stand-in."""

import re
import signal
import subprocess
import sys
import time
import unittest

import dbus

import sni
import x_clients
from kelvo_desktop import PRODUCT, WAIT, Desktop, Kelvo, wait_for

LIMIT = 64  # Xvfb -maxclients, the server itself among them
STOPPED = 6  # seconds the X server is held stopped


def free_percent(clients):
    return (LIMIT - clients) * 100 // LIMIT


class XServerTrouble(unittest.TestCase):
    def setUp(self):
        if not PRODUCT:
            self.skipTest("KELVO_PRODUCT is not set")
        self.desktop = Desktop(tray=False, session_bus=True).__enter__()
        self.addCleanup(self.desktop.__exit__, None, None, None)
        self.xvfb = self.desktop.xvfb
        # A stopped server must go on before it can be ended.
        self.addCleanup(lambda: self.xvfb.send_signal(signal.SIGCONT))
        watcher = self.desktop.start(sni.SCRIPT + ["watch"], stdout=subprocess.PIPE)
        self.addCleanup(watcher.stdout.close)
        self.assertEqual(watcher.stdout.readline().strip(), b"ready")

    def start(self):
        self.kelvo = Kelvo(self.desktop, product=True)
        self.addCleanup(self.kelvo.cleanup)
        self.kelvo.launch()

    def gdi(self):
        """The GDI figure of the tip on the item, None before there is one."""
        try:
            items = self.desktop.sni("items")
            tip = self.desktop.sni("item", items[0])["ToolTip"][2] if items else ""
        except dbus.exceptions.DBusException:
            return None
        found = re.search(r"GDI:(\d+) %", tip)
        return int(found.group(1)) if found else None

    def test_a_full_server_at_start_is_counted_once_slots_are_free(self):
        taken = x_clients.fill(self.desktop.display)
        self.addCleanup(lambda: [c.close() for c in taken])
        taken.pop().close()  # the one free slot, for the program's own window
        self.start()
        wait_for(lambda: self.gdi() == 0, "the tip with GDI:0 %")
        for client in taken[24:]:
            client.close()
        del taken[24:]
        # The server, the test desktop's own connection, the program and 24 others.
        expected = free_percent(1 + 1 + 1 + 24)
        begin = time.monotonic()
        wait_for(lambda: self.gdi() == expected, "GDI:%d %% once slots are free" % expected)
        print("GDI figure back %.1f s after the slots were freed" % (time.monotonic() - begin),
              file=sys.stderr)

    def test_a_stopped_server_holds_up_neither_the_ticks_nor_the_end(self):
        self.start()
        wait_for(lambda: (self.gdi() or 0) > 0, "the GDI figure in the tip")
        self.xvfb.send_signal(signal.SIGSTOP)
        stopped = time.monotonic()
        # The ticks go on: a count that does not come is read as 0.
        wait_for(lambda: self.gdi() == 0, "the tip with GDI:0 % while the server is stopped")
        # Several seconds with the server stopped, the item answering all along.
        answers = 0
        while time.monotonic() - stopped < STOPPED:
            self.assertEqual(self.gdi(), 0)
            answers += 1
        print("%d answers of the item in %d s with the X server stopped" % (answers, STOPPED),
              file=sys.stderr)
        begin = time.monotonic()
        self.kelvo.process.send_signal(signal.SIGTERM)
        self.assertEqual(self.kelvo.process.wait(WAIT), 0)
        print("SIGTERM with the X server stopped: ended after %.2f s"
              % (time.monotonic() - begin), file=sys.stderr)


if __name__ == "__main__":
    unittest.main()

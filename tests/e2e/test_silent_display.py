"""The product started on an X display whose socket takes the connection and
never answers its handshake, as a stopped or hung X server does: the start
ends with one German line and status 1 instead of waiting for ever with the
session held, and a signal ends it cleanly meanwhile."""

import os
import signal
import socket
import subprocess
import unittest

from kelvo_desktop import PRODUCT, WAIT, Desktop, Kelvo
from test_stderr_takes_nothing import Pipe

SERVER = ["/usr/bin/python3",
          os.path.join(os.path.dirname(os.path.abspath(__file__)), "silent_server.py")]
SOCKETS = "/tmp/.X11-unix"


def taken(number):
    """Whether an X server has display number, or may take it."""
    path = "%s/X%d" % (SOCKETS, number)
    if os.path.lexists(path) or os.path.lexists("/tmp/.X%d-lock" % number):
        return True
    probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        probe.connect("\0" + path)  # the abstract socket libxcb tries first
        return True
    except OSError:
        return False
    finally:
        probe.close()


class SilentDisplay(unittest.TestCase):
    def setUp(self):
        if not PRODUCT:
            self.skipTest("KELVO_PRODUCT is not set")
        self.desktop = Desktop(tray=False).__enter__()
        self.addCleanup(self.desktop.__exit__, None, None, None)
        os.makedirs(SOCKETS, 0o1777, exist_ok=True)
        number = next(n for n in range(600 + os.getpid() % 100, 1000) if not taken(n))
        self.display = ":%d" % number
        self.server = subprocess.Popen(SERVER + ["%s/X%d" % (SOCKETS, number)],
                                       stdout=subprocess.PIPE)
        self.addCleanup(self.server.wait)
        self.addCleanup(self.server.stdout.close)
        self.addCleanup(self.server.terminate)
        self.assertEqual(self.server.stdout.readline().strip(), b"ready")

    def start(self, arguments, env, handshake=True, stderr=None):
        kelvo = Kelvo(self.desktop, env=env, product=True)
        self.addCleanup(kelvo.cleanup)
        kelvo.launch(arguments, stderr=stderr)
        if handshake:
            # It waits in the handshake now.
            self.assertEqual(self.server.stdout.readline().strip(), b"accepted")
        return kelvo

    def test_the_start_ends_and_a_later_one_is_not_held_up(self):
        cases = {
            "DISPLAY": ([], {"DISPLAY": self.display}),
            "-display": (["-display", self.display], {}),
        }
        expected = ("kelvo: Der X-Server der Anzeige %s antwortet nicht; Pegel-Blick startet "
                    "nicht.\n" % self.display)
        for name, (arguments, env) in cases.items():
            with self.subTest(name):
                first = self.start(arguments, env)
                # A later start in the session while the first holds it.
                later = self.start(arguments, env, handshake=False)
                for kelvo in (first, later):
                    self.assertEqual((kelvo.process.wait(WAIT), kelvo.output()), (1, expected))
                # The later start tried the display itself once it had the session.
                self.assertEqual(self.server.stdout.readline().strip(), b"accepted")

    def test_a_stderr_nobody_reads_does_not_hold_the_end_up(self):
        # The session stays claimed until the process is gone.
        pipe = Pipe(full=True)
        self.addCleanup(pipe.close)
        kelvo = self.start([], {"DISPLAY": self.display}, stderr=pipe.write_end)
        self.assertEqual(kelvo.process.wait(WAIT), 1)

    def test_a_signal_ends_the_start_cleanly(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal.Signals(sig).name):
                kelvo = self.start([], {"DISPLAY": self.display})
                kelvo.process.send_signal(sig)
                self.assertEqual((kelvo.process.wait(WAIT), kelvo.output()), (0, ""))


if __name__ == "__main__":
    unittest.main()

"""stderr a pipe that nobody reads, as a launcher that never drains it or a
stalled journal stream leaves it: the tick, the tray and the window go on, and
once the pipe is read again a line says how many lines of the log were lost."""

import errno
import fcntl
import glob
import os
import re
import socket
import termios
import time
import unittest

from kelvo_desktop import KELVO, WAIT, Desktop, Kelvo, wait_for

DEBUG_LOG = {"QT_LOGGING_RULES": "kelvo.*.debug=true"}
# The grace after which the window comes up on a desktop without a tray, and more.
GRACE_AND_MORE = 40.0
LOST = re.compile(r"^kelvo: (\d+) Zeilen? des Protokolls (?:ging|gingen) verloren: "
                  r"stderr nahm sie nicht an\.$", re.M)


class Pipe:
    """A pipe whose read end the test holds; full: filled to the brim first."""

    def __init__(self, full):
        self.read_end, self.write_end = os.pipe()
        self.text = b""
        if full:
            # Filled without waiting, then handed over as blocking as a launcher's.
            os.set_blocking(self.write_end, False)
            for size in (65536, 4096, 1):
                try:
                    while True:
                        os.write(self.write_end, b"-" * size)
                except BlockingIOError:
                    pass
            os.set_blocking(self.write_end, True)

    def held(self):
        """The bytes waiting in the pipe."""
        count = bytearray(4)
        fcntl.ioctl(self.read_end, termios.FIONREAD, count)
        return int.from_bytes(count, "little")

    def drain(self):
        """Reads what the pipe holds now; returns the program's text read so far."""
        os.set_blocking(self.read_end, False)
        try:
            while True:
                chunk = os.read(self.read_end, 65536)
                if not chunk:
                    break
                self.text += chunk
        except BlockingIOError:
            pass
        return self.text.lstrip(b"-").decode(errors="replace")

    def close(self):
        for fd in (self.read_end, self.write_end):
            try:
                os.close(fd)
            except OSError:
                pass


class StderrThatTakesNothing(unittest.TestCase):
    def setUp(self):
        if not KELVO:
            self.skipTest("KELVO_SCRIPTED is not set")

    def start(self, full, env, **desktop):
        self.desktop = Desktop(**desktop).__enter__()
        self.addCleanup(self.desktop.__exit__, None, None, None)
        pipe = Pipe(full)
        self.addCleanup(pipe.close)
        kelvo = Kelvo(self.desktop, (85, 79, 91), env=env)
        self.addCleanup(kelvo.cleanup)
        kelvo.start(stderr=pipe.write_end)
        os.close(pipe.write_end)
        return kelvo, pipe

    def lost(self, pipe, said=None):
        """Drains the pipe until a line tells of lines lost (and said has come);
        returns how many were lost."""
        found = wait_for(lambda: (lambda text: LOST.search(text) and (said is None or said in text)
                                  and text)(pipe.drain()),
                         "the lines lost told" + (" and " + said if said else ""))
        return sum(int(count) for count in LOST.findall(found))

    def requests(self, count):
        """count later starts that each send a line the program cannot read: a line
        of its debug log each."""
        path = glob.glob(os.path.join(self.desktop.env["XDG_RUNTIME_DIR"], "kelvo*.socket"))[0]
        for _ in range(count):
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as later:
                later.setblocking(False)
                # Once the backlog is full, as the program takes them.
                end = time.monotonic() + WAIT
                while later.connect_ex(path) == errno.EAGAIN:
                    if time.monotonic() > end:
                        return  # the program takes no more: the tick tells
                    time.sleep(0.01)
                later.send(b"?\n")

    def test_the_debug_log_into_a_pipe_nobody_reads(self):
        for name, full in (("full at the start", True), ("empty at the start", False)):
            with self.subTest(name):
                kelvo, pipe = self.start(full, DEBUG_LOG)
                kelvo.wait_ticks(2)
                # Far more than the pipe holds.
                self.requests(2000)
                kelvo.wait_ticks(2)
                kelvo.tray()
                kelvo.set_readings(45, 79, 91)
                kelvo.wait_state(lambda s: s["visible"] and s["flags"] == [5], "the alarm")
                self.assertGreater(self.lost(pipe), 0)
                # Lines go out again once the pipe is read.
                told = len(pipe.text)
                self.requests(1)
                wait_for(lambda: pipe.drain() and b"Unverst" in pipe.text[told:],
                         "a line of the log after the loss")
                kelvo.stop()

    def test_a_full_pipe_and_no_tray(self):
        kelvo, pipe = self.start(True, {}, tray=False)
        state = kelvo.wait_state(lambda s: s["visible"], "the window up by itself",
                                 GRACE_AND_MORE)
        kelvo.wait_state(lambda s: s["ticks"] >= state["ticks"] + 3, "the ticks going on")
        # The warning waits in the program until the pipe takes it.
        text = wait_for(lambda: (lambda t: "kein Infobereich" in t and t)(pipe.drain()),
                        "the warning")
        self.assertNotIn("verloren", text)
        kelvo.stop()


if __name__ == "__main__":
    unittest.main()

"""Alarm.dat of every awkward kind, through the real program: it starts, keeps
ticking, reports what is wrong once and in German, and ends cleanly."""

import fcntl
import os
import pwd
import random
import sys
import time
import unittest

from kelvo_desktop import Kelvo, SharedDesktopTest

DEFAULT = ["10", "20", "30", "40", "50"]
BUILT_IN = ["10", "20", "30", "40", "50", "60", "70", "80", "90"]
NOT_A_NUMBER = "' ist kein gültiger Integerwert."


def noise():
    # Random bytes without NUL, which would end the text at once.
    return bytes(b or 1 for b in random.Random(4).randbytes(64 * 1024))


def million_lines():
    # Out of order, so the list has to sort them; LF only.
    return b"".join(b"%d\n" % (10 * (1 + (i * 4) % 9)) for i in range(1000000))


class HostileAlarmFile(SharedDesktopTest):
    def start(self, prepare, prefix=()):
        """Starts a copy whose Alarm.dat prepare(path) has made; returns it after 3 ticks."""
        kelvo = Kelvo(self.desktop)
        self.addCleanup(kelvo.cleanup)
        self.path = os.path.realpath(kelvo.alarm_dat)
        prepare(self.path)
        begin = time.monotonic()
        kelvo.start(prefix)
        self.startup = time.monotonic() - begin
        kelvo.wait_ticks(3)
        self.assertIsNone(kelvo.process.poll())
        return kelvo

    def assert_ends_cleanly(self, kelvo):
        kelvo.stop()
        self.assertEqual(kelvo.process.returncode, 0)

    def write(self, data):
        def prepare(path):
            with open(path, "wb") as f:
                f.write(data)
        return prepare

    def test_files_the_list_takes_as_they_are(self):
        cases = [
            ("empty", b"", [], []),
            ("NUL in the middle", b"10\r\n20\r\n3\x000\r\n40\r\n", ["10", "20", "3"], []),
            ("CR only", b"10\r20\r\r30\r", ["", "10", "20", "30"], ["'" + NOT_A_NUMBER]),
        ]
        for name, data, entries, errors in cases:
            with self.subTest(name):
                kelvo = self.start(self.write(data))
                state = kelvo.state()
                self.assertEqual(state["entries"], entries)
                self.assertEqual(state["errors"], errors)
                self.assert_ends_cleanly(kelvo)
                with open(self.path, "rb") as f:
                    self.assertEqual(f.read(), data)

    def test_ten_megabytes_of_digits_on_one_line(self):
        digits = b"1234567890" * (1024 * 1024)
        kelvo = self.start(self.write(digits + b"\r\n"))
        print("start-up with 10 MB of digits: %.3f s" % self.startup, file=sys.stderr)
        state = kelvo.state()
        self.assertEqual([len(e) for e in state["entries"]], [len(digits)])
        # One report, cut to what a message box can show, beginning and end kept.
        self.assertEqual(len(state["errors"]), 1)
        error = state["errors"][0]
        self.assertLess(len(error), 1100)
        self.assertTrue(error.startswith("'1234567890"), error[:40])
        self.assertIn("\u2026", error)
        self.assertTrue(error.endswith("7890" + NOT_A_NUMBER), error[-60:])
        self.assert_ends_cleanly(kelvo)

    def test_a_million_lines(self):
        kelvo = self.start(self.write(million_lines()))
        print("start-up with a million lines: %.3f s" % self.startup, file=sys.stderr)
        state = kelvo.state()
        self.assertEqual(len(state["entries"]), 1000000)
        self.assertEqual((state["entries"][0], state["entries"][-1]), ("10", "90"))
        self.assertEqual(state["errors"], [])
        # The alarm check goes through all of them.
        kelvo.set_readings(45, 100, 100)
        state = kelvo.wait_state(lambda s: s["visible"], "the alarm")
        self.assertEqual(state["flags"], [5, 6, 7, 8, 9])
        self.assert_ends_cleanly(kelvo)

    def test_binary_noise(self):
        kelvo = self.start(self.write(noise()))
        print("start-up with 64 KB of noise: %.3f s" % self.startup, file=sys.stderr)
        state = kelvo.state()
        self.assertGreater(len(state["entries"]), 10)
        # The alarm check goes from the last entry to the first and stops at the
        # first that is no number, once.
        self.assertEqual(len(state["errors"]), 1)
        self.assertTrue(state["errors"][0].startswith("'" + state["entries"][-1][:100]))
        self.assertTrue(state["errors"][0].endswith(NOT_A_NUMBER))
        self.assert_ends_cleanly(kelvo)

    def test_no_file_where_one_should_be(self):
        cases = [
            ("a directory", os.mkdir, "Datei %s kann nicht erstellt werden."),
            # The link points nowhere: the default list is written in its place.
            ("a dangling link", lambda path: os.symlink("nowhere", path), None),
        ]
        for name, prepare, error in cases:
            with self.subTest(name):
                kelvo = self.start(prepare)
                state = kelvo.state()
                self.assertEqual(state["entries"], DEFAULT)
                self.assertEqual(state["errors"], [error % self.path] if error else [])
                if not error:
                    with open(self.path, "rb") as f:
                        self.assertEqual(f.read(), b"10\r\n20\r\n30\r\n40\r\n50\r\n")
                self.assert_ends_cleanly(kelvo)

    def test_a_file_that_cannot_be_read_keeps_the_built_in_list(self):
        def locked(path):
            self.write(b"70\r\n")(path)
            holder = open(path, "rb")
            self.addCleanup(holder.close)
            fcntl.flock(holder, fcntl.LOCK_EX)

        # Root reads any file, so as root the unreadable case runs as nobody.
        nobody = pwd.getpwnam("nobody")
        as_root = os.geteuid() == 0

        def unreadable(path):
            self.write(b"70\r\n")(path)
            os.chmod(path, 0)
            if as_root:
                os.chown(os.path.dirname(path), nobody.pw_uid, nobody.pw_gid)

        as_nobody = ["setpriv", "--reuid=%d" % nobody.pw_uid, "--regid=%d" % nobody.pw_gid,
                     "--clear-groups"] if as_root else []
        cases = [("locked by another process", locked, ()),
                 ("mode 000", unreadable, as_nobody)]
        for name, prepare, prefix in cases:
            with self.subTest(name):
                kelvo = self.start(prepare, prefix)
                state = kelvo.state()
                self.assertEqual(state["entries"], BUILT_IN)
                self.assertEqual(state["errors"],
                                 ["Datei %s kann nicht geöffnet werden." % self.path])
                self.assert_ends_cleanly(kelvo)
                os.chmod(self.path, 0o600)  # to read it back without root
                with open(self.path, "rb") as f:
                    self.assertEqual(f.read(), b"70\r\n")


if __name__ == "__main__":
    unittest.main()

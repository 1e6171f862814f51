"""One Kelvo a session: a later start, as the application menu or autostart makes
it, hands over to the copy that runs, which shows its window in front, and ends;
copies of other sessions (another runtime directory, another display) never meet.
Each later start is a copy of the test build in a directory of its own, so that
anything it wrote would show there."""

import glob
import os
import signal
import socket
import stat
import subprocess
import sys
import time
import unittest

from kelvo_desktop import WAIT, Desktop, Kelvo, SharedDesktopTest, wait_for

CLASS = b"kelvo-scripted"
# A window of another program over Kelvo's, which takes the focus.
COVER_GEOMETRY = "600x400+250+200"
# The descriptors the copy may have, and the silent connections made to it.
DESCRIPTORS = 128
CROWD = 600


def assert_german_log(test, text):
    """Every line the program wrote to stderr is one of its own German ones."""
    for line in text.splitlines():
        test.assertTrue(line.startswith("kelvo: "), line)


def icons(desktop):
    """How many icons of the test build the XEmbed tray holds: its viewable
    windows that sit inside another window and are not managed."""
    x = desktop.x
    count = 0
    for window, parent in x.windows():
        names = x.property(window, "WM_CLASS")
        if not names or CLASS not in names.split(b"\0"):
            continue
        attributes = x.attributes(window)
        if attributes is None or attributes.map_state != 2:  # viewable
            continue
        if x.property(window, "WM_STATE") is None and parent != x.root:
            count += 1
    return count


class LaterStart(SharedDesktopTest):

    def kelvo(self, readings=(85, 79, 91), alarm_dat=None):
        kelvo = Kelvo(self.desktop, readings, alarm_dat)
        self.addCleanup(kelvo.cleanup)
        return kelvo

    def later_start(self, *arguments, env=None):
        """Starts the program again in the desktop's session and waits for its end:
        the run, and the files in the later copy's directory afterwards."""
        later = self.kelvo()
        before = set(os.listdir(later.dir))
        begin = time.monotonic()
        run = subprocess.run([later.binary] + list(arguments),
                             env=dict(self.desktop.env, **(env or {})), cwd="/",
                             capture_output=True, timeout=WAIT)
        print("later start ended after %.2f s" % (time.monotonic() - begin), file=sys.stderr)
        return run, set(os.listdir(later.dir)) - before

    def assert_handed_over(self, run, written):
        self.assertEqual((run.returncode, run.stdout, run.stderr), (0, b"", b""))
        self.assertEqual(written, set(), "the later start wrote its own files")

    def test_a_later_start_shows_the_window_of_the_copy_that_runs(self):
        first = self.kelvo(alarm_dat=b"10\r\n20\r\n").start()
        first.tray()
        wait_for(lambda: icons(self.desktop) == 1, "the icon in the tray")
        kept = os.stat(first.alarm_dat)

        # Hidden: shown, in display mode, with the focus.
        self.assert_handed_over(*self.later_start())
        first.wait_active("display")
        self.assertEqual(icons(self.desktop), 1)

        # Shown in editor mode behind another program's window: brought to the
        # front with the focus, never hidden, still in editor mode.
        first.tray_menu("Down", "Down", "Return")  # "Alarm-Liste"
        first.wait_active("editor")
        cover = self.desktop.start(["xmessage", "-geometry", COVER_GEOMETRY, "another program"])
        self.addCleanup(self.desktop.stop, cover)
        wait_for(lambda: self.desktop.x.input_focus() != int(first.window_id()),
                 "the other program's window focused")
        self.assert_handed_over(*self.later_start())
        first.wait_active("editor")
        self.assertEqual(icons(self.desktop), 1)

        # The copy that runs keeps its list and its file as they were.
        self.assertEqual(first.state()["entries"], ["10", "20"])
        with open(first.alarm_dat, "rb") as f:
            self.assertEqual(f.read(), b"10\r\n20\r\n")
        self.assertEqual(os.stat(first.alarm_dat).st_mtime_ns, kept.st_mtime_ns)
        self.assertEqual(first.state()["errors"], [])
        first.stop()
        with open(os.path.join(first.dir, "stderr.log"), errors="replace") as f:
            self.assertEqual(f.read(), "")

    def test_copies_of_other_sessions_never_meet(self):
        first = self.kelvo().start()
        # Another runtime directory on the same display: another user's session,
        # as far as the program can tell.
        runtime = os.path.join(self.desktop.home, ".other-runtime")
        os.makedirs(runtime, 0o700, exist_ok=True)
        other_user = self.kelvo().start(["env", "XDG_RUNTIME_DIR=" + runtime])
        # The same runtime directory on another display: a second graphical session.
        elsewhere = Desktop().__enter__()
        self.addCleanup(elsewhere.__exit__, None, None, None)
        other_display = Kelvo(elsewhere)
        self.addCleanup(other_display.cleanup)
        other_display.start(["env", "XDG_RUNTIME_DIR=" + self.desktop.env["XDG_RUNTIME_DIR"]])
        for kelvo in (first, other_user, other_display):
            kelvo.wait_ticks(2)
            self.assertIsNone(kelvo.process.poll())
            self.assertFalse(kelvo.state()["visible"])
        wait_for(lambda: icons(self.desktop) == 2, "two icons in the one tray")
        wait_for(lambda: icons(elsewhere) == 1, "the icon in the other desktop's tray")

    def test_a_copy_that_hangs_holds_a_later_start_up_only_for_a_while(self):
        first = self.kelvo().start()
        first.process.send_signal(signal.SIGSTOP)
        self.addCleanup(lambda: first.process.send_signal(signal.SIGCONT))
        run, written = self.later_start()
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr.decode(),
                         "kelvo: Pegel-Blick läuft schon (Prozess %d), antwortet aber nicht; ein "
                         "zweites wird nicht gestartet\n" % first.process.pid)
        self.assertEqual(written, set())

        # Going on, it answers the start it missed, then the next one.
        first.process.send_signal(signal.SIGCONT)
        first.wait_active()
        first.click_control("BBOk")
        first.wait_hidden()
        self.assert_handed_over(*self.later_start())
        first.wait_active()

    def test_a_copy_killed_leaves_the_session_to_the_next_start(self):
        first = self.kelvo().start()
        first.process.kill()
        first.process.wait()
        # Its socket is left behind; the next start takes the session over.
        second = self.kelvo().start()
        second.wait_ticks(1)
        self.assertIsNone(second.process.poll())
        self.assert_handed_over(*self.later_start())
        second.wait_active()

    def test_a_crowd_of_silent_peers_does_not_shut_the_door(self):
        # Far more connections that say nothing than the copy has descriptors.
        first = self.kelvo().start(["prlimit", "--nofile=%d" % DESCRIPTORS])
        first.wait_ticks(1)
        path = glob.glob(os.path.join(self.desktop.env["XDG_RUNTIME_DIR"], "kelvo*.socket"))[0]
        crowd = []
        self.addCleanup(lambda: [peer.close() for peer in crowd])
        end = time.monotonic() + WAIT
        while len(crowd) < CROWD and time.monotonic() < end:
            peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            peer.setblocking(False)
            try:
                peer.connect(path)
            except BlockingIOError:  # the backlog is full for a moment
                peer.close()
                time.sleep(0.001)
                continue
            except OSError:  # no one listens there any more
                peer.close()
                break
            crowd.append(peer)
        print("%d silent connections" % len(crowd), file=sys.stderr)
        self.assertEqual(len(crowd), CROWD)
        self.assertTrue(stat.S_ISSOCK(os.lstat(path).st_mode))
        self.assert_handed_over(*self.later_start())
        first.wait_active()
        self.assertIsNone(first.process.poll())

    def test_a_start_that_restores_the_session_asks_for_nothing(self):
        first = self.kelvo().start()
        self.assert_handed_over(*self.later_start("-session", "10c0a8f3_42"))
        first.wait_ticks(2)
        self.assertFalse(first.state()["visible"])


if __name__ == "__main__":
    unittest.main()

"""The desktop session ending, through a session manager speaking XSMP: the end
stops the program at once with unsaved edits left unsaved; a checkpoint or a
cancelled logout does not stop it."""

import os
import select
import subprocess
import unittest

from kelvo_desktop import KELVO, Desktop, Kelvo

SESSION_MANAGER = os.environ.get("KELVO_SESSION_MANAGER", "")
OLD = b"10\r\n20\r\n"
EDITED = ["10", "20", "70", "80"]


class SessionEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not KELVO or not SESSION_MANAGER:
            raise unittest.SkipTest("KELVO_SCRIPTED or KELVO_SESSION_MANAGER is not set")
        cls.desktop = Desktop().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.__exit__(None, None, None)

    def said(self, manager):
        ready, _, _ = select.select([manager.stdout], [], [], 20)
        self.assertTrue(ready, "the session manager said nothing")
        return manager.stdout.readline().decode().strip()

    def session(self):
        """A session manager and a copy of the program in its session, with
        unsaved edits in the editor."""
        manager = subprocess.Popen([SESSION_MANAGER], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE)
        self.addCleanup(manager.stdout.close)
        self.addCleanup(manager.stdin.close)
        self.addCleanup(manager.wait)
        self.addCleanup(manager.kill)
        address = self.said(manager).split(" ", 1)[1]
        kelvo = Kelvo(self.desktop, (45, 50, 50), OLD)
        self.addCleanup(kelvo.cleanup)
        kelvo.start(["env", "SESSION_MANAGER=" + address])
        self.assertEqual(self.said(manager), "registered")
        kelvo.tray()
        kelvo.tray_menu("Down", "Down", "Return")  # "Alarm-Liste"
        kelvo.wait_active("editor")
        self.desktop.xdotool("key", "--delay", 50, "7", "8")
        kelvo.wait_state(lambda s: s["entries"] == EDITED, "the edits")
        return manager, kelvo

    def tell(self, manager, command):
        manager.stdin.write(command.encode() + b"\n")
        manager.stdin.flush()

    def test_the_end_of_the_session_ends_the_program_without_saving(self):
        for command, saves in (("shutdown", True), ("die", False)):
            with self.subTest(command):
                manager, kelvo = self.session()
                self.tell(manager, command)
                if saves:
                    self.assertEqual(self.said(manager), "save-done")
                self.assertEqual(kelvo.process.wait(20), 0)
                self.assertEqual(self.said(manager), "closed")
                with open(kelvo.alarm_dat, "rb") as f:
                    self.assertEqual(f.read(), OLD)
                self.assertEqual(self.desktop.x.find(pid=kelvo.process.pid), [])

    def test_a_checkpoint_or_a_cancelled_logout_leaves_it_running(self):
        for command in ("save", "cancel"):
            with self.subTest(command):
                manager, kelvo = self.session()
                self.tell(manager, command)
                self.assertEqual(self.said(manager), "save-done")
                state = kelvo.wait_ticks(2)
                self.assertIsNone(kelvo.process.poll())
                self.assertEqual((state["mode"], state["entries"]), ("editor", EDITED))
                # One copy a session: the next case's start must find none running.
                kelvo.stop()


if __name__ == "__main__":
    unittest.main()

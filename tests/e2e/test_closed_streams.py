"""The program started without stdin, stdout or stderr, as a launcher may start
it (`2>&-`): the files it opens itself never take their numbers, so its log
never lands in its session lock."""

import glob
import os
import unittest

from kelvo_desktop import Kelvo, SharedDesktopTest


class ClosedStreams(SharedDesktopTest):

    def test_the_session_lock_never_takes_the_log(self):
        cases = {
            "stderr": "2>&-",
            "stdin, stdout and stderr": "<&- >&- 2>&-",
        }
        for name, closing in cases.items():
            with self.subTest(name):
                # The debug log writes plenty at the start.
                kelvo = Kelvo(self.desktop, env={"QT_LOGGING_RULES": "kelvo.*.debug=true"})
                self.addCleanup(kelvo.cleanup)
                kelvo.start(["sh", "-c", 'exec "$0" ' + closing])
                kelvo.wait_ticks(3)
                self.assertIsNone(kelvo.process.poll(), "the program ended by itself")
                locks = glob.glob(os.path.join(self.desktop.env["XDG_RUNTIME_DIR"], "kelvo*.lock"))
                self.assertEqual(len(locks), 1, locks)
                with open(locks[0], "rb") as f:
                    self.assertEqual(f.read(), b"%d\n" % kelvo.process.pid)
                kelvo.stop()
                self.assertEqual(kelvo.process.returncode, 0)


if __name__ == "__main__":
    unittest.main()

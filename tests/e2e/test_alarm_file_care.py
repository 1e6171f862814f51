"""What the program does to Alarm.dat and around it when others have a hand in
it: a file far too large to be a list, the leftovers of a save that was killed."""

import fcntl
import os
import sys
import unittest

from kelvo_desktop import Kelvo, SharedDesktopTest

BUILT_IN = ["10", "20", "30", "40", "50", "60", "70", "80", "90"]


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))


class AlarmFileCare(SharedDesktopTest):
    def kelvo(self, alarm_dat=None):
        kelvo = Kelvo(self.desktop, alarm_dat=alarm_dat)
        self.addCleanup(kelvo.cleanup)
        return kelvo

    def test_a_file_too_large_for_a_list_is_not_read(self):
        kelvo = self.kelvo()
        with open(kelvo.alarm_dat, "wb") as f:
            f.truncate(1 << 30)  # 1 GiB, sparse
        kelvo.start()
        state = kelvo.wait_ticks(2)
        path = os.path.realpath(kelvo.alarm_dat)
        self.assertEqual(state["errors"], ["Datei %s kann nicht geöffnet werden." % path])
        self.assertEqual(state["entries"], BUILT_IN)
        print("RSS with a 1 GiB Alarm.dat: %d KiB" % rss_kib(kelvo.process.pid), file=sys.stderr)
        kelvo.stop()
        self.assertEqual(kelvo.process.returncode, 0)
        self.assertEqual(os.path.getsize(kelvo.alarm_dat), 1 << 30)

    def test_leftovers_of_a_killed_save_are_gone_at_the_next_start(self):
        kelvo = self.kelvo(b"10\r\n20\r\n")
        names = {
            ".Alarm.dat.Xy12Ab": False,  # left by a save that was killed
            ".Alarm.dat.LOCKED": True,   # a save going on in another copy
            ".Alarm.dat.12345": True,
            ".Alarm.dat.ab_cde": True,
            ".Other.dat.Xy12Ab": True,
        }
        for name in names:
            with open(os.path.join(kelvo.dir, name), "wb") as f:
                f.write(b"10\r\n")
        saving = open(os.path.join(kelvo.dir, ".Alarm.dat.LOCKED"), "rb")
        self.addCleanup(saving.close)
        fcntl.flock(saving, fcntl.LOCK_EX)

        kelvo.start()
        for name, stays in names.items():
            self.assertEqual(os.path.exists(os.path.join(kelvo.dir, name)), stays, name)
        self.assertEqual(kelvo.state()["entries"], ["10", "20"])


if __name__ == "__main__":
    unittest.main()

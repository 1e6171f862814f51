"""What the program does to Alarm.dat and around it when others have a hand in
it: a file far too large to be a list."""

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


if __name__ == "__main__":
    unittest.main()

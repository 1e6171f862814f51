"""What the program does to Alarm.dat and around it when others have a hand in
it: a file far too large to be a list, the leftovers of a save that was killed,
a save by root of a user's file."""

import fcntl
import os
import pwd
import re
import struct
import sys
import unittest

from kelvo_desktop import WAIT, Kelvo, SharedDesktopTest

BUILT_IN = ["10", "20", "30", "40", "50", "60", "70", "80", "90"]
ACL = "system.posix_acl_access"
NOTE = "user.kelvo.note"


def access_acl(entries):
    """An access ACL as the kernel keeps it: (tag, permissions, id) after a version."""
    return struct.pack("<I", 2) + b"".join(struct.pack("<HHI", *e) for e in entries)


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

    def save_entry(self, kelvo, digit, entries):
        """Adds an entry in the editor and closes it with OK, which saves the list."""
        kelvo.tray_menu("Down", "Down", "Return")  # "Alarm-Liste"
        kelvo.wait_state(lambda s: s["mode"] == "editor", "the editor")
        self.desktop.xdotool("key", digit)
        kelvo.wait_state(lambda s: len(s["entries"]) == entries, "the entry")
        # Not click_control: under gdb the process started is not the one whose
        # window it would look for.
        state = kelvo.wait_state(lambda s: "SBOk" in s["shown"], "the check mark shown")
        x, y, w, h = kelvo.on_screen(state["controls"]["SBOk"])
        self.desktop.xdotool("mousemove", x + w // 2, y + h // 2, "click", 1)

    def test_leftovers_of_a_killed_save_are_gone_at_the_next_start(self):
        kelvo = self.kelvo(b"10\r\n20\r\n")
        # A save killed once its file is written, before it takes Alarm.dat's place.
        kelvo.start(["gdb", "-q", "-batch", "-ex", "break kelvo::TemporaryFile::renameTo",
                     "-ex", "run", "-ex", "kill", "--args"])
        self.save_entry(kelvo, "7", 3)
        kelvo.process.wait(WAIT)
        kelvo.stderr.close()
        with open(kelvo.alarm_dat, "rb") as f:
            self.assertEqual(f.read(), b"10\r\n20\r\n")
        killed = [n for n in os.listdir(kelvo.dir) if re.fullmatch(r"\.Alarm\.dat\.\w{6}", n)]
        self.assertEqual(len(killed), 1, os.listdir(kelvo.dir))
        with open(os.path.join(kelvo.dir, killed[0]), "rb") as f:
            self.assertEqual(f.read(), b"10\r\n20\r\n70\r\n")
        os.remove(kelvo.state_file)

        names = {
            killed[0]: False,
            ".Alarm.dat.LOCKED": True,  # a save going on in another copy
            ".Alarm.dat.12345": True,
            ".Alarm.dat.ab_cde": True,
            ".Other.dat.Xy12Ab": True,
        }
        for name in list(names)[1:]:
            with open(os.path.join(kelvo.dir, name), "wb") as f:
                f.write(b"10\r\n")
        saving = open(os.path.join(kelvo.dir, ".Alarm.dat.LOCKED"), "rb")
        self.addCleanup(saving.close)
        fcntl.flock(saving, fcntl.LOCK_EX)

        kelvo.start()
        for name, stays in names.items():
            self.assertEqual(os.path.exists(os.path.join(kelvo.dir, name)), stays, name)
        self.assertEqual(kelvo.state()["entries"], ["10", "20"])

    def test_root_saving_a_users_file_keeps_it_the_users(self):
        if os.geteuid() != 0:
            self.skipTest("needs root")
        nobody = pwd.getpwnam("nobody")
        kelvo = self.kelvo(b"10\r\n20\r\n")
        os.chown(kelvo.dir, nobody.pw_uid, nobody.pw_gid)
        os.chmod(kelvo.dir, 0o755)
        os.chown(kelvo.alarm_dat, nobody.pw_uid, nobody.pw_gid)
        # Owner rw, the user daemon (1) r, group r, mask r, others nothing.
        undefined = 0xFFFFFFFF
        acl = access_acl([(0x01, 6, undefined), (0x02, 4, 1), (0x04, 4, undefined),
                          (0x10, 4, undefined), (0x20, 0, undefined)])
        try:
            os.setxattr(kelvo.alarm_dat, ACL, acl)
            os.setxattr(kelvo.alarm_dat, NOTE, b"kept")
        except OSError as error:
            self.skipTest("no ACLs or extended attributes here: %s" % error)

        def attributes():
            status = os.stat(kelvo.alarm_dat)
            return (status.st_uid, status.st_gid, oct(status.st_mode),
                    os.getxattr(kelvo.alarm_dat, ACL), os.getxattr(kelvo.alarm_dat, NOTE))
        before = attributes()

        as_nobody = ["setpriv", "--reuid=%d" % nobody.pw_uid, "--regid=%d" % nobody.pw_gid,
                     "--clear-groups"]
        for who, prefix, digit, saved in [("root", (), "7", b"10\r\n20\r\n70\r\n"),
                                          ("the user", as_nobody, "8", b"10\r\n20\r\n70\r\n80\r\n")]:
            with self.subTest(who):
                kelvo.start(prefix)
                self.save_entry(kelvo, digit, saved.count(b"\n"))
                state = kelvo.wait_state(lambda s: s["mode"] == "display", "the editor closed")
                self.assertEqual(state["errors"], [])
                with open(kelvo.alarm_dat, "rb") as f:
                    self.assertEqual(f.read(), saved)
                self.assertEqual(attributes(), before)
                kelvo.stop()
                os.remove(kelvo.state_file)


if __name__ == "__main__":
    unittest.main()

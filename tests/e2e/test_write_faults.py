"""Saving the thresholds when the disk says no: the old file stays byte for byte,
no temporary file is left, the error is reported once and the edited list stays
in the editor."""

import errno
import os
import shutil
import subprocess
import tempfile
import unittest

from kelvo_desktop import KELVO, Kelvo, SharedDesktopTest, skip_unless_root, wait_for

OLD = b"10\r\n20\r\n"
EDITED = ["10", "20", "60", "70"]


class WriteFaults(SharedDesktopTest):
    def kelvo(self, program_dir=None):
        """A copy of the program whose own directory is program_dir (default: its
        scratch directory), holding the old threshold file."""
        kelvo = Kelvo(self.desktop)
        self.addCleanup(kelvo.cleanup)
        if program_dir:
            kelvo.binary = os.path.join(program_dir, "kelvo-scripted")
            shutil.copy(KELVO, kelvo.binary)
            kelvo.alarm_dat = os.path.join(program_dir, "Alarm.dat")
        return kelvo

    def mount_tmpfs(self, size):
        skip_unless_root(self, "mount a small file system")
        where = tempfile.mkdtemp(prefix="kelvo-fs-")
        self.addCleanup(shutil.rmtree, where, True)
        mount = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % size, "tmpfs", where],
                               capture_output=True, text=True)
        if mount.returncode != 0:
            self.skipTest("cannot mount a small file system here: " + mount.stderr.strip())
        self.addCleanup(subprocess.run, ["umount", "-l", where])
        return where

    def open_editor_and_add(self, kelvo, *digits):
        kelvo.tray_menu("Down", "Down", "Return")  # "Alarm-Liste"
        kelvo.wait_active("editor")
        self.desktop.xdotool("key", "--delay", 50, *digits)

    def assert_nothing_lost(self, kelvo, errors):
        state = kelvo.wait_state(lambda s: s["errors"] == errors, "the error %r" % errors)
        with open(kelvo.alarm_dat, "rb") as f:
            self.assertEqual(f.read(), OLD)
        directory = os.path.dirname(kelvo.alarm_dat)
        self.assertEqual([n for n in os.listdir(directory) if n.startswith(".Alarm.dat")], [])
        self.assertEqual((state["mode"], state["entries"]), ("editor", EDITED))
        # One report, however many ticks pass.
        self.assertEqual(kelvo.wait_ticks(3)["errors"], errors)
        self.assertIsNone(kelvo.process.poll())

    def test_a_save_beyond_the_file_size_limit(self):
        kelvo = self.kelvo()
        with open(kelvo.alarm_dat, "wb") as f:
            f.write(OLD)
        kelvo.start()
        self.open_editor_and_add(kelvo, "6", "7")
        kelvo.wait_state(lambda s: s["entries"] == EDITED, "the edited list")
        # The state line is written under the same limit, so the limit is
        # lifted again once the report is on the screen.
        pid = str(kelvo.process.pid)
        subprocess.run(["prlimit", "--pid", pid, "--fsize=8:unlimited"], check=True)
        kelvo.click_control("SBOk")
        wait_for(lambda: kelvo.report_boxes(), "the error report")
        subprocess.run(["prlimit", "--pid", pid, "--fsize=unlimited:unlimited"], check=True)
        self.assert_nothing_lost(kelvo, ["Stream-Write-Fehler."])

    def test_a_save_onto_a_full_file_system(self):
        program_dir = self.mount_tmpfs(os.path.getsize(KELVO) + 64 * 1024)
        kelvo = self.kelvo(program_dir)
        with open(kelvo.alarm_dat, "wb") as f:
            f.write(OLD)
        kelvo.start()
        self.open_editor_and_add(kelvo, "6", "7")
        kelvo.wait_state(lambda s: s["entries"] == EDITED, "the edited list")
        filler = os.path.join(program_dir, "filler")
        with open(filler, "wb", buffering=0) as f:
            try:
                while True:
                    f.write(b"\0" * 4096)
            except OSError as error:
                self.assertEqual(error.errno, errno.ENOSPC)
        kelvo.click_control("SBOk")
        self.assert_nothing_lost(kelvo, ["Stream-Write-Fehler."])

        # With room again, the kept list is saved.
        os.remove(filler)
        kelvo.close_report()
        kelvo.click_control("SBOk")
        kelvo.wait_state(lambda s: s["mode"] == "display", "the editor closed")
        with open(kelvo.alarm_dat, "rb") as f:
            self.assertEqual(f.read(), b"10\r\n20\r\n60\r\n70\r\n")

    def test_a_read_only_program_directory(self):
        # Room for the program (the sanitizers' build is large) and its file.
        program_dir = self.mount_tmpfs(os.path.getsize(KELVO) + 16 * 1024 * 1024)
        kelvo = self.kelvo(program_dir)
        subprocess.run(["mount", "-o", "remount,ro", program_dir], check=True)
        create_error = "Datei %s kann nicht erstellt werden." % os.path.realpath(kelvo.alarm_dat)

        kelvo.start()
        state = kelvo.wait_state(lambda s: s["errors"], "the start-up error")
        self.assertEqual(state["errors"], [create_error])
        self.assertEqual(state["entries"], ["10", "20", "30", "40", "50"])
        self.assertEqual(kelvo.wait_ticks(3)["errors"], [create_error])

        kelvo.close_report()
        self.open_editor_and_add(kelvo)
        kelvo.click_control("SBOk")
        state = kelvo.wait_state(lambda s: len(s["errors"]) == 2, "the error on confirm")
        self.assertEqual(state["errors"], [create_error, create_error])
        self.assertEqual(state["mode"], "editor")
        self.assertEqual(os.listdir(program_dir), ["kelvo-scripted"])
        self.assertIsNone(kelvo.process.poll())


if __name__ == "__main__":
    unittest.main()

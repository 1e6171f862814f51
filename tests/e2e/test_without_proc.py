"""The threshold file when /proc is not there (a chroot, a sandbox): it still goes
beside the program, found from the name the program was started by; where that
name cannot be resolved, the save is reported as failed and nothing is written
anywhere else."""

import os
import shutil
import subprocess
import tempfile
import unittest

from kelvo_desktop import KELVO, Kelvo, SharedDesktopTest

DEFAULT_FILE = b"10\r\n20\r\n30\r\n40\r\n50\r\n"


def without_proc(cwd, script):
    """A prefix for Kelvo.start: a mount namespace of its own with an empty file
    system over /proc, in the working directory cwd, where the shell script runs
    with the program's path as "$@"."""
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
            'mount -t tmpfs none /proc && cd "$0" && ' + script, cwd]


def can_hide_proc():
    if os.geteuid() != 0 or not shutil.which("unshare"):
        return False
    return subprocess.run(without_proc("/", "true"), capture_output=True).returncode == 0


def under_address_sanitizer():
    with open(KELVO, "rb") as f:
        return b"libasan.so" in f.read()


@unittest.skipUnless(can_hide_proc(), "hiding /proc needs root and unshare")
class WithoutProc(SharedDesktopTest):

    def start(self, script):
        """Starts a copy in a working directory of its own, which is returned too."""
        cwd = tempfile.mkdtemp(prefix="kelvo-cwd-")
        self.addCleanup(shutil.rmtree, cwd, True)
        kelvo = Kelvo(self.desktop)
        self.addCleanup(kelvo.cleanup)
        os.symlink(kelvo.binary, os.path.join(cwd, "kelvo"))
        return kelvo.start(prefix=without_proc(cwd, script)), cwd

    def test_the_file_goes_beside_the_program(self):
        for how, script in (("by its full path", 'exec "$@"'),
                            ("through a link, by a relative name", "exec ./kelvo")):
            with self.subTest(how):
                kelvo, cwd = self.start(script)
                state = kelvo.wait_ticks(2)
                self.assertEqual(state["errors"], [])
                with open(kelvo.alarm_dat, "rb") as f:
                    self.assertEqual(f.read(), DEFAULT_FILE)
                self.assertEqual(os.listdir(cwd), ["kelvo"])
                kelvo.cleanup()

    # AddressSanitizer finds the stack's bounds in /proc; without them it takes the
    # create error's throw for a stack fault.
    @unittest.skipIf(KELVO and under_address_sanitizer(), "AddressSanitizer needs /proc")
    def test_a_program_started_from_a_descriptor_writes_nowhere(self):
        # fexecve: the kernel names the program /dev/fd/N, which leads into the
        # missing /proc, so its directory cannot be found.
        kelvo, cwd = self.start(
            'exec python3 -c "import os, sys; '
            'os.execve(os.open(sys.argv[1], os.O_RDONLY), sys.argv[1:], dict(os.environ))" "$@"')
        state = kelvo.wait_state(lambda s: s["errors"], "the error report")
        self.assertEqual(state["errors"], ["Datei Alarm.dat kann nicht erstellt werden."])
        self.assertEqual(state["entries"], ["10", "20", "30", "40", "50"])
        self.assertEqual(os.listdir(cwd), ["kelvo"])
        self.assertFalse(os.path.exists(kelvo.alarm_dat))


if __name__ == "__main__":
    unittest.main()

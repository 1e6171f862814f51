"""The Debian package as a user meets it: installed with apt-get, its files
through their validators, the program started from the menu's command as an
ordinary user on a desktop with a tray, a threshold saved in the user's
configuration directory and nothing written under /usr; removed again, the
user's file stays. Runs as root, on the .deb named by KELVO_DEB (tests/package/run)."""

import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from kelvo_desktop import TITLE, Desktop, wait_for  # noqa: E402

DEB = os.environ.get("KELVO_DEB", "")
ID = "de.quorvel.kelvo"
DEFAULT_LIST = b"10\r\n20\r\n30\r\n40\r\n50\r\n"
# AppStream before 1.0 (Debian 12) does not know the <developer> that 1.0 asks
# for in place of <developer_name>, and notes it.
OLDER_APPSTREAM_NOTE = re.compile(r"(?m)^I: [^ ]+: unknown-tag developer\n")
# The red check mark, in the window: the painted frame (3) and caption (19)
# before the client area, the button's centre at 332, 80 within it.
CHECK_MARK = (3 + 332, 3 + 19 + 80)


def run(*command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def read(path, mode="rb"):
    with open(path, mode) as f:
        return f.read()


def installed():
    return "install ok installed" in run("dpkg-query", "-W", "-f=${Status}", "kelvo").stdout


def apt_get(*args):
    # Waits for another apt-get to finish rather than failing on its lock.
    result = run("apt-get", "-y", "-o", "DPkg::Lock::Timeout=600", *args,
                 env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    if result.returncode != 0:
        raise AssertionError("apt-get %s failed:\n%s%s" % (args, result.stdout, result.stderr))


@unittest.skipUnless(DEB and os.geteuid() == 0, "installs a package: root and KELVO_DEB only")
class Package(unittest.TestCase):

    def setUp(self):
        self.assertFalse(installed(), "kelvo is installed already")
        apt_get("install", os.path.abspath(DEB))
        self.addCleanup(lambda: installed() and apt_get("remove", "kelvo"))

        # An ordinary user with a home of its own and nothing configured.
        self.user = pwd.getpwnam("nobody")
        self.home = tempfile.mkdtemp(prefix="kelvo-home-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.runtime = os.path.join(self.home, ".runtime")
        os.mkdir(self.runtime, 0o700)
        for path in (self.home, self.runtime):
            os.chown(path, self.user.pw_uid, self.user.pw_gid)
        self.alarm_dat = os.path.join(self.home, ".config", "kelvo", "Alarm.dat")

    def test_installed_files_validate(self):
        entry = "/usr/share/applications/%s.desktop" % ID
        self.assertEqual(run("desktop-file-validate", entry).stdout, "")
        self.assertIn("\nExec=kelvo\n", read(entry, "r"))
        metainfo = "/usr/share/metainfo/%s.metainfo.xml" % ID
        for options in (["--no-net"], ["--pedantic", "--no-net"]):
            result = run("appstreamcli", "validate", *options, metainfo)
            self.assertEqual(result.returncode, 0, result.stdout)
            self.assertNotRegex(OLDER_APPSTREAM_NOTE.sub("", result.stdout), r"(?m)^[EWIP]: ",
                                options)
        for page in ("/usr/share/man/man1/kelvo.1.gz", "/usr/share/man/de/man1/kelvo.1.gz"):
            result = run("man", "--warnings", "-l", page,
                         env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
            self.assertEqual((result.returncode, result.stderr), (0, ""), page)
            self.assertIn("~/.config/kelvo/Alarm.dat", result.stdout)
        self.assertFalse(os.path.exists("/usr/lib/kelvo"), "no per-user uninstall script")

    def start(self, desktop):
        """The menu entry's command as the user, in the user's own session."""
        env = {"PATH": "/usr/bin:/bin", "HOME": self.home, "DISPLAY": desktop.display,
               "XDG_RUNTIME_DIR": self.runtime, "LANG": "C.UTF-8"}
        self.stderr = tempfile.TemporaryFile()
        self.addCleanup(self.stderr.close)
        kelvo = subprocess.Popen(["kelvo"], env=env, cwd=self.home, user=self.user.pw_uid,
                                 group=self.user.pw_gid, extra_groups=[],
                                 stdout=self.stderr, stderr=self.stderr)
        self.addCleanup(lambda: kelvo.poll() is None and kelvo.kill())
        return kelvo

    def titled(self, desktop, kelvo, dialog):
        """The mapped windows that carry the program's title: the report boxes
        (dialogs) or the window."""
        x = desktop.x
        return [w for w in x.find(pid=kelvo.pid, name=TITLE, viewable=True)
                if dialog == ("_NET_WM_WINDOW_TYPE_DIALOG" in x.atoms_of(w, "_NET_WM_WINDOW_TYPE"))]

    def test_a_user_runs_it_and_keeps_the_thresholds_after_removal(self):
        with Desktop() as desktop:
            kelvo = self.start(desktop)
            wait_for(lambda: os.path.exists(self.alarm_dat), "Alarm.dat in ~/.config/kelvo")
            self.assertEqual(read(self.alarm_dat), DEFAULT_LIST)
            for directory in (os.path.dirname(self.alarm_dat), os.path.join(self.home, ".config")):
                self.assertEqual(os.stat(directory).st_mode & 0o777, 0o700, directory)
                self.assertEqual(os.stat(directory).st_uid, self.user.pw_uid, directory)

            # Tray menu "Alarm-Liste", the digit 7, the check mark.
            icon = wait_for(lambda: desktop.x.program_window("tray", kelvo.pid),
                            "the icon in the tray")
            x, y = desktop.x.centre(icon)
            desktop.choose_in_menu(lambda: desktop.xdotool("mousemove", x, y, "click", 3),
                                   ["Down", "Down", "Return"])
            window = wait_for(lambda: self.titled(desktop, kelvo, False), "the editor")[0]
            wait_for(lambda: desktop.x.input_focus() == window, "the editor focused")
            desktop.xdotool("key", "7")
            x, y, _, _ = desktop.x.geometry(window)
            desktop.host.click(x + CHECK_MARK[0], y + CHECK_MARK[1])
            wait_for(lambda: read(self.alarm_dat) == DEFAULT_LIST + b"70\r\n",
                     "the edited list saved in ~/.config/kelvo")

            self.assertEqual(self.titled(desktop, kelvo, True), [], "an error report")
            kelvo.send_signal(signal.SIGTERM)
            self.assertEqual(kelvo.wait(20), 0)
        self.stderr.seek(0)
        self.assertEqual(self.stderr.read().decode(errors="replace"), "")

        # Nothing under /usr is the user's or a threshold file.
        found = run("find", "/usr", "-xdev", "(", "-user", self.user.pw_name, "-o", "-name",
                    "*Alarm.dat*", ")", "-print").stdout
        self.assertEqual(found, "")

        apt_get("remove", "kelvo")
        self.assertFalse(os.path.exists("/usr/bin/kelvo"))
        self.assertEqual(read(self.alarm_dat), DEFAULT_LIST + b"70\r\n")


if __name__ == "__main__":
    unittest.main()

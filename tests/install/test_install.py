"""Kelvo installed as a new user would: `cmake --install` to a fresh prefix, the
desktop entry and metainfo through their validators, the program started from the
entry's Exec line, the autostart component, and the uninstall script."""

import os
import re
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from kelvo_desktop import Desktop, wait_for  # noqa: E402

BUILD = os.environ.get("KELVO_BUILD", "")
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
ID = "de.quorvel.kelvo"
DEFAULT_LIST = b"10\r\n20\r\n30\r\n40\r\n50\r\n"
# AppStream before 1.0 (Debian 12) does not know the <developer> that 1.0 asks
# for in place of <developer_name>, and notes it.
OLDER_APPSTREAM_NOTE = re.compile(r"(?m)^I: [^ ]+: unknown-tag developer\n")

INSTALLED = sorted([
    "bin/kelvo",
    "lib/kelvo/installed-files",
    "lib/kelvo/kelvo",
    "lib/kelvo/uninstall",
    "share/applications/%s.desktop" % ID,
    "share/icons/hicolor/16x16/apps/%s.png" % ID,
    "share/icons/hicolor/32x32/apps/%s.png" % ID,
    "share/icons/hicolor/48x48/apps/%s.png" % ID,
    "share/icons/hicolor/scalable/apps/%s.svg" % ID,
    "share/metainfo/%s.metainfo.xml" % ID,
])


def files_under(top):
    """Files and links under top, as paths relative to it."""
    found = []
    for folder, _, names in os.walk(top):
        found += [os.path.relpath(os.path.join(folder, n), top) for n in names]
    return sorted(found)


def entry_keys(path):
    """The keys of a desktop entry's [Desktop Entry] group."""
    keys = {}
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines()[1:]:
            key, _, value = line.partition("=")
            keys[key] = value
    return keys


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", header[16:24])


class PerUserInstall(unittest.TestCase):

    def setUp(self):
        if not BUILD:
            self.skipTest("KELVO_BUILD is not set")
        self.root = tempfile.mkdtemp(prefix="kelvo-install-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.prefix = os.path.join(self.root, "prefix")
        self.home = os.path.join(self.root, "home")
        os.mkdir(self.home)
        self.env = dict(os.environ, HOME=self.home)
        self.env.pop("XDG_CONFIG_HOME", None)
        self.entry = os.path.join(self.prefix, "share", "applications", ID + ".desktop")
        self.lib = os.path.join(self.prefix, "lib", "kelvo")

    def install(self, *args, env=None):
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", self.prefix] + list(args),
                       env=env or self.env, check=True, capture_output=True)

    def assert_valid_entry(self, path):
        result = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""), path)
        keys = entry_keys(path)
        self.assertEqual(keys["Name"], "Pegel-Blick")
        self.assertEqual(keys["Icon"], ID)
        self.assertEqual(keys["Categories"], "System;Monitor;")
        self.assertEqual(shlex.split(keys["Exec"]), [os.path.join(self.prefix, "bin", "kelvo")])
        return keys

    def test_installs_exactly_its_files_and_they_validate(self):
        self.install()
        self.assertEqual(files_under(self.prefix), INSTALLED)
        self.assertEqual(files_under(self.home), [], "autostart is only installed on request")

        link = os.path.join(self.prefix, "bin", "kelvo")
        self.assertEqual(os.readlink(link), "../lib/kelvo/kelvo")
        self.assertTrue(os.access(os.path.realpath(link), os.X_OK))
        self.assertEqual(os.path.realpath(link), os.path.join(os.path.realpath(self.lib), "kelvo"))

        keys = self.assert_valid_entry(self.entry)
        self.assertNotIn("X-GNOME-Autostart-enabled", keys)

        icons = os.path.join(self.prefix, "share", "icons", "hicolor")
        for size in (16, 32, 48):
            self.assertEqual(png_size(os.path.join(icons, "%dx%d" % (size, size), "apps",
                                                   ID + ".png")), (size, size))
        svg = ElementTree.parse(os.path.join(icons, "scalable", "apps", ID + ".svg")).getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")

        metainfo = os.path.join(self.prefix, "share", "metainfo", ID + ".metainfo.xml")
        # Nothing reported, pedantic remarks included; the web addresses are not
        # tried (no network here).
        for options in (["--no-net"], ["--pedantic", "--no-net"]):
            result = subprocess.run(["appstreamcli", "validate"] + options + [metainfo],
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertNotRegex(OLDER_APPSTREAM_NOTE.sub("", result.stdout), r"(?m)^[EWIP]: ",
                                options)
        component = ElementTree.parse(metainfo).getroot()
        self.assertEqual(component.findtext("id"), ID)
        self.assertEqual(component.findtext("launchable"), ID + ".desktop")
        self.assertEqual(component.findtext("project_license"), "GPL-3.0-or-later")

    def test_autostart_component_goes_to_the_users_config(self):
        self.install()
        self.install("--component", "autostart")
        autostart = os.path.join(self.home, ".config", "autostart", ID + ".desktop")
        self.assertEqual(files_under(self.home), [os.path.relpath(autostart, self.home)])
        keys = self.assert_valid_entry(autostart)
        self.assertEqual(keys["X-GNOME-Autostart-enabled"], "true")
        self.assertEqual(files_under(self.prefix), INSTALLED, "only the autostart entry added")

        config = os.path.join(self.root, "config")
        self.install("--component", "autostart", env=dict(self.env, XDG_CONFIG_HOME=config))
        self.assert_valid_entry(os.path.join(config, "autostart", ID + ".desktop"))

    def test_uninstall_removes_what_was_installed_and_keeps_the_thresholds(self):
        for alarm_dat in (DEFAULT_LIST, None):
            with self.subTest(alarm_dat=alarm_dat is not None):
                self.install()
                self.install("--component", "autostart")
                if alarm_dat:
                    with open(os.path.join(self.lib, "Alarm.dat"), "wb") as f:
                        f.write(alarm_dat)
                subprocess.run([os.path.join(self.lib, "uninstall")], check=True,
                               capture_output=True)
                self.assertEqual(files_under(self.home), [])
                if alarm_dat:
                    self.assertEqual(files_under(self.prefix), ["lib/kelvo/Alarm.dat"])
                    with open(os.path.join(self.lib, "Alarm.dat"), "rb") as f:
                        self.assertEqual(f.read(), alarm_dat)
                    os.remove(os.path.join(self.lib, "Alarm.dat"))
                else:
                    self.assertEqual(files_under(self.prefix), [])
                    self.assertFalse(os.path.exists(self.lib))

    def test_starts_from_the_desktop_entry_into_the_tray(self):
        self.install()
        command = shlex.split(entry_keys(self.entry)["Exec"])
        with Desktop() as desktop:
            env = dict(desktop.env, HOME=self.home)
            kelvo = subprocess.Popen(command, env=env, cwd="/", stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            try:
                # The threshold file is written beside the program, in lib/kelvo.
                alarm_dat = os.path.join(self.lib, "Alarm.dat")
                wait_for(lambda: os.path.exists(alarm_dat), "Alarm.dat beside the program")
                with open(alarm_dat, "rb") as f:
                    self.assertEqual(f.read(), DEFAULT_LIST)

                # The icon: a window of the program's, embedded in the tray.
                wait_for(lambda: desktop.x.program_window("tray", kelvo.pid),
                         "the icon in the tray")
            finally:
                kelvo.send_signal(signal.SIGTERM)
                self.assertEqual(kelvo.wait(20), 0)


if __name__ == "__main__":
    unittest.main()

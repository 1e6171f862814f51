"""The command line as a user meets it: --help and --version answer without a
display, a command line the program cannot take is refused in German with status
2 and starts nothing, and Qt's own options still reach Qt."""

import os
import shutil
import subprocess
import tempfile
import unittest

from kelvo_desktop import KELVO, WAIT, Desktop, Kelvo

PRODUCT = os.environ.get("KELVO_PRODUCT", "")
HINT = "kelvo: Aufruf: kelvo [-h|--help] [-v|--version]; mehr mit „kelvo --help“\n"


class CommandLine(unittest.TestCase):
    def setUp(self):
        if not PRODUCT:
            self.skipTest("KELVO_PRODUCT is not set")
        # The program in a folder of its own: its Alarm.dat would be written there.
        self.dir = os.path.realpath(tempfile.mkdtemp(prefix="kelvo-cli-"))
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.binary = shutil.copy(PRODUCT, os.path.join(self.dir, "kelvo"))
        self.runtime = tempfile.mkdtemp(prefix="kelvo-cli-runtime-")
        self.addCleanup(shutil.rmtree, self.runtime, True)

    def kelvo(self, *arguments, display=None):
        """Runs the program with arguments, with no display unless one is given."""
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env["XDG_RUNTIME_DIR"] = self.runtime
        if display:
            env["DISPLAY"] = display
        run = subprocess.run([self.binary] + list(arguments), env=env, cwd="/",
                             capture_output=True, timeout=WAIT)
        # Nothing started: no Alarm.dat beside the program, no session claimed.
        self.assertEqual(os.listdir(self.dir), ["kelvo"])
        self.assertEqual(os.listdir(self.runtime), [])
        return run

    def test_help_and_version_answer_without_a_display(self):
        for option in ("--help", "-h"):
            with self.subTest(option):
                run = self.kelvo(option)
                self.assertEqual((run.returncode, run.stderr), (0, b""))
                usage = run.stdout.decode()
                self.assertTrue(usage.startswith("Aufruf: kelvo [OPTION]\n"), usage)
                self.assertIn("  -h, --help ", usage)
                self.assertIn("  -v, --version ", usage)
                self.assertTrue(usage.endswith(
                    "\nAlarmschwellen: %s\n" % os.path.join(self.dir, "Alarm.dat")), usage)
        for option in ("--version", "-v"):
            with self.subTest(option):
                run = self.kelvo(option)
                self.assertEqual((run.returncode, run.stderr), (0, b""))
                version = run.stdout.decode()
                self.assertRegex(version, r"^kelvo \(Pegel-Blick\) \d+(\.\d+)+\n")
                self.assertIn("GNU GPL Version 3 oder neuer", version)
        # An answer that cannot be written is no answer.
        with open("/dev/full", "wb") as full:
            self.assertEqual(subprocess.run([self.binary, "--help"], stdout=full,
                                            timeout=WAIT).returncode, 1)

    def test_what_it_cannot_take_starts_nothing(self):
        with Desktop() as desktop:
            cases = {
                ("--hepl",): "Unbekannte Option „--hepl“",
                ("Alarm.dat",): "Unerwartetes Argument „Alarm.dat“",
                ("-platform",): "Der Option „-platform“ fehlt ihr Wert",
                ("--version=2",): "Die Option „--version“ nimmt keinen Wert",
            }
            for arguments, error in cases.items():
                with self.subTest(arguments):
                    run = self.kelvo(*arguments, display=desktop.display)
                    self.assertEqual(run.returncode, 2)
                    self.assertEqual(run.stdout, b"")
                    self.assertEqual(run.stderr.decode(), "kelvo: %s\n%s" % (error, HINT))
            self.assertIsNone(desktop.x.program_window("tray", wm_class="kelvo"))

    def test_qts_own_options_reach_qt(self):
        if not KELVO:
            self.skipTest("KELVO_SCRIPTED is not set")
        with Desktop() as desktop:
            kelvo = Kelvo(desktop)
            self.addCleanup(kelvo.cleanup)
            # No DISPLAY: the display named by -display, and a style of Qt's.
            kelvo.start(["env", "-u", "DISPLAY", "sh", "-c",
                         'exec "$0" -display %s -style fusion --' % desktop.display])
            kelvo.tray()
            self.assertEqual(kelvo.state()["errors"], [])


if __name__ == "__main__":
    unittest.main()

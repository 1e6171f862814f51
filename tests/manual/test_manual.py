"""The manual pages: German and English in step, and each renders without a
warning from man."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "man")
LANGUAGES = ("de", "en")
PRODUCT = os.environ.get("KELVO_PRODUCT", "")


def source(language):
    with open(os.path.join(PAGES, "kelvo.1.%s.scd" % language), encoding="utf-8") as f:
        return f.read()


def bold(text):
    """What the page sets in bold: names, paths, signals and the program's own
    German texts, which are the same in either language."""
    return sorted(" ".join(t.split()) for t in re.findall(r"(?<![\w*])\*([^*]+)\*", text))


class InStep(unittest.TestCase):

    def test_same_sections_and_same_literals(self):
        german, english = source("de"), source("en")
        self.assertEqual(len(re.findall(r"(?m)^# ", german)),
                         len(re.findall(r"(?m)^# ", english)))
        self.assertEqual(bold(german), bold(english))
        for literal in ("SIGTERM", "SIGHUP", "SIGINT", "~/.config/kelvo/Alarm.dat",
                        "$XDG_CONFIG_HOME/kelvo/Alarm.dat", "~/.local/lib/kelvo/Alarm.dat",
                        "XDG_RUNTIME_DIR", "XDG_ACTIVATION_TOKEN"):
            self.assertIn(literal, bold(german))

    @unittest.skipUnless(PRODUCT, "KELVO_PRODUCT is not set")
    def test_the_options_the_program_knows(self):
        usage = subprocess.run([PRODUCT, "--help"], capture_output=True, text=True,
                               env={"PATH": os.environ.get("PATH", "")}, check=True).stdout
        options = re.findall(r"(?m)^  (-\w), (--\w+) ", usage)
        self.assertEqual(options, [("-h", "--help"), ("-v", "--version")])
        for language in LANGUAGES:
            for short, long in options:
                with self.subTest(language=language, option=long):
                    self.assertIn("*%s*, *%s*\n\t" % (short, long), source(language))


@unittest.skipUnless(shutil.which("scdoc") and shutil.which("man"), "needs scdoc and man")
class Renders(unittest.TestCase):

    def test_without_warnings(self):
        with tempfile.TemporaryDirectory() as scratch:
            for language in LANGUAGES:
                with self.subTest(language):
                    page = os.path.join(scratch, "kelvo.%s.1" % language)
                    with open(page, "wb") as out:
                        subprocess.run(["scdoc"], input=source(language).encode(), stdout=out,
                                       check=True)
                    result = subprocess.run(["man", "--warnings", "-l", page],
                                            env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"),
                                            capture_output=True, text=True)
                    self.assertEqual((result.returncode, result.stderr), (0, ""))
                    self.assertIn("Alarm.dat", result.stdout)


if __name__ == "__main__":
    unittest.main()

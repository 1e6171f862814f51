"""The test build as sturdy as the product: a readings file that is no file, a
program directory whose name is not UTF-8, figures beyond any reading."""

import json
import os
import shutil
import tempfile
import unittest

from kelvo_desktop import Kelvo, SharedDesktopTest


class TestBuildSturdiness(SharedDesktopTest):
    def kelvo(self, directory=None):
        kelvo = Kelvo(self.desktop, (45, 50, 50), directory=directory)
        self.addCleanup(kelvo.cleanup)
        return kelvo

    def test_a_fifo_as_the_readings_file_holds_nothing_up(self):
        kelvo = self.kelvo().start()
        kelvo.wait_ticks(1)
        os.remove(kelvo.readings_file)
        os.mkfifo(kelvo.readings_file)
        state = kelvo.wait_ticks(3)
        self.assertEqual(state["tip"], "Sys:0 % User:0 % GDI:0 %")
        kelvo.set_readings(45, 50, 50)
        kelvo.wait_state(lambda s: s["tip"] == "Sys:45 % User:50 % GDI:50 %", "the figures back")

    def test_figures_beyond_32_bits_are_no_figures(self):
        kelvo = self.kelvo().start()
        with open(kelvo.readings_file + ".new", "w") as f:
            f.write("4294967396 250 -5\n")  # 2^32 + 100
        os.replace(kelvo.readings_file + ".new", kelvo.readings_file)
        kelvo.wait_state(lambda s: s["tip"] == "Sys:0 % User:100 % GDI:0 %", "the figures")

    def test_a_program_directory_whose_name_is_not_utf8(self):
        directory = os.fsdecode(tempfile.mkdtemp(prefix="kelvo-k\xe4se-".encode("latin-1")))
        self.addCleanup(shutil.rmtree, directory, True)
        os.mkdir(os.path.join(directory, "Alarm.dat"))  # the default list cannot be written
        kelvo = self.kelvo(directory).start()
        # The line stays JSON (state() parses it); the name shows as the error box shows it.
        state = kelvo.wait_ticks(2)
        shown = os.fsencode(os.path.realpath(directory)).decode("utf-8", "replace")
        self.assertEqual(state["errors"], ["Datei %s/Alarm.dat kann nicht erstellt werden." % shown])
        with open(kelvo.state_file, "rb") as f:
            json.loads(f.read().decode("utf-8"))


if __name__ == "__main__":
    unittest.main()

"""Two copies of the program started together on one Alarm.dat: neither keeps
the other from reading it."""

import os
import re
import select
import signal
import subprocess
import time
import unittest

from kelvo_desktop import Kelvo, SharedDesktopTest, WAIT

ENTRIES = 1000000


def large_list():
    """A million entries, 3.9 MB; the program shows them sorted as text."""
    numbers = [i % 100 for i in range(ENTRIES)]
    return (b"".join(b"%d\r\n" % n for n in numbers),
            [str(n) for n in sorted(numbers, key=str)])


class Copy(Kelvo):
    """A copy of the test build in the directory of another, on its Alarm.dat,
    with a state line and a log of its own."""

    def __init__(self, desktop, name, directory=None):
        # Each copy a session of its own: within one, a later start hands over.
        super().__init__(desktop, directory=directory, env=desktop.another_session(name))
        self.state_file = os.path.join(self.dir, name + ".json")
        self.log = os.path.join(self.dir, name + ".log")



class HeldCopy(Copy):
    """A copy run under gdb, stopped in its first read of Alarm.dat right after
    it has locked the file, until let go."""

    def launch(self):
        # LeakSanitizer cannot work under a debugger; it would end a sanitized build with 1.
        env = self.environment()
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        self.process = subprocess.Popen(["gdb", "-q", "-nx", "--args", self.binary], env=env,
                                        cwd="/", stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT)
        self.told = b""
        self.pid = None
        # gdb reads the program's symbols first, which takes long on a busy machine.
        self.tell("set confirm off", "set pagination off", "set breakpoint pending on",
                  "handle SIGTERM nostop noprint pass", "break kelvo::readAlarmFile",
                  "run >%s 2>&1" % self.log, "break flock", "continue", "finish",
                  "info inferiors", timeout=6 * WAIT)
        self.pid = int(re.findall(rb"process (\d+)", self.told)[-1])

    def tell(self, *commands, timeout=WAIT):
        """Gives gdb commands and waits until it has carried them out."""
        self.process.stdin.write(("\n".join(commands) + "\necho DONE\\n\n").encode())
        self.process.stdin.flush()
        end = time.monotonic() + timeout
        start = len(self.told)
        while b"DONE\n" not in self.told[start:]:
            if not select.select([self.process.stdout], [], [], max(0, end - time.monotonic()))[0]:
                raise AssertionError("gdb did not carry out %r:\n%s" % (
                    commands, self.told.decode(errors="replace")[-4000:]))
            got = os.read(self.process.stdout.fileno(), 65536)
            if not got:
                raise AssertionError("gdb ended: " + self.told.decode(errors="replace"))
            self.told += got

    def let_go(self):
        self.process.stdin.write(b"continue\n")
        self.process.stdin.flush()

    def stop(self):
        """Ends the program with SIGTERM, and gdb after it (at the end of its
        commands gdb ends a program still there); what gdb said is in told."""
        if self.process and self.process.poll() is None:
            if self.pid:
                os.kill(self.pid, signal.SIGTERM)
            self.process.stdin.close()
            self.told += self.process.stdout.read()
            self.process.stdout.close()
            self.process.wait(WAIT)


class TwoCopies(SharedDesktopTest):
    def test_two_copies_started_together_both_run_on_a_large_files_list(self):
        data, shown = large_list()
        for attempt in range(3):
            with self.subTest(attempt=attempt):
                first = Copy(self.desktop, "first")
                self.addCleanup(first.cleanup)
                second = Copy(self.desktop, "second", first.dir)
                self.addCleanup(second.stop)
                with open(first.alarm_dat, "wb") as f:
                    f.write(data)
                first.launch()
                second.launch()
                for copy in (first, second):
                    state = copy.wait_state(lambda s: s["ticks"] >= 1, "the first tick")
                    self.assertEqual(state["errors"], [])
                    self.assertEqual(state["entries"], shown)
                for copy in (first, second):
                    copy.stop()
                    self.assertEqual(copy.process.returncode, 0)
                with open(first.alarm_dat, "rb") as f:
                    self.assertEqual(f.read(), data)

    def test_a_copy_starting_while_another_reads_the_file_runs_on_its_list(self):
        data, shown = large_list()
        reading = HeldCopy(self.desktop, "reading")
        self.addCleanup(reading.cleanup)
        with open(reading.alarm_dat, "wb") as f:
            f.write(data)
        reading.launch()
        starting = Copy(self.desktop, "starting", reading.dir)
        self.addCleanup(starting.stop)
        starting.launch()
        state = starting.wait_state(lambda s: s["ticks"] >= 1, "the first tick")
        self.assertEqual(state["errors"], [])
        self.assertEqual(state["entries"], shown)
        reading.let_go()
        state = reading.wait_state(lambda s: s["ticks"] >= 1, "the first tick of the other")
        self.assertEqual(state["errors"], [])
        self.assertEqual(state["entries"], shown)
        starting.stop()
        self.assertEqual(starting.process.returncode, 0)
        reading.stop()
        self.assertIn(b"exited normally", reading.told)


if __name__ == "__main__":
    unittest.main()

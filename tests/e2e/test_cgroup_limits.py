"""The real system and user figures inside a cgroup with limits of its own: the user
figure follows the group's task limit down to 0 % when fork fails there, the system
figure follows the group's memory limit and raises the alarm.

The test build reads a figure from the machine, as the program does, when its
readings file says "live" for it; the rest of the program is the same. Making groups
needs root and a cgroup hierarchy with the controller that root may write (a v1
hierarchy, or the v2 one where its top hands the controller down)."""

import os
import signal
import subprocess
import unittest

from kelvo_desktop import WAIT, Kelvo, SharedDesktopTest, wait_for

MIB = 1 << 20

# Holds as many sleeping children as a line on its stdin asks for (-1: as many as
# fork gives), and says how many it holds.
TASKS = r"""
import os, signal, sys
kids = []
for line in sys.stdin:
    want = int(line)
    while want < 0 or len(kids) < want:
        try:
            pid = os.fork()
        except BlockingIOError:
            break
        if pid == 0:
            signal.pause()
            os._exit(0)
        kids.append(pid)
    while 0 <= want < len(kids):
        pid = kids.pop()
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
    print(len(kids), flush=True)
"""

# Holds as many MiB, written to, as a line on its stdin asks for.
MEMORY = r"""
import sys
held = b""
for line in sys.stdin:
    held = b""
    held = b"\1" * (int(line) << 20)
    print(len(held) >> 20, flush=True)
"""


def cgroup_mounts():
    """(type, root, mount point, super options) of each cgroup mount."""
    with open("/proc/self/mountinfo") as f:
        for line in f:
            head, _, tail = line.partition(" - ")
            fields, rest = head.split(), tail.split()
            if len(fields) >= 5 and len(rest) >= 3 and rest[0] in ("cgroup", "cgroup2"):
                yield rest[0], fields[3], fields[4].replace("\\040", " "), rest[2].split(",")


def hierarchy(controller):
    """The mount point of a hierarchy that hands controller to a new group at its
    top, and its version; None where there is none."""
    mounts = list(cgroup_mounts())
    for kind, root, mount, options in mounts:
        if kind == "cgroup" and controller in options:
            return (mount, 1) if root == "/" else None
    for kind, root, mount, options in mounts:
        try:
            with open(os.path.join(mount, "cgroup.subtree_control")) as f:
                if kind == "cgroup2" and controller in f.read().split():
                    return mount, 2
        except OSError:
            pass
    return None


def figure(state, name):
    """A figure of the tip, "Sys:85 % User:79 % GDI:91 %"; None before the first tick."""
    for word in state["tip"].split():
        if word.startswith(name + ":"):
            return int(word[len(name) + 1:])
    return None


def machine_memory():
    """The machine's own system figure, from /proc/meminfo as the program reads it."""
    with open("/proc/meminfo") as f:
        fields = {line.split(":")[0]: int(line.split()[1]) for line in f}
    return fields["MemAvailable"] * 100 // fields["MemTotal"]


class CgroupLimits(SharedDesktopTest):

    def group(self, controller):
        """A new group of the controller's hierarchy, removed with whatever still
        runs in it at the test's end; its directory and the hierarchy's version."""
        if os.geteuid() != 0:
            self.skipTest("making a cgroup needs root")
        found = hierarchy(controller)
        if not found:
            self.skipTest("no cgroup hierarchy with %s at whose top root can make a group"
                          % controller)
        mount, version = found
        path = os.path.join(mount, "kelvo-test-%d-%s" % (os.getpid(), controller))
        try:
            os.mkdir(path)
        except OSError as error:
            self.skipTest("cannot make a group in %s: %s" % (mount, error))
        self.addCleanup(self.remove_group, path)
        return path, version

    @staticmethod
    def remove_group(path):
        def emptied():
            with open(os.path.join(path, "cgroup.procs")) as f:
                pids = [int(pid) for pid in f.read().split()]
            for pid in pids:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            return not pids
        wait_for(emptied, "the processes of %s to end" % path)
        wait_for(lambda: os.rmdir(path) is None, "%s removed" % path)

    @staticmethod
    def write(path, name, value):
        with open(os.path.join(path, name), "w") as f:
            f.write(str(value))

    @staticmethod
    def read(path, name):
        with open(os.path.join(path, name)) as f:
            return f.read()

    @staticmethod
    def inside(path):
        """A prefix that moves the command it starts into the group at path."""
        return ["sh", "-c", 'echo $$ > "$0/cgroup.procs" && exec "$@"', path]

    def start_kelvo(self, path, readings):
        kelvo = Kelvo(self.desktop, readings)
        self.addCleanup(kelvo.cleanup)
        return kelvo.start(prefix=self.inside(path))

    def helper(self, path, script):
        """A process in the group that runs script, told what to do line by line."""
        process = subprocess.Popen(self.inside(path) + ["/usr/bin/python3", "-c", script],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(process.wait)
        self.addCleanup(process.stdout.close)
        self.addCleanup(process.stdin.close)
        return process

    @staticmethod
    def tell(process, line):
        process.stdin.write("%d\n" % line)
        process.stdin.flush()
        return int(process.stdout.readline())

    def test_user_figure_follows_the_groups_task_limit(self):
        path, _ = self.group("pids")
        self.write(path, "pids.max", 200)
        kelvo = self.start_kelvo(path, (100, "live", 100))

        def follows():
            """The figure the group gives now, once the tip shows it."""
            expected = (200 - int(self.read(path, "pids.current"))) * 100 // 200
            state = kelvo.state()
            return state and figure(state, "User") == expected and [expected]

        alone = wait_for(follows, "the user figure of the group with Kelvo alone")[0]
        self.assertGreater(alone, 80)
        tasks = self.helper(path, TASKS)
        self.assertEqual(self.tell(tasks, 100), 100)
        half = wait_for(follows, "the user figure with 100 tasks more")[0]
        self.assertLess(half, alone - 45)
        self.tell(tasks, 150)
        self.assertLess(wait_for(follows, "the user figure with 150 tasks more")[0], half - 20)
        # As many as fork gives: the group is full.
        self.tell(tasks, -1)
        self.assertEqual(self.read(path, "pids.current").strip(), "200")
        state = kelvo.wait_state(lambda s: figure(s, "User") == 0, "the user figure at 0 %")
        self.assertEqual(state["tip"], "Sys:100 % User:0 % GDI:100 %")
        self.tell(tasks, 0)
        self.assertEqual(wait_for(follows, "the user figure with the tasks gone")[0], alone)

    def test_system_figure_follows_the_groups_memory_limit_and_raises_the_alarm(self):
        path, version = self.group("memory")
        limit, usage, key = (("memory.limit_in_bytes", "memory.usage_in_bytes",
                              "total_inactive_file") if version == 1 else
                             ("memory.max", "memory.current", "inactive_file"))
        kelvo = self.start_kelvo(path, ("live", 100, 100))
        state = kelvo.wait_ticks(2)
        self.assertGreaterEqual(figure(state, "Sys"), machine_memory() - 2)
        self.assertFalse(state["visible"])
        # Room for 256 MiB more than Kelvo uses now.
        size = int(self.read(path, usage)) + 256 * MIB
        self.write(path, limit, size)

        def near():
            """The figure the group gives now (or the machine, where lower), once
            the tip shows it, give or take what Kelvo itself allocates meanwhile."""
            stat = dict(line.split() for line in self.read(path, "memory.stat").splitlines())
            used = int(self.read(path, usage)) - int(stat[key])
            expected = min((size - used) * 100 // size, machine_memory())
            state = kelvo.state()
            return state and abs(figure(state, "Sys") - expected) <= 1 and state

        state = wait_for(near, "the system figure of the group")
        self.assertGreater(figure(state, "Sys"), 60)
        self.assertFalse(state["visible"])
        memory = self.helper(path, MEMORY)
        self.assertEqual(self.tell(memory, 224), 224)
        state = wait_for(near, "the system figure with 224 MiB taken")
        self.assertLess(figure(state, "Sys"), 20)
        state = kelvo.wait_state(lambda s: s["visible"] and s["flags"], "the alarm", WAIT)
        self.assertIn(2, state["flags"])


if __name__ == "__main__":
    unittest.main()

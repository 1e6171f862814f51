"""Drives the test build of Kelvo on a private X server with a real window
manager and tray (Xvfb + icewm), through xdotool, screenshots and the state line
the test build writes after every tick and handler."""

import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

KELVO = os.environ.get("KELVO_SCRIPTED", "")
WAIT = 20.0  # generous: a slow machine must not fail a test, only take longer


def wait_for(predicate, what, timeout=WAIT):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


class Desktop:
    """Xvfb with a 64-client limit and icewm with its taskbar and tray; with
    session_bus, a D-Bus session bus of its own."""

    def __init__(self, tray=True, screen="1024x768", session_bus=False):
        self.tray = tray
        self.screen = screen
        self.session_bus = session_bus
        self.processes = []
        self.display = None
        self.home = tempfile.mkdtemp(prefix="kelvo-desktop-")

    def __enter__(self):
        # Xvfb picks a free display itself and tells its number: no races with
        # other tests starting servers at the same time.
        read_end, write_end = os.pipe()
        self.env = dict(os.environ, HOME=self.home, XDG_RUNTIME_DIR=self.home)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen + "x24",
                    "-maxclients", "64", "-nolisten", "tcp"], pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            raise AssertionError("Xvfb did not start")
        self.display = ":" + number
        self.env["DISPLAY"] = self.display
        try:
            if self.session_bus:
                bus = self.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                 stdout=subprocess.PIPE)
                self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
                bus.stdout.close()
            wait_for(lambda: self.run(["xdpyinfo"]).returncode == 0, "the X server")
            if self.tray:
                self.start_window_manager()
        except BaseException:
            # No server left behind when the desktop never came up.
            self.__exit__(None, None, None)
            raise
        return self

    def start_window_manager(self):
        for attempt in range(3):
            self.wm = self.start(["icewm"])
            wait_for(lambda: self.wm.poll() is not None or b"_NET_SUPPORTING_WM_CHECK(WINDOW)"
                     in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout,
                     "the window manager")
            if self.wm.poll() is None:
                break
            # Now and then icewm cannot open a display that has just come up
            # while other servers start beside it; it goes again.
            self.processes.remove(self.wm)
        # The taskbar with its tray comes up a moment after the window manager.
        wait_for(lambda: self.run(["xdotool", "search", "--class", "icewm"]).stdout.strip(),
                 "the taskbar")

    def stop_window_manager(self):
        self.wm.terminate()
        self.wm.wait(10)
        self.processes.remove(self.wm)

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
        shutil.rmtree(self.home, ignore_errors=True)

    def start(self, command, **kwargs):
        process = subprocess.Popen(command, env=kwargs.pop("env", self.env),
                                   stdout=kwargs.pop("stdout", subprocess.DEVNULL),
                                   stderr=subprocess.DEVNULL, **kwargs)
        self.processes.append(process)
        return process

    def run(self, command):
        return subprocess.run(command, env=self.env, capture_output=True, timeout=WAIT)

    def xdotool(self, *args):
        self.run(["xdotool"] + [str(a) for a in args])

    def viewable_windows(self):
        out = self.run(["xdotool", "search", "--onlyvisible", "--name", ""]).stdout
        return set(out.split())

    def screenshot(self, path):
        self.run(["import", "-window", "root", path])
        return path

    def pixels(self, path, x, y, width, height):
        """Rows of (r, g, b) of a region of a screenshot."""
        out = subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (width, height, x, y),
                              "+repage", "-depth", "8", "rgb:-"], capture_output=True,
                             check=True).stdout
        return [[tuple(out[(row * width + col) * 3:(row * width + col) * 3 + 3])
                 for col in range(width)] for row in range(height)]


class Kelvo:
    """One copy of the test build in a directory of its own (its Alarm.dat lives there)."""

    def __init__(self, desktop, readings=(100, 100, 100), alarm_dat=None, directory=None):
        self.desktop = desktop
        self.dir = directory or tempfile.mkdtemp(prefix="kelvo-")
        self.binary = os.path.join(self.dir, "kelvo-scripted")
        if not os.path.exists(self.binary):
            shutil.copy(KELVO, self.binary)
        self.readings_file = os.path.join(self.dir, "readings")
        self.state_file = os.path.join(self.dir, "state.json")
        self.alarm_dat = os.path.join(self.dir, "Alarm.dat")
        self.set_readings(*readings)
        if alarm_dat is not None:
            with open(self.alarm_dat, "wb") as f:
                f.write(alarm_dat)
        self.process = None

    def start(self, prefix=()):
        """Starts the program, behind a wrapper command such as prlimit if given."""
        env = dict(self.desktop.env, KELVO_READINGS=self.readings_file,
                   KELVO_STATE=self.state_file)
        self.stderr = open(os.path.join(self.dir, "stderr.log"), "wb")
        self.process = subprocess.Popen(list(prefix) + [self.binary], env=env, cwd="/",
                                        stdout=self.stderr, stderr=self.stderr)
        wait_for(lambda: self.state(), "the first state line")
        return self

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                trace = subprocess.run(["gdb", "-p", str(self.process.pid), "-batch", "-ex",
                                        "thread apply all bt 30"], capture_output=True)
                self.process.kill()
                self.process.wait()
                raise AssertionError("kelvo did not end on SIGTERM:\n" +
                                     trace.stdout.decode(errors="replace")[-8000:])
        if self.process:
            self.stderr.close()

    def cleanup(self):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    def set_readings(self, sys, usr, gdi):
        with open(self.readings_file + ".new", "w") as f:
            f.write("%d %d %d\n" % (sys, usr, gdi))
        os.replace(self.readings_file + ".new", self.readings_file)

    def state(self):
        try:
            with open(self.state_file) as f:
                return json.loads(f.read())
        except (OSError, ValueError):
            return None

    def wait_state(self, predicate, what, timeout=WAIT):
        return wait_for(lambda: (lambda s: s if s and predicate(s) else None)(self.state()),
                        what, timeout)

    def wait_ticks(self, count=2):
        """Waits until count more ticks have run."""
        start = self.state()["ticks"]
        return self.wait_state(lambda s: s["ticks"] >= start + count, "%d ticks" % count)

    def tray(self):
        # Until the tray has embedded the icon, it stands at 0, 0.
        return self.wait_state(lambda s: s["tray"][2] > 0 and s["tray"][:2] != [0, 0],
                               "the icon in the tray")["tray"]

    def tray_centre(self):
        x, y, w, h = self.tray()
        return x + w // 2, y + h // 2

    def click_control(self, x, y, button=1):
        """Clicks at a position in the window's client area."""
        cx, cy = self.state()["client"]
        self.desktop.xdotool("mousemove", cx + x, cy + y, "click", button)

    def double_click_tray(self):
        x, y = self.tray_centre()
        self.desktop.xdotool("mousemove", x, y, "click", "--repeat", 2, "--delay", 80, 1)

    def tray_menu(self, *keys):
        """Opens the tray menu with the right button and chooses with the keyboard."""
        x, y = self.tray_centre()
        before = self.desktop.viewable_windows()
        self.desktop.xdotool("mousemove", x, y, "click", 3)
        # A slow build (sanitizers, a loaded machine) may take a while to open it.
        wait_for(lambda: self.desktop.viewable_windows() - before, "the tray menu")
        time.sleep(0.3)
        self.desktop.xdotool("key", "--delay", 50, *keys)

    def report_boxes(self):
        """The error report boxes the program has on the screen."""
        found = self.desktop.run(["xdotool", "search", "--onlyvisible", "--pid",
                                  str(self.process.pid), "--name", "Pegel-Blick"]).stdout.split()
        return [w.decode() for w in found if b"_NET_WM_WINDOW_TYPE_DIALOG" in self.desktop.run(
            ["xprop", "-id", w, "_NET_WM_WINDOW_TYPE"]).stdout]

    def close_report(self):
        """Waits for the error report and closes it with Enter."""
        box = wait_for(self.report_boxes, "the error report")[0]
        self.desktop.xdotool("windowactivate", "--sync", box, "key", "Return")
        wait_for(lambda: not self.report_boxes(), "the error report closed")

    def window_id(self):
        out = self.desktop.run(["xdotool", "search", "--all", "--pid", str(self.process.pid), "--name",
                                "Pegel-Blick"]).stdout.split()
        return out[0].decode() if out else None

    def map_state(self):
        window = self.window_id()
        if window is None:
            return None
        for line in self.desktop.run(["xwininfo", "-id", window]).stdout.decode().splitlines():
            if "Map State:" in line:
                return line.split(":", 1)[1].strip()
        return None


class DesktopTest(unittest.TestCase):
    """A test with its own desktop and a started Kelvo in self.kelvo."""

    readings = (100, 100, 100)
    alarm_dat = None
    tray = True

    def setUp(self):
        if not KELVO:
            self.skipTest("KELVO_SCRIPTED is not set")
        self.desktop = Desktop(tray=self.tray).__enter__()
        self.addCleanup(self.desktop.__exit__, None, None, None)
        self.kelvo = Kelvo(self.desktop, self.readings, self.alarm_dat)
        self.addCleanup(self.kelvo.cleanup)
        self.kelvo.start()


class SharedDesktopTest(unittest.TestCase):
    """Tests that share one desktop and start their own copies of Kelvo in it."""

    @classmethod
    def setUpClass(cls):
        if not KELVO:
            raise unittest.SkipTest("KELVO_SCRIPTED is not set")
        cls.desktop = Desktop().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.__exit__(None, None, None)

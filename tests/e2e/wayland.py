"""A headless Wayland desktop for the whole-program tests: sway with Xwayland, and
waybar, whose tray is the StatusNotifierWatcher and host on the session's own bus.

sway refuses to run as root, so when the tests run as root the session, and every
program that talks to it, runs as an unprivileged user made for the tests (the
session bus refuses root's connections too). Windows are found in sway's window
tree, clicks go through a virtual pointer (wayland-pointer), screenshots through
grim."""

import json
import os
import pwd
import shutil
import subprocess
import tempfile
import time
import types

from kelvo_desktop import WAIT, Desktop, Kelvo, wait_for

USER = "kelvo-test"
POINTER = os.environ.get("KELVO_WAYLAND_POINTER", "")
HERE = os.path.dirname(os.path.abspath(__file__))
SCREEN = (1280, 1024)
BAR_HEIGHT = 30
BAR_BACKGROUND = (0xdc, 0xda, 0xd5)


def missing():
    """Why a Wayland session cannot be had here, or None."""
    for program in ("sway", "waybar", "grim", "swaymsg", "Xwayland", "dbus-daemon"):
        if not shutil.which(program):
            return program + " is not installed"
    if not POINTER:
        return "wayland-pointer was not built (libwayland-dev missing)"
    if os.geteuid() == 0 and session_user() is None:
        return "no unprivileged user %s could be made" % USER
    return None


def read(path):
    with open(path) as f:
        return f.read()


def session_user():
    """The user the session runs as when the tests run as root: made once, kept
    for later runs (another test may be using it right now)."""
    for attempt in range(2):
        try:
            return pwd.getpwnam(USER)
        except KeyError:
            if attempt == 0:
                # Two tests may make it at once; one of them wins, both then find it.
                subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir",
                                "/nonexistent", "--shell", "/usr/sbin/nologin", USER],
                               capture_output=True)
    return None


class WaylandSession:
    """sway on a 1280x1024 headless output with Xwayland, waybar at the top with
    only its tray, and a pointer; everything stopped by the process ids started."""

    pixels = Desktop.pixels

    def __init__(self, panel=True):
        self.panel_at_start = panel
        self.processes = []
        self.panel = None
        self.pointer = None
        self.root = tempfile.mkdtemp(prefix="kelvo-wayland-")
        self.user = pwd.getpwuid(os.getuid()) if os.geteuid() != 0 else session_user()
        self.home = self.directory("home")
        self.runtime = self.directory("run")

    def directory(self, name):
        """A directory of the session's user inside the session's own."""
        path = os.path.join(self.root, name)
        os.mkdir(path, 0o700)
        os.chown(path, self.user.pw_uid, self.user.pw_gid)
        return path

    def as_user(self, command):
        if os.geteuid() != 0:
            return list(command)
        return ["setpriv", "--reuid", str(self.user.pw_uid), "--regid", str(self.user.pw_gid),
                "--init-groups"] + list(command)

    def __enter__(self):
        os.chmod(self.root, 0o755)
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
                    "XDG_RUNTIME_DIR": self.runtime, "XDG_SESSION_TYPE": "wayland",
                    "XDG_CURRENT_DESKTOP": "sway", "LANG": "C.UTF-8",
                    "NO_AT_BRIDGE": "1", "GTK_A11Y": "none"}
        self.env.update(self.sanitizer_options())
        try:
            self.start_bus()
            self.start_sway()
            # The helpers are copied where the user may read them: the build and the
            # source tree may lie under root's home.
            self.pointer_binary = self.copy(POINTER)
            self.sni_script = self.copy(os.path.join(HERE, "sni.py"))
            self.pointer = self.start([self.pointer_binary] + [str(n) for n in SCREEN],
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE)
            self.pointer_answer()
            if self.panel_at_start:
                self.start_panel()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def sanitizer_options(self):
        """LSAN_OPTIONS with its suppressions file copied where the user reads it."""
        options = os.environ.get("LSAN_OPTIONS")
        if not options:
            return {}
        parts = []
        for part in options.split(":"):
            if part.startswith("suppressions="):
                part = "suppressions=" + self.copy(part.split("=", 1)[1])
            parts.append(part)
        return {"LSAN_OPTIONS": ":".join(parts)}

    def copy(self, path):
        target = os.path.join(self.root, os.path.basename(path))
        shutil.copy(path, target)
        os.chmod(target, 0o755)
        return target

    def start_bus(self):
        address = "unix:path=" + os.path.join(self.runtime, "bus")
        self.start(["dbus-daemon", "--session", "--nofork", "--address=" + address])
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        wait_for(lambda: self.run(["dbus-send", "--session", "--dest=org.freedesktop.DBus",
                                   "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId"])
                 .returncode == 0, "the session bus")

    def start_sway(self):
        config = os.path.join(self.root, "sway.conf")
        environment = os.path.join(self.runtime, "sway.env")
        with open(config, "w") as f:
            f.write("output HEADLESS-1 resolution %dx%d\n" % SCREEN)
            f.write("xwayland enable\n")
            # sway names its sockets and X display itself: it tells them this way.
            f.write("exec env > %s.new && mv %s.new %s\n" % ((environment,) * 3))
        os.chmod(config, 0o644)
        self.start(["sway", "--config", config],
                   env=dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                            WLR_RENDERER="pixman"))
        told = wait_for(lambda: os.path.exists(environment) and read(environment),
                        "sway to come up")
        for line in told.splitlines():
            name, _, value = line.partition("=")
            if name in ("WAYLAND_DISPLAY", "SWAYSOCK", "DISPLAY"):
                self.env[name] = value

    def start_panel(self):
        config = os.path.join(self.root, "waybar.json")
        style = os.path.join(self.root, "waybar.css")
        with open(config, "w") as f:
            json.dump({"layer": "top", "position": "top", "height": BAR_HEIGHT,
                       "modules-left": [], "modules-center": [], "modules-right": ["tray"],
                       "tray": {"spacing": 4}}, f)
        with open(style, "w") as f:
            f.write("window#waybar { background: #%02x%02x%02x; }\n" % BAR_BACKGROUND)
        for path in (config, style):
            os.chmod(path, 0o644)
        self.panel = self.start(["waybar", "--config", config, "--style", style])
        wait_for(lambda: self.watcher("IsStatusNotifierHostRegistered") == "true",
                 "waybar's tray on the bus")

    def stop_panel(self):
        self.stop(self.panel)
        self.panel = None

    def restart_panel(self):
        self.stop_panel()
        self.start_panel()

    def __exit__(self, *exc):
        if self.pointer and self.pointer.stdin:
            self.pointer.stdin.close()
        for process in reversed(list(self.processes)):
            self.stop(process)
        shutil.rmtree(self.root, ignore_errors=True)

    def start(self, command, **kwargs):
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        process = subprocess.Popen(self.as_user(command), env=kwargs.pop("env", self.env),
                                   stderr=subprocess.DEVNULL, **kwargs)
        self.processes.append(process)
        return process

    def stop(self, process):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if process.stdout:
            process.stdout.close()
        self.processes.remove(process)

    def run(self, command, env=None):
        return subprocess.run(self.as_user(command), env=env or self.env, capture_output=True,
                              timeout=WAIT)

    # --- The bus ---------------------------------------------------------------

    def watcher(self, name):
        """A property of the StatusNotifierWatcher, as dbus-send prints it."""
        out = self.run(["dbus-send", "--session", "--print-reply=literal",
                        "--dest=org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                        "org.freedesktop.DBus.Properties.Get",
                        "string:org.kde.StatusNotifierWatcher", "string:" + name])
        return out.stdout.decode().split()[-1] if out.returncode == 0 else None

    def sni(self, *args):
        out = self.run(["/usr/bin/python3", self.sni_script] + [str(a) for a in args])
        if out.returncode != 0:
            raise AssertionError("sni.py %s: %s" % (" ".join(map(str, args)),
                                                     out.stderr.decode()[-2000:]))
        return json.loads(out.stdout)

    def items(self):
        return self.sni("items")

    # --- The screen ------------------------------------------------------------

    def tree(self):
        return json.loads(self.run(["swaymsg", "--raw", "-t", "get_tree"]).stdout)

    def window_of(self, pid):
        """sway's node of the program's mapped window, or None while it has none."""
        def nodes(node):
            yield node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                yield from nodes(child)
        return next((n for n in nodes(self.tree()) if n.get("pid") == pid and n.get("visible")),
                    None)

    def xwayland_running(self):
        """Whether the session's Xwayland runs (other sessions may have theirs)."""
        pattern = "^(.*/)?Xwayland %s( |$)" % self.env["DISPLAY"]
        return self.run(["pgrep", "-f", pattern]).returncode == 0

    def screenshot(self, path):
        shot = os.path.join(self.runtime, "screenshot.png")
        self.run(["grim", shot])
        shutil.copy(shot, path)
        return path

    def icon_box(self, path):
        """x, y, width, height of what stands out from the bar's background: the
        tray's one icon; None while the bar is empty."""
        rows = self.pixels(path, 0, 0, SCREEN[0], BAR_HEIGHT)
        found = [(x, y) for y, row in enumerate(rows) for x, colour in enumerate(row)
                 if max(abs(a - b) for a, b in zip(colour, BAR_BACKGROUND)) > 8]
        if not found:
            return None
        xs, ys = [x for x, _ in found], [y for _, y in found]
        return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1

    # --- The pointer -----------------------------------------------------------

    def pointer_answer(self):
        answer = self.pointer.stdout.readline()
        if answer.strip() != b"ok":
            raise AssertionError("wayland-pointer did not answer")

    def pointer_command(self, line):
        self.pointer.stdin.write((line + "\n").encode())
        self.pointer.stdin.flush()
        self.pointer_answer()

    def click(self, x, y, button="left", count=1):
        """Clicks at a place on the screen; the pointer then goes out of the way
        (resting on the icon, it lights its button up)."""
        self.point(x, y)
        # Let the client under the pointer take the entering before the press.
        time.sleep(0.1)
        self.pointer_command("click %s %d" % (button, count))
        self.move(SCREEN[0] // 2, SCREEN[1] - 1)

    def point(self, x, y):
        """Brings the pointer to a place. A real pointer comes with many motions;
        Xwayland puts an X window's pointer where the last motion after the
        entering left it, so a lone motion into a window the pointer had left
        would lose the press that follows."""
        self.move(x - 1, y)
        self.move(x, y)

    def move(self, x, y):
        self.pointer_command("move %d %d" % (x, y))

    def button(self, action, button="left"):
        """action: "press" or "release"."""
        self.pointer_command("%s %s" % (action, button))


class WaylandKelvo(Kelvo):
    """The test build run as the session's user from a directory that user owns;
    platform: Qt's platform to ask for (QT_QPA_PLATFORM), None for the default."""

    def __init__(self, session, readings=(100, 100, 100), platform=None):
        directory = tempfile.mkdtemp(prefix="kelvo-", dir=session.root)
        os.chmod(directory, 0o755)
        os.chown(directory, session.user.pw_uid, session.user.pw_gid)
        env = dict(session.env)
        if platform:
            env["QT_QPA_PLATFORM"] = platform
        super().__init__(types.SimpleNamespace(env=env), readings, directory=directory)
        self.session = session

    def start(self, prefix=()):
        return super().start(prefix=self.session.as_user(prefix))

    def window(self):
        """sway's node of the window while it is mapped, else None."""
        return self.session.window_of(self.process.pid)

    def client_on_screen(self):
        """Where the client area's top-left corner is on the screen. A program on
        Wayland knows its window only from the inside: there the state line's
        client is relative to the window, whose place comes from sway."""
        def inside_the_window():
            window, state = self.window(), self.state()
            if not window:
                return None
            rect = window["rect"]
            cx, cy = state["client"]
            if state["clientOrigin"] == "window":
                cx, cy = rect["x"] + cx, rect["y"] + cy
            # Through Xwayland the program learns its place once sway has moved
            # the window there.
            inside = (rect["x"] <= cx < rect["x"] + rect["width"] and
                      rect["y"] <= cy < rect["y"] + rect["height"])
            return (cx, cy) if inside else None
        return wait_for(inside_the_window, "the client area inside the window sway shows")

    def click_control(self, x, y, button="left"):
        cx, cy = self.client_on_screen()
        self.session.click(cx + x, cy + y, button)

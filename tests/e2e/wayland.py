"""sway with waybar, a Wayland host of the whole-program tests' desktop
(kelvo_desktop.py): sway on a headless output with Xwayland, waybar at the top
with only its tray, whose tray is the StatusNotifierWatcher and host on the
desktop's session bus.

    desktop = Desktop(host=Sway, session_bus=True, screen="1280x1024").__enter__()

sway refuses to run as root, so when the tests run as root the desktop runs as
an unprivileged user made for them (its session bus refuses root's connections
too). Windows are found in sway's window tree, the pointer is a virtual one
(wayland-pointer), screenshots are grim's."""

import json
import os
import shutil
import subprocess

from kelvo_desktop import Host, Window, session_user, wait_for

POINTER = os.environ.get("KELVO_WAYLAND_POINTER", "")
BAR_HEIGHT = 30
BAR_BACKGROUND = (0xdc, 0xda, 0xd5)
BUTTONS = {1: "left", 2: "middle", 3: "right"}


def read(path):
    with open(path) as f:
        return f.read()


class Sway(Host):
    """sway 1.7 with Xwayland, and waybar 0.9 with its tray."""

    name = "waybar"
    protocol = "dbus"
    window_manager = None
    packages = ("sway", "waybar", "grim", "swaymsg", "Xwayland", "dbus-daemon")
    unprivileged = True
    environment = {"XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "sway",
                   "NO_AT_BRIDGE": "1", "GTK_A11Y": "none"}

    @classmethod
    def missing(cls):
        lacking = super().missing()
        if not POINTER:
            lacking.append("wayland-pointer (not built: libwayland-dev missing)")
        if os.geteuid() == 0 and session_user() is None:
            lacking.append("an unprivileged user for the session")
        return lacking

    def __init__(self, desktop):
        super().__init__(desktop)
        self.pointer = None

    def open_display(self):
        """sway, which tells the names of its sockets and X display once it is up,
        and the pointer."""
        desktop = self.desktop
        desktop.start_session_bus()
        config = os.path.join(desktop.root, "sway.conf")
        told = os.path.join(self.env["XDG_RUNTIME_DIR"], "sway.env")
        with open(config, "w") as f:
            f.write("output HEADLESS-1 resolution %dx%d\n" % self.screen_size())
            f.write("xwayland enable\n")
            f.write("exec env > %s.new && mv %s.new %s\n" % ((told,) * 3))
        os.chmod(config, 0o644)
        desktop.start(["sway", "--config", config], log="sway",
                      env=dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                               WLR_RENDERER="pixman"))
        for line in wait_for(lambda: os.path.exists(told) and read(told),
                             "sway to come up").splitlines():
            name, _, value = line.partition("=")
            if name in ("WAYLAND_DISPLAY", "SWAYSOCK", "DISPLAY"):
                self.env[name] = value
        desktop.display = self.env["DISPLAY"]
        # Copied where the user may run it: the build may lie under root's home.
        self.pointer = desktop.start([desktop.copy(POINTER)] + [str(n) for n in self.screen_size()],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.pointer_answer()

    def configure(self):
        self.bar_config = os.path.join(self.desktop.root, "waybar.json")
        self.bar_style = os.path.join(self.desktop.root, "waybar.css")
        with open(self.bar_config, "w") as f:
            json.dump({"layer": "top", "position": "top", "height": BAR_HEIGHT,
                       "modules-left": [], "modules-center": [], "modules-right": ["tray"],
                       "tray": {"spacing": 4}}, f)
        with open(self.bar_style, "w") as f:
            f.write("window#waybar { background: #%02x%02x%02x; }\n" % BAR_BACKGROUND)
        for path in (self.bar_config, self.bar_style):
            os.chmod(path, 0o644)

    def command(self):
        return ["waybar", "--config", self.bar_config, "--style", self.bar_style]

    def strip(self):
        return 0, BAR_HEIGHT

    # The screen.

    def screenshot(self, path):
        shot = os.path.join(self.env["XDG_RUNTIME_DIR"], "screenshot.png")
        self.desktop.run(["grim", shot])
        shutil.copy(shot, path)
        return path

    def icon_box(self, path):
        """x, y, width, height of what stands out from the bar's background in a
        screenshot: the tray's one icon; None while the bar is empty."""
        rows = self.desktop.pixels(path, 0, 0, self.screen_size()[0], BAR_HEIGHT)
        found = [(x, y) for y, row in enumerate(rows) for x, colour in enumerate(row)
                 if max(abs(a - b) for a, b in zip(colour, BAR_BACKGROUND)) > 8]
        if not found:
            return None
        xs, ys = [x for x, _ in found], [y for _, y in found]
        return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1

    def tree(self):
        return json.loads(self.desktop.run(["swaymsg", "--raw", "-t", "get_tree"]).stdout)

    def window(self, pid, title):
        """sway's view of the program's mapped window with the title."""
        def nodes(node):
            yield node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                yield from nodes(child)
        for node in nodes(self.tree()):
            if node.get("pid") == pid and node.get("visible") and title in (node.get("name") or ""):
                rect = node["rect"]
                return Window(rect["x"], rect["y"], rect["width"], rect["height"],
                              focused=node["focused"], urgent=node["urgent"], shell=node["shell"])
        return None

    def xwayland_running(self):
        """Whether the desktop's Xwayland runs (other desktops may have theirs)."""
        pattern = "^(.*/)?Xwayland %s( |$)" % self.env["DISPLAY"]
        return self.desktop.run(["pgrep", "-f", pattern]).returncode == 0

    # The pointer.

    def pointer_answer(self):
        answer = self.pointer.stdout.readline()
        if answer.strip() != b"ok":
            raise AssertionError("wayland-pointer did not answer")

    def pointer_command(self, line):
        """Tells the pointer what to do; it answers once sway has taken it, so
        that sway has told the client under the pointer that the pointer came
        before it tells it of a press."""
        self.pointer.stdin.write((line + "\n").encode())
        self.pointer.stdin.flush()
        self.pointer_answer()

    def move(self, x, y):
        """Brings the pointer to a place. A real pointer comes with many motions;
        Xwayland puts an X window's pointer where the last motion after the
        entering left it, so a lone motion into a window the pointer had left
        would lose the press that follows."""
        self.pointer_command("move %d %d" % (x - 1, y))
        self.pointer_command("move %d %d" % (x, y))

    def clicks(self, x, y, count, button):
        """Clicks at a place on the screen; the pointer then goes out of the way
        (resting on the icon, it lights its button up)."""
        self.move(x, y)
        self.pointer_command("click %s %d" % (BUTTONS[button], count))
        width, height = self.screen_size()
        self.pointer_command("move %d %d" % (width // 2, height - 1))

    def press(self, button=1):
        self.pointer_command("press " + BUTTONS[button])

    def release(self, button=1):
        self.pointer_command("release " + BUTTONS[button])

"""The desktop that the whole-program tests, tests/install, tests/package,
bench/idle-cost and tools/screenshots run programs on: a display of its own, a
private HOME and XDG directories, a session bus of its own when asked for, and a
host, what a desktop runs to be one: the display server, the window manager and
a panel with its tray. icewm on an Xvfb unless another host is given: the real
panels of hosts.py, sway with waybar on Wayland (wayland.py). Every process the
desktop starts runs in a process group of its own and is stopped by it.

On it, Kelvo's test build is driven with real clicks and keys and checked
through its windows as the host shows them, screenshots, the tray over D-Bus
(sni.py) and the state line it writes after every tick and handler. Every wait
is for something that proves the thing waited for.

Runs on Debian's own interpreter, which has python3-dbus and python3-xcffib."""

import contextlib
import dataclasses
import json
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import dbus

import gauge_pictures
import sni
from x_windows import XConnection

KELVO = os.environ.get("KELVO_SCRIPTED", "")
PRODUCT = os.environ.get("KELVO_PRODUCT", "")
WAIT = 20.0  # generous: a slow machine must not fail a test, only take longer
# A panel starts in a second or two, but ten times slower on a busy machine.
STARTUP = 90.0
# Qt's double-click interval: a press this soon after the one before on the same
# spot is the second half of a double-click, and a right one opens no menu.
DOUBLE_CLICK = 0.4
# The title of Kelvo's window and of its error reports: the application title.
TITLE = "Pegel-Blick"
# The user a desktop runs as whose programs refuse root (made for the tests).
SESSION_USER = "kelvo-test"


def wait_for(predicate, what, timeout=WAIT, step=0.05):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(step)


def _group_alive(pgid):
    try:
        os.killpg(pgid, 0)
        return True
    except ProcessLookupError:
        return False


def skip_unless_root(test, what):
    """Skips test, a unittest.TestCase, when the tests do not run as root."""
    if os.geteuid() != 0:
        test.skipTest("needs root to " + what)


def session_user():
    """The unprivileged user for desktops that refuse root: made once, kept for
    later runs (another test may be using it right now); None where it cannot be
    made."""
    for attempt in range(2):
        try:
            return pwd.getpwnam(SESSION_USER)
        except KeyError:
            if attempt == 0:
                # Two tests may make it at once; one of them wins, both then find it.
                subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir",
                                "/nonexistent", "--shell", "/usr/sbin/nologin", SESSION_USER],
                               capture_output=True)
    return None


@dataclasses.dataclass
class Window:
    """A program's window as the host shows it: its place and size on the screen
    and whether it has the focus; urgent: it asks for attention; shell: how the
    program talks to the display ("x11", or on Wayland "xdg_shell" or "xwayland");
    id: the X window, where there is one."""

    x: int
    y: int
    width: int
    height: int
    focused: bool
    urgent: bool = False
    shell: str = "x11"
    id: int = 0

    def contains(self, x, y):
        return self.x <= x < self.x + self.width and self.y <= y < self.y + self.height


class Host:
    """What a desktop runs to be one. A host is made with its desktop and
    started by it: open_display() brings up the display server (Xvfb here), open()
    the window manager and the panel until its tray is up, close() ends those.

    A new host says what it needs (packages, protocol, unprivileged) and
    overrides what differs from an X11 panel with xfwm4:

        open_display()        the display server, and the desktop's env for it
        configure()           the panel's configuration in the private HOME
        command()             the panel's command line
        start() / stop() / restart()   the panel alone, until its tray is up / gone
        tray_up()             whether the tray takes icons
        item(kelvo)           the program's D-Bus item in the tray, or None
        screenshot(path)      the whole screen as a picture
        strip(), tray_columns()        where on the screen the panel and its tray are
        move(x, y), clicks(x, y, count, button), press(button), release(button)
                              the pointer, as a user moves and clicks it (click()
                              keeps a click out of the last one's double-click)
        window(pid, title)    where a program's mapped window is, and whether it
                              has the focus: a Window, or None while unmapped
        choose(kelvo, x, y, label)     a command from the icon's menu, as its users
                              choose it; open_menu(x, y), close_menu(), show_tip(x, y)
        menu_open()           whether the tray's menu is open
        notifications()       the desktop notifications on the screen
        pending_launches()    launches the desktop still waits for (a busy pointer)

and says what its users get: session ("x11" or "wayland"), toggle_clicks (the
clicks on the icon that show or hide the window: 1, or 2 where one does
nothing or opens the menu, as click_opens_menu says), shows_tip, and
keeps_above (whether a window can stay above the others).

    Programs run as the desktop's user (Desktop.start, Desktop.run): an
    unprivileged one for a host that refuses root."""

    name = ""
    protocol = "xembed"  # how Kelvo's icon comes to the tray: "xembed" or "dbus"
    session = "x11"  # what programs' windows are on: "x11" or "wayland"
    # Clicks of the left button on the icon that show or hide the window: an
    # XEmbed tray leaves single clicks to the icon, which takes only a double-click.
    toggle_clicks = None
    click_opens_menu = False  # whether a single click opens the icon's menu
    shows_tip = True  # whether resting on the icon shows its tip
    keeps_above = True  # whether a window can ask to stay above the others
    # Whether the tests choose from the icon's real menu with the keyboard (an
    # XEmbed tray's menu is Qt's) or over D-Bus.
    menu_by_keys = None
    window_manager = ("xfwm4", "--compositor=off")
    packages = ()  # the commands the host needs, to skip cleanly where one is missing
    unprivileged = False  # whether it runs as SESSION_USER when the tests run as root
    needs_session_bus = True  # GTK and Qt start a bus of their own without one
    # Set on the desktop: no accessibility bus started on demand by GTK or Qt.
    environment = {"NO_AT_BRIDGE": "1", "GTK_A11Y": "none", "QT_ACCESSIBILITY": "0"}

    def __init__(self, desktop):
        self.desktop = desktop
        if self.toggle_clicks is None:
            self.toggle_clicks = 2 if self.protocol == "xembed" else 1
        if self.menu_by_keys is None:
            self.menu_by_keys = self.protocol == "xembed"
        self.env = desktop.env
        self.home = desktop.home
        self.processes = []
        self.panel = None
        self.last_click = None
        self.config = desktop.env["XDG_CONFIG_HOME"]
        self.env.update(self.environment)
        desktop.make_directory(self.config)

    @classmethod
    def missing(cls):
        """What this machine lacks for the host."""
        return [command for command in cls.packages if shutil.which(command) is None]

    def spawn(self, command):
        process = self.desktop.start(command, log=os.path.basename(command[0]))
        self.processes.append(process)
        return process

    # The display, the window manager and the panel.

    def open_display(self):
        self.desktop.start_x_server()

    def open(self):
        """The window manager and the panel, until its tray is up."""
        if self.needs_session_bus and "DBUS_SESSION_BUS_ADDRESS" not in self.env:
            raise AssertionError(self.name + " needs a desktop with a session bus")
        self.configure()
        if self.window_manager:
            self.spawn(list(self.window_manager))
            x = self.desktop.x
            wait_for(lambda: x.property(x.root, "_NET_SUPPORTING_WM_CHECK"), "the window manager",
                     STARTUP)
        self.start()
        return self

    def close(self, kill=False):
        """Ends everything open() started, with SIGKILL when kill is set (a crash)."""
        for process in reversed(self.processes):
            self.desktop.stop(process, kill)
        self.processes = []
        self.panel = None

    def configure(self):
        """Writes the panel's configuration into the private HOME."""

    def command(self):
        raise NotImplementedError

    def start(self):
        """Starts the panel and waits until its tray is up."""
        for attempt in range(3):
            self.panel = self.spawn(self.command())
            try:
                wait_for(lambda: self.panel.poll() is not None or self.tray_up(),
                         self.name + "'s tray", STARTUP)
                if self.panel.poll() is None:
                    return
            except AssertionError:
                if attempt == 2:
                    raise
            # Now and then a panel cannot open a display that has just come up
            # while other servers start beside it, or (plasmashell) comes up
            # without its tray; it goes again.
            self.desktop.stop(self.panel)
            self.processes.remove(self.panel)
        raise AssertionError(self.name + " ended at each of three starts")

    def stop(self, panel_only=False):
        """Ends the panel, and waits until its tray is gone; panel_only: the
        panel alone, where the desktop's tray has other parts that stay."""
        self.desktop.stop(self.panel)
        self.processes.remove(self.panel)
        self.panel = None
        wait_for(lambda: not self.tray_up(), self.name + "'s tray gone", STARTUP)

    def restart(self):
        self.stop()
        self.start()

    def tray_up(self):
        if self.protocol == "dbus":
            return self.watcher().get("IsStatusNotifierHostRegistered", False)
        return self.desktop.tray_owner()

    # The tray over D-Bus, as the panel's own watcher sees it.

    def sni(self, command, *args):
        """The answer to one of sni.COMMANDS, None when there is none."""
        try:
            return self.desktop.sni(command, *args)
        except dbus.exceptions.DBusException:
            return None

    def watcher(self):
        return self.sni("watcher") or {}

    def items(self):
        return self.watcher().get("RegisteredStatusNotifierItems", [])

    def item(self, kelvo):
        """The item the tray lists for this Kelvo ("service/path", as the state
        line names it), None when it lists none. Trays list an item as its
        service, "service/path" or "service@path", by its well-known or its
        unique name."""
        address = kelvo.state()["trayItem"]
        if not address:
            return None
        service = address.split("/", 1)[0]
        owner = self.owner(service)
        for listed in self.items():
            name = listed.split("@", 1)[0].split("/", 1)[0]
            if name == service or (owner and self.owner(name) == owner):
                return address
        return None

    def owner(self, name):
        """The unique name that owns a bus name, None when none does."""
        if name.startswith(":"):
            return name
        try:
            return str(self.desktop.session_connection().get_name_owner(name))
        except dbus.exceptions.DBusException:
            return None

    # What a user sees.

    def screenshot(self, path):
        self.desktop.run(["import", "-window", "root", path])
        return path

    def screen_size(self):
        return tuple(int(side) for side in self.desktop.screen.split("x"))

    def strip(self):
        """The rows of the screen (top, bottom) the panel takes."""
        raise NotImplementedError

    def tray_columns(self):
        """The columns (left, right) of the panel where its tray is: the right half
        here, away from task buttons, which show the window's own icon."""
        width = self.screen_size()[0]
        return width // 2, width

    def tray_area(self, kelvo):
        """Where to look for Kelvo's icon: (left, top, right, bottom). An XEmbed
        tray has Qt tell where it put the icon; a D-Bus tray places the item
        itself, somewhere in its part of the panel."""
        if self.protocol == "xembed":
            x, y, w, h = kelvo.state()["tray"]
            if w > 0:
                return x, y, x + w, y + h
        top, bottom = self.strip()
        left, right = self.tray_columns()
        return left, top, right, bottom

    def find_gauge(self, kelvo, shot, level):
        """Where the gauge of a level is drawn where Kelvo's icon is: (x, y, factor) on
        the screen, every pixel in its exact colour and enlarged by a whole factor;
        None where it is not (or only blurred)."""
        left, top, right, bottom = self.tray_area(kelvo)
        rows = self.desktop.pixels(shot, left, top, right - left, bottom - top)
        found = gauge_pictures.find(rows, level)
        return None if found is None else (left + found[0], top + found[1], found[2])

    def gauge_shown(self, kelvo, shot):
        """Whether any level's gauge is drawn where Kelvo's icon is."""
        left, top, right, bottom = self.tray_area(kelvo)
        rows = self.desktop.pixels(shot, left, top, right - left, bottom - top)
        return gauge_pictures.shown_level(rows) is not None

    def choose(self, kelvo, x, y, label):
        """Chooses a command of the icon at x, y from its menu: a real menu opened
        with the right button where the tests can see it open (on X, by its
        keyboard grab) and chosen with the keyboard; over D-Bus where the tray's
        menu lives elsewhere."""
        if self.menu_by_keys:
            self.desktop.choose_in_menu(lambda: self.click(x, y, button=3), MENU_KEYS[label])
            return
        item = self.item(kelvo)
        entries = self.sni("layout", item)["children"]
        self.sni("click", item, next(e["id"] for e in entries
                                     if e["properties"].get("label") == label))

    def show_tip(self, x, y):
        """Rests the pointer on the icon until its tip shows: on X, a new window."""
        before = self.desktop.viewable_windows()
        self.move(x, y)
        wait_for(lambda: self.desktop.viewable_windows() - before, "the tip's window")

    def open_menu(self, x, y):
        """Opens the icon's menu as its users do (the right button), until it is open."""
        self.desktop.choose_in_menu(lambda: self.click(x, y, button=3))

    def close_menu(self):
        self.desktop.xdotool("key", "Escape")

    def menu_open(self):
        """Whether a menu is open: on X, whether one has grabbed the keyboard since
        the last watch_for_keyboard_grab()."""
        return self.desktop.x.keyboard_grabbed()

    def above(self, upper, lower):
        """Whether a window (a Window) is stacked above another."""
        stacking = self.desktop.x.active_and_stacking()[1]
        return upper.id in stacking and lower.id in stacking and \
            stacking.index(upper.id) > stacking.index(lower.id)

    def notifications(self):
        """The desktop notifications not yet closed, as the bus carried them
        (watch_notifications() first): dictionaries of id, app, summary, body."""
        if self.notification_log is None:
            return []
        with open(self.notification_log, errors="replace") as f:
            return notifications_in(f.read())

    notification_log = None

    def watch_notifications(self):
        """From now on, notes every notification sent, and every one closed, on the
        desktop's session bus."""
        if self.notification_log:
            return
        path = os.path.join(self.desktop.root, "notifications.log")
        with open(path, "wb") as out:
            self.desktop.start(["dbus-monitor", "--session", "--monitor",
                                "type='method_call',interface='org.freedesktop.Notifications'",
                                "type='method_return'",
                                "type='signal',interface='org.freedesktop.Notifications'"],
                               stdout=out)
        self.notification_log = path
        # dbus-monitor's first line comes once it watches.
        wait_for(lambda: os.path.getsize(path) > 0, "the bus monitor")

    def pending_launches(self):
        """Launches the desktop still waits for (the busy pointer of a startup
        notification): none that the tests can see on an X11 desktop."""
        return []

    def window(self, pid, title):
        """The program's mapped window with the title (not one of its dialogs), as
        the X server has it."""
        x = self.desktop.x
        for window in x.find(pid=pid, name=title, viewable=True):
            if "_NET_WM_WINDOW_TYPE_DIALOG" in x.atoms_of(window, "_NET_WM_WINDOW_TYPE"):
                continue
            geometry = x.geometry(window)
            if geometry is None:
                return None
            urgent = "_NET_WM_STATE_DEMANDS_ATTENTION" in x.atoms_of(window, "_NET_WM_STATE")
            return Window(*geometry, focused=x.input_focus() == window, urgent=urgent, id=window)
        return None

    # What a user does: the pointer (buttons 1 left, 2 middle, 3 right).

    def click(self, x, y, count=1, button=1):
        """Real clicks of the pointer at a place on the screen, count in a row, as
        a new click: not so soon after the last one at the same place that the
        program takes the two for a double-click."""
        if self.last_click and self.last_click[:2] == (x, y):
            time.sleep(max(0.0, self.last_click[2] + DOUBLE_CLICK - time.monotonic()))
        self.clicks(x, y, count, button)
        self.last_click = (x, y, time.monotonic())

    def move(self, x, y):
        self.desktop.xdotool("mousemove", x, y)

    def clicks(self, x, y, count, button):
        self.desktop.xdotool("mousemove", x, y, "click", "--repeat", count, "--delay", 80,
                             button)

    def press(self, button=1):
        self.desktop.xdotool("mousedown", button)

    def release(self, button=1):
        self.desktop.xdotool("mouseup", button)


# The keys that choose each command in the icon's menu once it is open: its
# entries are "Pegel-Blick", "Alarm-Liste", a separator and "Ende".
MENU_KEYS = {"Pegel-Blick": ["Down", "Return"], "Alarm-Liste": ["Down", "Down", "Return"],
             "Ende": ["Up", "Return"]}


def notifications_in(log):
    """The notifications a dbus-monitor log shows sent and not yet closed: the
    Notify calls, their ids from the answers, and the NotificationClosed signals."""
    calls, shown = {}, {}
    blocks = log.split("\n")
    index = 0
    while index < len(blocks):
        line = blocks[index]
        index += 1
        args = []
        while index < len(blocks) and blocks[index].startswith("   "):
            args.append(blocks[index].strip())
            index += 1
        words = dict(w.split("=", 1) for w in line.replace(";", " ").split() if "=" in w)
        strings = [a[len("string \""):-1] for a in args if a.startswith("string \"")]
        numbers = [int(a.split()[1]) for a in args if a.startswith("uint32 ")]
        if line.startswith("method call") and words.get("member") == "Notify" and \
                len(strings) >= 4:
            calls[(words.get("sender"), words.get("serial"))] = {
                "app": strings[0], "summary": strings[2], "body": strings[3]}
        elif line.startswith("method return") and numbers:
            call = calls.pop((words.get("destination"), words.get("reply_serial")), None)
            if call:
                shown[numbers[0]] = dict(call, id=numbers[0])
        elif line.startswith("signal") and words.get("member") == "NotificationClosed" and \
                numbers:
            shown.pop(numbers[0], None)
    return list(shown.values())


class IceWM(Host):
    """icewm: window manager, taskbar and XEmbed tray in one; the desktop's host
    unless it is given another."""

    name = "icewm"
    protocol = "xembed"
    window_manager = None
    packages = ("icewm",)
    needs_session_bus = False
    environment = {}

    def command(self):
        return ["icewm"]

    def strip(self):
        height = self.screen_size()[1]
        return height - 30, height


class Desktop:
    """A display of its own (1024 x 768; for Xvfb at most 64 clients unless
    server_args says otherwise) with a private HOME and XDG directories, its own
    session bus when session_bus is set, and host, a host class (icewm unless
    given), whose window manager and panel are opened with it when tray is set."""

    def __init__(self, tray=True, screen="1024x768", host=None, session_bus=False,
                 server_args=("-maxclients", "64")):
        host = host or IceWM
        self.tray = tray
        self.screen = screen
        self.session_bus = session_bus
        self.server_args = list(server_args)
        self.processes = []
        self.display = None
        self.x = None
        self.bus = None
        self.user = None
        if host.unprivileged and os.geteuid() == 0:
            self.user = session_user()
            if self.user is None:
                raise AssertionError("no unprivileged user %s could be made" % SESSION_USER)
        self.root = tempfile.mkdtemp(prefix="kelvo-desktop-")
        if self.user:
            os.chmod(self.root, 0o755)
        self.home = self.make_directory(os.path.join(self.root, "home"))
        runtime = self.make_directory(os.path.join(self.root, "run"))
        self.env = self.environment()
        self.env.update(HOME=self.home, XDG_RUNTIME_DIR=runtime,
                        XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                        XDG_STATE_HOME=os.path.join(self.home, ".local", "state"),
                        XDG_CACHE_HOME=os.path.join(self.home, ".cache"))
        self.host = host(self)

    def environment(self):
        """The environment the desktop's programs start from."""
        if not self.user:
            env = dict(os.environ)
            for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS",
                         "SESSION_MANAGER"):
                env.pop(name, None)
            return env
        # A login's: nothing of the tests' own user.
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8"}
        options = os.environ.get("LSAN_OPTIONS")
        if options:
            # The suppressions file where the user reads it: the source tree may
            # lie under root's home.
            env["LSAN_OPTIONS"] = ":".join(
                "suppressions=" + self.copy(part.split("=", 1)[1])
                if part.startswith("suppressions=") else part for part in options.split(":"))
        return env

    def __enter__(self):
        try:
            self.host.open_display()
            if self.session_bus:
                self.start_session_bus()
            if self.tray:
                self.start_window_manager()
        except BaseException:
            # Nothing left behind when the desktop never came up.
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        if self.bus:
            self.bus.close()
            self.bus = None
        if self.x:
            self.x.close()
        self.host.close()
        for process in reversed(list(self.processes)):
            self.stop(process)
            for pipe in (process.stdin, process.stdout, process.stderr):
                if pipe:
                    pipe.close()
        # KELVO_KEEP_DESKTOP=1 keeps the logs of the desktop's programs for a look.
        if not os.environ.get("KELVO_KEEP_DESKTOP"):
            shutil.rmtree(self.root, ignore_errors=True)

    # Files of the desktop's user.

    def own(self, path):
        if self.user:
            os.chown(path, self.user.pw_uid, self.user.pw_gid)
        return path

    def make_directory(self, path):
        """A directory of the desktop's user, and those above it up to the root."""
        if not os.path.isdir(path):
            self.make_directory(os.path.dirname(path))
            os.mkdir(path, 0o700)
            self.own(path)
        return path

    def another_session(self, name):
        """Variables that put a copy into a desktop session of its own on this
        desktop's screen, as one copy a session would hand a start over to the copy
        that runs. On X it shares the runtime directory (a Wayland display of its
        own names the session, and Qt is told to stay on X); on Wayland it has a
        runtime directory of its own and finds the compositor by its full path."""
        if "WAYLAND_DISPLAY" not in self.env:
            return {"WAYLAND_DISPLAY": "kelvo-test-" + name, "QT_QPA_PLATFORM": "xcb"}
        runtime = self.own(tempfile.mkdtemp(prefix="runtime-" + name + "-", dir=self.root))
        return {"XDG_RUNTIME_DIR": runtime,
                "WAYLAND_DISPLAY": os.path.join(self.env["XDG_RUNTIME_DIR"],
                                                self.env["WAYLAND_DISPLAY"])}

    def new_directory(self, prefix):
        """A new directory of the desktop's user, of its own."""
        return self.own(tempfile.mkdtemp(prefix=prefix))

    def copy(self, path):
        """A program or file copied where the desktop's user reads it."""
        target = os.path.join(self.root, os.path.basename(path))
        shutil.copy(path, target)
        os.chmod(target, 0o755)
        return target

    # Processes.

    def popen(self, command, as_root=False, **kwargs):
        """A process in the desktop's environment, as its user (as the tests' own
        user with as_root)."""
        kwargs.setdefault("env", self.env)
        return subprocess.Popen(command, **dict(kwargs, **({} if as_root else
                                                           self.credentials())))

    def start(self, command, log=None, **kwargs):
        """Starts a process that the desktop stops at its end, in a process group
        of its own so that whatever it starts (a bus's services, a panel's
        plugins) ends with it; its output goes to HOME/log.log if log is given."""
        if log:
            with open(os.path.join(self.home, log + ".log"), "ab") as out:
                return self.start(command, stdout=out, stderr=out, **kwargs)
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        process = self.popen(command, stdin=kwargs.pop("stdin", subprocess.DEVNULL),
                             start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def stop(self, process, kill=False):
        """Ends a process the desktop started and its group, at once with kill."""
        for sig in ((signal.SIGKILL,) if kill else (signal.SIGTERM, signal.SIGKILL)):
            try:
                os.killpg(process.pid, sig)
            except ProcessLookupError:
                break
            try:
                process.wait(10)
                # Helpers of the group may outlive its leader for a moment.
                wait_for(lambda: not _group_alive(process.pid), "the process group to end", 5)
                break
            except (subprocess.TimeoutExpired, AssertionError):
                continue
        process.wait()
        if process in self.processes:
            self.processes.remove(process)

    def start_telling(self, command, **kwargs):
        """Starts command(fd), a server that writes a line to fd once it is ready;
        returns the process and the line."""
        read_end, write_end = os.pipe()
        words = command(write_end)
        try:
            process = self.start(words, pass_fds=(write_end,), **kwargs)
        finally:
            os.close(write_end)
        with os.fdopen(read_end) as told:
            line = told.readline().strip()
        if not line:
            raise AssertionError(words[0] + " did not start")
        return process, line

    def run(self, command, **kwargs):
        """Runs a command to its end, as the desktop's user; its output captured."""
        kwargs.setdefault("timeout", WAIT)
        return subprocess.run(command, env=kwargs.pop("env", self.env), capture_output=True,
                              **dict(kwargs, **self.credentials()))

    @contextlib.contextmanager
    def as_user(self):
        """Within it, connections are made as the desktop's user: its servers
        (its session bus, Xwayland) take no one else, and know a client by the
        user it connected as."""
        if not self.user:
            yield
            return
        os.setegid(self.user.pw_gid)
        os.seteuid(self.user.pw_uid)
        try:
            yield
        finally:
            os.seteuid(0)
            os.setegid(0)

    def credentials(self):
        """How subprocess runs a program as the desktop's user."""
        if not self.user:
            return {}
        return {"user": self.user.pw_uid, "group": self.user.pw_gid,
                "extra_groups": os.getgrouplist(self.user.pw_name, self.user.pw_gid)}

    # The display, the bus and the host.

    def start_x_server(self):
        # Xvfb picks a free display itself and tells its number once it takes
        # clients: no races with other tests starting servers at the same time.
        self.xvfb, number = self.start_telling(lambda fd: [
            "Xvfb", "-displayfd", str(fd), "-screen", "0", self.screen + "x24", "-nolisten",
            "tcp"] + self.server_args)
        self.display = ":" + number
        self.env["DISPLAY"] = self.display
        self.x = XConnection(self.display)

    def start_session_bus(self):
        """The desktop's own session bus, once; after the display, so that the
        services it starts find it."""
        if "DBUS_SESSION_BUS_ADDRESS" in self.env:
            return
        address = "unix:path=" + os.path.join(self.env["XDG_RUNTIME_DIR"], "bus")
        self.bus_daemon = self.start_telling(lambda fd: [
            "dbus-daemon", "--session", "--nofork", "--address=" + address,
            "--print-address=%d" % fd])[0]
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def sni(self, command, *args, timeout=WAIT):
        """The answer to one of sni.COMMANDS on the desktop's bus, asked as the
        desktop's user; DBusException when there is none. The commands that wait
        for many answers at once (flood, token-click) run as sni.py of their own,
        for up to timeout seconds."""
        if command in sni.COMMANDS:
            return sni.ask(self.session_connection(), command, *args)
        out = self.run(sni.SCRIPT + [command] + [str(a) for a in args], timeout=timeout)
        if out.returncode != 0:
            raise AssertionError("sni.py %s: %s" % (" ".join(map(str, (command,) + args)),
                                                    out.stderr.decode(errors="replace")))
        return json.loads(out.stdout)

    def session_connection(self):
        """The harness's own connection to the desktop's bus, as the desktop's user."""
        if self.bus is None:
            with self.as_user():
                self.bus = sni.connect(self.env["DBUS_SESSION_BUS_ADDRESS"])
        return self.bus

    def start_window_manager(self):
        """Starts the host: the window manager and its tray."""
        self.host.open()

    def stop_window_manager(self, kill=False):
        """Stops the host, with SIGKILL when kill is set (a crash, not an exit)."""
        self.host.close(kill)

    def tray_owner(self):
        """The window that holds the XEmbed tray of the screen, or 0."""
        return self.x.selection_owner("_NET_SYSTEM_TRAY_S0")

    # Input and output on X.

    def choose_in_menu(self, open_menu, keys=()):
        """Opens a menu by open_menu() (a click) and, once the menu has the keyboard
        to itself (it grabs it when it opens), types keys."""
        self.x.watch_for_keyboard_grab()
        open_menu()
        # A slow build (sanitizers, a loaded machine) may take a while to open it.
        wait_for(self.x.keyboard_grabbed, "the menu")
        if keys:
            self.xdotool("key", "--delay", 50, *keys)

    def xdotool(self, *args):
        self.run(["xdotool"] + [str(a) for a in args])

    def viewable_windows(self):
        """The viewable windows, as xdotool prints their ids."""
        return {str(window).encode() for window in self.x.viewable()}

    def screenshot(self, path):
        return self.host.screenshot(path)

    def pixels(self, path, x, y, width, height):
        """Rows of (r, g, b) of a region of a screenshot."""
        out = subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (width, height, x, y),
                              "+repage", "-depth", "8", "rgb:-"], capture_output=True,
                             check=True).stdout
        return [[tuple(out[(row * width + col) * 3:(row * width + col) * 3 + 3])
                 for col in range(width)] for row in range(height)]


class Kelvo:
    """One copy of the test build in a directory of its own (its Alarm.dat lives
    there), run as the desktop's user; env: variables of its own (Qt's platform).
    With product, a copy of the program as users get it, which has neither the
    scripted readings nor the state line: its tests look at its tip, its output
    and its end."""

    def __init__(self, desktop, readings=(100, 100, 100), alarm_dat=None, directory=None,
                 env=None, product=False):
        self.desktop = desktop
        self.dir = directory or desktop.new_directory("kelvo-")
        self.binary = os.path.join(self.dir, "kelvo" if product else "kelvo-scripted")
        if not os.path.exists(self.binary):
            shutil.copy(PRODUCT if product else KELVO, self.binary)
        self.readings_file = os.path.join(self.dir, "readings")
        self.state_file = os.path.join(self.dir, "state.json")
        self.alarm_dat = os.path.join(self.dir, "Alarm.dat")
        self.log = os.path.join(self.dir, "stderr.log")
        self.env = dict(env or {})
        self.product = product
        if not product:
            self.set_readings(*readings)
        if alarm_dat is not None:
            with open(self.alarm_dat, "wb") as f:
                f.write(alarm_dat)
        self.process = None

    def start(self, prefix=(), stderr=None):
        """Starts the test build as launch() does and waits for its first state line."""
        self.launch(prefix=prefix, stderr=stderr)
        wait_for(lambda: self.state(), "the first state line")
        return self

    def launch(self, arguments=(), prefix=(), stderr=None):
        """Starts the program with arguments, behind a wrapper command such as
        prlimit if given, and returns at once; stdout and stderr go to stderr.log
        (output()), or to the descriptor stderr if given."""
        self.stderr = open(self.log, "wb")
        output = self.stderr if stderr is None else stderr
        self.process = self.desktop.popen(list(prefix) + [self.binary] + list(arguments),
                                          env=self.environment(), cwd="/", stdout=output,
                                          stderr=output)
        return self

    def environment(self):
        """The variables the program starts with."""
        if self.product:
            return dict(self.desktop.env, **self.env)
        return dict(self.desktop.env, KELVO_READINGS=self.readings_file,
                    KELVO_STATE=self.state_file, **self.env)

    def output(self):
        """What the program has written to stdout and stderr so far."""
        with open(self.log, errors="replace") as f:
            return f.read()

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
        """Whole numbers, or "live" for this machine's own system or user figure."""
        with open(self.readings_file + ".new", "w") as f:
            f.write("%s %s %s\n" % (sys, usr, gdi))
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

    @property
    def scale(self):
        """Screen pixels to one of the program's own (QT_SCALE_FACTOR)."""
        return float(self.desktop.env.get("QT_SCALE_FACTOR", "1"))

    def on_screen(self, rect):
        """A place from the state line in screen pixels."""
        return [round(v * self.scale) for v in rect]

    # The window, as the host shows it.

    def window(self):
        """The window while it is mapped (a Window), else None."""
        return self.desktop.host.window(self.process.pid, TITLE)

    def placed(self, state, window):
        """The screen place of the state line's places: 0, 0 where they are on the
        screen, the window's corner where the program knows them only within its
        window (Wayland); None until the client area lies in the window the host
        shows, as it does once the program has learnt where the window went."""
        origin = (window.x, window.y) if state["clientOrigin"] == "window" else (0, 0)
        x, y = self.on_screen(state["client"])
        return origin if window.contains(origin[0] + x, origin[1] + y) else None

    def client_on_screen(self):
        """Where the client area's top-left corner is on the screen."""
        def found():
            state, window = self.state(), self.window()
            origin = window and self.placed(state, window)
            if origin is None:
                return None
            x, y = self.on_screen(state["client"])
            return origin[0] + x, origin[1] + y
        return wait_for(found, "the client area inside the window the host shows")

    def control(self, name):
        """Where a shown control of the window is, in screen pixels: x, y, width, height."""
        def found():
            state, window = self.state(), self.window()
            if not state or name not in state["shown"] or not window:
                return None
            origin = self.placed(state, window)
            if origin is None:
                return None
            x, y, w, h = self.on_screen(state["controls"][name])
            return [origin[0] + x, origin[1] + y, w, h]
        return wait_for(found, "%s shown in the mapped window" % name)

    def click_control(self, name, button=1):
        """Clicks the middle of a control of the window, named as in the state line."""
        x, y, w, h = self.control(name)
        self.desktop.host.click(x + w // 2, y + h // 2, button=button)

    def wait_active(self, mode=None):
        """Waits until the window is shown (in mode, if given), mapped and has the
        keyboard focus, so that keys and clicks reach it; returns the state."""
        state = self.wait_state(lambda s: s["visible"] and mode in (None, s["mode"]),
                                "the window shown" + (" as " + mode if mode else ""))
        wait_for(lambda: getattr(self.window(), "focused", False),
                 "the window mapped with the focus")
        return state

    # The icon in an XEmbed tray, the window and its reports on X.

    def tray(self):
        # Until the tray has embedded the icon, it stands at 0, 0.
        return self.wait_state(lambda s: s["tray"][2] > 0 and s["tray"][:2] != [0, 0],
                               "the icon in the tray")["tray"]

    def tray_centre(self):
        x, y, w, h = self.on_screen(self.tray())
        return x + w // 2, y + h // 2

    def click_tray(self, button, count=1):
        """Clicks the icon count times."""
        self.desktop.host.click(*self.tray_centre(), count, button)

    def double_click_tray(self):
        self.click_tray(1, count=2)

    def tray_menu(self, *keys):
        """Opens the tray menu with the right button and chooses with the keyboard
        once the menu has the keyboard to itself (it grabs it when it opens)."""
        self.desktop.choose_in_menu(lambda: self.click_tray(3), keys)

    def wait_hidden(self, what="the window hidden"):
        """Waits until the window is hidden and the program has seen the focus go
        (a moment after its window lost the focus Qt makes it inactive, and closes
        a menu opened from the tray before that); returns the state."""
        def inactive_unless_focused(state):
            focus = self.desktop.x.input_focus()
            return state["active"] == (self.desktop.x.property(focus, "_NET_WM_PID") ==
                                       [self.process.pid])
        self.wait_state(lambda s: not s["visible"], what)
        return self.wait_state(inactive_unless_focused, "the program to see the focus gone")

    def x_windows(self, viewable=False):
        """The program's X windows with its title: (window, whether a report box)."""
        x = self.desktop.x
        return [(window, "_NET_WM_WINDOW_TYPE_DIALOG" in x.atoms_of(window, "_NET_WM_WINDOW_TYPE"))
                for window in x.find(pid=self.process.pid, name=TITLE, viewable=viewable)]

    def window_id(self):
        """The X window of the window, mapped or not, as xdotool takes it; None
        before the program has made it."""
        return next((str(window) for window, box in self.x_windows() if not box), None)

    def map_state(self):
        """The X window's map state as xwininfo names it; None before there is one."""
        window = self.window_id()
        return None if window is None else self.desktop.x.map_state(int(window))

    def report_boxes(self):
        """The error report boxes the program has on the screen."""
        return [str(window) for window, box in self.x_windows(viewable=True) if box]

    def close_report(self):
        """Waits for the error report and closes it with Enter."""
        box = wait_for(self.report_boxes, "the error report")[0]
        self.desktop.xdotool("windowactivate", "--sync", box, "key", "Return")
        wait_for(lambda: not self.report_boxes(), "the error report closed")


class DesktopTest(unittest.TestCase):
    """A test with its own desktop and a started Kelvo in self.kelvo. The desktop
    runs host, a host class, started with it when tray is set."""

    readings = (100, 100, 100)
    alarm_dat = None
    tray = True
    host = IceWM
    session_bus = False

    def setUp(self):
        if not KELVO:
            self.skipTest("KELVO_SCRIPTED is not set")
        self.desktop = Desktop(tray=self.tray, host=self.host,
                               session_bus=self.session_bus).__enter__()
        self.addCleanup(self.desktop.__exit__, None, None, None)
        self.kelvo = Kelvo(self.desktop, self.readings, self.alarm_dat)
        self.addCleanup(self.kelvo.cleanup)
        self.kelvo.start()


class SharedDesktopTest(unittest.TestCase):
    """Tests that share one desktop, with host (a host class, and from setUpClass
    on the host that runs), and start their own copies of Kelvo in it. A host
    whose programs are not installed skips the tests, but not in CI, which must
    have them."""

    host = IceWM
    session_bus = False
    screen = "1024x768"

    @classmethod
    def setUpClass(cls):
        if not KELVO:
            raise unittest.SkipTest("KELVO_SCRIPTED is not set")
        missing = cls.host.missing()
        if missing and not os.environ.get("CI"):
            raise unittest.SkipTest("not installed here: " + ", ".join(missing))
        cls.desktop = Desktop(host=cls.host, session_bus=cls.session_bus,
                              screen=cls.screen).__enter__()
        cls.host = cls.desktop.host

    @classmethod
    def tearDownClass(cls):
        cls.desktop.__exit__(None, None, None)

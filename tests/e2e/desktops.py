"""Whole desktops as hosts of the whole-program tests' desktop (kelvo_desktop.py
says what a host is): GNOME Shell (43 or 48) with the AppIndicator extension on
Wayland, KDE Plasma (5.27 or 6) on Wayland and on X11, MATE's panel and trayer. Each
runs on a Desktop of its own, with its own session bus, HOME and settings:

    desktop = Desktop(host=GnomeShell, session_bus=True).__enter__()

GNOME and KWin refuse root, so those desktops run as the tests' unprivileged
user. What the tests ask that a screenshot does not show, they ask the desktop
itself: GNOME through its Eval (allowed by a small extension that puts the shell
in unsafe mode), KWin through a script it runs and the lines it prints."""

import json
import os
import pwd
import shutil
import signal
import subprocess
import unittest

import dbus

from kelvo_desktop import MENU_KEYS, STARTUP, WAIT, Host, Window, session_user, wait_for

KWIN_POINTER = os.environ.get("KELVO_KWIN_POINTER", "")
# The tray area of each desktop's panel is in its right half.
BUTTONS = {1: "left", 2: "middle", 3: "right"}
# Linux key codes of the keys that choose from a menu.
KEY_CODES = {"Up": 103, "Down": 108, "Return": 28, "Escape": 1, "Shift": 42}


def processes_of_group(pgid):
    """The processes of a process group: (pid, command name)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                text = f.read()
            name, fields = text[text.index("(") + 1:text.rindex(")")], text.rsplit(")", 1)[1]
            if int(fields.split()[2]) == pgid:
                found.append((int(entry), name))
        except (OSError, ValueError):
            continue
    return found


# --- GNOME ---------------------------------------------------------------------

APPINDICATOR = "ubuntu-appindicators@ubuntu.com"
UNSAFE = "unsafe-mode@kelvo.test"
UNSAFE_METADATA = {"uuid": UNSAFE, "name": "Unsafe mode for tests",
                   "description": "Lets the tests ask the shell through Eval"}
# Shells before 45 load an extension as a script of functions, later ones as an
# ES module whose default export is the extension's class.
UNSAFE_SCRIPT = """function init() {}
function enable() { global.context.unsafe_mode = true; }
function disable() { global.context.unsafe_mode = false; }
"""
UNSAFE_MODULE = """import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';
export default class UnsafeMode extends Extension {
    enable() { global.context.unsafe_mode = true; }
    disable() { global.context.unsafe_mode = false; }
}
"""


def gnome_shell_version():
    """The major version of the installed GNOME Shell, 0 where it does not say."""
    try:
        words = subprocess.run(["gnome-shell", "--version"], capture_output=True, text=True,
                               timeout=60).stdout.split()
        return int(words[-1].split(".")[0])
    except (OSError, subprocess.TimeoutExpired, IndexError, ValueError):
        return 0

# The icons the AppIndicator extension shows in the top bar.
INDICATORS = """Object.entries(Main.panel.statusArea)
  .filter(([key, v]) => key.startsWith('appindicator-') && v)
  .map(([key, v]) => { const [x, y] = v.get_transformed_position();
    return {key: key, visible: v.visible && v.mapped, x: x, y: y, w: v.width, h: v.height,
            ready: !!(v._indicator && v._indicator.isReady),
            busName: v._indicator ? v._indicator.busName : null,
            menuOpen: !!(v.menu && v.menu.isOpen),
            entries: v.menu ? v.menu._getMenuItems().map(i => {
              const [ix, iy] = i.get_transformed_position();
              return {label: i.label ? i.label.text : null, x: ix, y: iy, w: i.width,
                      h: i.height}; }) : []}; })"""

WINDOWS = """(() => { const Meta = imports.gi.Meta;
  return global.get_window_actors().map(a => a.meta_window)
    .filter(w => [-1, w.get_pid()].includes(%d) && (w.get_title() || '').includes(%s)
                 && w.get_window_type() === Meta.WindowType.NORMAL && w.showing_on_its_workspace()
                 && w.get_frame_rect().width > 0)
    .map(w => { const r = w.get_frame_rect();
      return {x: r.x, y: r.y, width: r.width, height: r.height, focused: w.has_focus(),
              urgent: w.urgent || w.demands_attention,
              shell: w.get_client_type() === Meta.WindowClientType.WAYLAND
                ? 'xdg_shell' : 'xwayland'}; }); })()"""

# Clicks through a virtual pointer made inside the shell (mutter offers programs
# none): the steps are spaced by the shell's own clock, and the last one tells
# that all have been sent.
POINTER = """(() => { const C = imports.gi.Clutter, G = imports.gi.GLib;
  if (!global._kelvoPointer)
    global._kelvoPointer = (C.get_default_backend ? C.get_default_backend()
                                                    : global.stage.context.get_backend())
      .get_default_seat()
      .create_virtual_device(C.InputDeviceType.POINTER_DEVICE);
  const d = global._kelvoPointer, steps = %s;
  let at = 0;
  steps.forEach(([delay, kind, a, b], n) => {
    at += delay;
    G.timeout_add(G.PRIORITY_DEFAULT, at, () => {
      if (kind === 'move') d.notify_absolute_motion(C.CURRENT_TIME, a, b);
      else d.notify_button(C.CURRENT_TIME, a,
                           kind === 'press' ? C.ButtonState.PRESSED : C.ButtonState.RELEASED);
      if (n === steps.length - 1) global._kelvoPointerDone = %d;
      return G.SOURCE_REMOVE; });
  });
  return at; })()"""

SEQUENCES = ("imports.gi.Shell.WindowTracker.get_default().get_startup_sequences()"
             ".map(s => s.get_id())")

# The body is bannerBodyText up to GNOME 45.
NOTIFICATIONS = """Main.messageTray.getSources().flatMap(s =>
  s.notifications.map(n => ({source: s.title, summary: n.title,
                             body: n.body !== undefined ? n.body : n.bannerBodyText})))"""


class GnomeShell(Host):
    """GNOME Shell 43 or 48 on Wayland (headless, one virtual monitor) with the
    AppIndicator extension 46, which is its tray: watcher and host of the D-Bus
    items. The panel's start and stop are the extension's. A click on an icon
    opens its menu, a double-click sends Activate; it shows no tips."""

    name = "gnome-shell"
    protocol = "dbus"
    session = "wayland"
    window_manager = None
    packages = ("gnome-shell", "gjs", "unshare", "setpriv", "dbus-daemon")
    unprivileged = True
    toggle_clicks = 2
    click_opens_menu = True
    shows_tip = False
    keeps_above = False
    menu_by_keys = False
    environment = {"XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "GNOME",
                   "NO_AT_BRIDGE": "1", "GTK_A11Y": "none", "GSETTINGS_BACKEND": "keyfile"}

    @classmethod
    def missing(cls):
        lacking = super().missing()
        if os.geteuid() != 0:
            lacking.append("root (to hide systemd from the shell)")
        elif session_user() is None:
            lacking.append("an unprivileged user for the session")
        if not os.path.isdir("/usr/share/gnome-shell/extensions/" + APPINDICATOR):
            lacking.append("gnome-shell-extension-appindicator")
        return lacking

    def __init__(self, desktop):
        super().__init__(desktop)
        self.shell = None
        self.clicks_sent = 0

    def write(self, relative, text):
        path = os.path.join(self.home, relative)
        self.desktop.make_directory(os.path.dirname(path))
        with open(path, "w") as f:
            f.write(text)
        self.desktop.own(path)

    def open_display(self):
        """The shell, which is display server, window manager and panel in one,
        with its session bus and a stand-in system bus."""
        desktop = self.desktop
        version = gnome_shell_version()
        # Settings from a key file (no dconf); the extension's icons fully opaque
        # (by default it draws them at 240 of 255), so that a screenshot shows
        # the gauge's own colours; no animations, so that a menu is where it is
        # drawn once it is open.
        self.write(".config/glib-2.0/settings/keyfile",
                   "[org/gnome/shell]\nenabled-extensions=['%s', '%s']\n"
                   "disable-user-extensions=false\nwelcome-dialog-last-shown-version='%d'\n\n"
                   "[org/gnome/shell/extensions/appindicator]\nicon-opacity=255\n\n"
                   "[org/gnome/desktop/interface]\nenable-animations=false\n"
                   % (APPINDICATOR, UNSAFE, version))
        extension = ".local/share/gnome-shell/extensions/%s/" % UNSAFE
        self.write(extension + "metadata.json",
                   json.dumps(dict(UNSAFE_METADATA, **{"shell-version": [str(version)]})))
        self.write(extension + "extension.js", UNSAFE_SCRIPT if version < 45 else UNSAFE_MODULE)
        desktop.start_session_bus()
        # The shell asks the system bus for many things; a bus of its own
        # answers that they are not there.
        system = "unix:path=" + os.path.join(self.env["XDG_RUNTIME_DIR"], "system_bus")
        desktop.start_telling(lambda fd: [
            "dbus-daemon", "--session", "--nofork", "--address=" + system,
            "--print-address=%d" % fd])
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = system
        user = desktop.user or pwd.getpwuid(os.getuid())
        width, height = self.screen_size()
        # The shell's log tells what the AppIndicator extension did with each
        # item (its debug messages).
        # The shell finds /run/systemd and then wants logind; a mount namespace
        # of its own hides the folder from it alone. It starts Xwayland with
        # itself: it would start it on demand only as a systemd user unit, whose
        # manager answers its calls on the session bus.
        self.shell = desktop.start(
            ["unshare", "--mount", "sh", "-c", 'mount -t tmpfs tmpfs /run/systemd && exec "$@"',
             "sh", "setpriv", "--reuid", str(user.pw_uid), "--regid", str(user.pw_gid),
             "--init-groups", "gnome-shell", "--headless", "--wayland", "--virtual-monitor",
             "%dx%d" % (width, height)], log="gnome-shell", as_root=True,
            env=dict(self.env, G_MESSAGES_DEBUG="Ubuntu-AppIndicators"))
        wait_for(lambda: self.shell.poll() is not None or
                 self.eval("Main.layoutManager._startingUp") is False, "the shell", STARTUP)
        if self.shell.poll() is not None:
            raise AssertionError("gnome-shell ended: see its log in " + self.home)
        self.env["WAYLAND_DISPLAY"] = self.eval('imports.gi.GLib.getenv("WAYLAND_DISPLAY")')
        # Xwayland takes the clients that have the key the shell made for it.
        for name in ("DISPLAY", "XAUTHORITY"):
            self.env[name] = self.eval('imports.gi.GLib.getenv("%s")' % name)
        desktop.display = self.env["DISPLAY"]
        # It opens in the overview.
        self.eval("Main.overview.hide()")
        wait_for(lambda: self.eval("Main.overview.visible") is False, "the overview closed")

    def open(self):
        self.start()
        return self

    def close(self, kill=False):
        self.panel = None

    def eval(self, code):
        """What a piece of the shell's JavaScript gives, as JSON-ready values;
        None where it failed."""
        try:
            shell = self.desktop.session_connection().get_object(
                "org.gnome.Shell", "/org/gnome/Shell", introspect=False)
            ok, result = shell.Eval(code, dbus_interface="org.gnome.Shell", timeout=WAIT)
        except dbus.exceptions.DBusException:
            return None
        return json.loads(str(result)) if ok and result else None

    def extension(self, enabled):
        shell = self.desktop.session_connection().get_object(
            "org.gnome.Shell", "/org/gnome/Shell", introspect=False)
        method = "EnableExtension" if enabled else "DisableExtension"
        shell.get_dbus_method(method, "org.gnome.Shell.Extensions")(APPINDICATOR, timeout=WAIT)

    def start(self):
        """Turns the AppIndicator extension on, and waits for its tray."""
        self.extension(True)
        wait_for(self.tray_up, "the AppIndicator extension's tray", STARTUP)
        self.panel = self.shell

    def stop(self, panel_only=False):
        self.extension(False)
        self.panel = None
        wait_for(lambda: not self.tray_up(), "the AppIndicator extension gone", STARTUP)

    def indicators(self):
        return self.eval(INDICATORS) or []

    def indicator(self, kelvo):
        """The top bar's icon of Kelvo's item, once it is ready and shown."""
        item = self.item(kelvo)
        owner = item and self.owner(item.split("/", 1)[0])
        return next((i for i in self.indicators() if i["ready"] and i["visible"] and
                     i["busName"] == owner), None)

    def screenshot(self, path):
        """The screen as the shell draws it (its own screenshot call, which the
        unsafe mode lets the tests make)."""
        shot = os.path.join(self.env["XDG_RUNTIME_DIR"], "screenshot.png")
        shell = self.desktop.session_connection().get_object(
            "org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot", introspect=False)
        shell.Screenshot(False, False, shot, dbus_interface="org.gnome.Shell.Screenshot",
                         timeout=WAIT)
        shutil.copy(shot, path)
        return path

    def strip(self):
        return 0, int(self.eval("Main.panel.height"))

    def window(self, pid, title):
        found = self.eval(WINDOWS % (-1 if pid is None else pid, json.dumps(title)))
        return Window(**found[0]) if found else None

    def menu_open(self):
        return any(i["menuOpen"] for i in self.indicators())

    def open_menu(self, x, y):
        """A click opens the icon's menu."""
        self.click(x, y)
        wait_for(self.menu_open, "the menu")

    def close_menu(self):
        self.eval("Object.values(Main.panel.statusArea).forEach("
                  "v => v && v.menu && v.menu.isOpen && v.menu.close())")
        wait_for(lambda: not self.menu_open(), "the menu closed")

    def choose(self, kelvo, x, y, label):
        """A click opens the icon's menu; a click on the entry chooses it."""
        self.click(x, y)
        # The shell places an entry a moment after the menu opens (GNOME 48 gives
        # no place, null, until then).
        entry = wait_for(lambda: next((e for i in self.indicators() if i["menuOpen"]
                                       for e in i["entries"] if e["label"] == label and e["w"]
                                       and e["x"] is not None and e["y"] is not None),
                                      None), "the menu with " + label)
        self.click(int(entry["x"] + entry["w"] / 2), int(entry["y"] + entry["h"] / 2))

    def notifications(self):
        """The notifications in the shell's message tray."""
        return self.eval(NOTIFICATIONS) or []

    def pending_launches(self):
        """The shell's startup sequences: while one lasts, the pointer is busy and
        the shell draws the screen again and again."""
        return self.eval(SEQUENCES)

    # The pointer.

    def pointer(self, steps):
        self.clicks_sent += 1
        number = self.clicks_sent
        if self.eval(POINTER % (json.dumps(steps), number)) is None:
            raise AssertionError("the shell took no pointer steps")
        wait_for(lambda: self.eval("global._kelvoPointerDone") == number, "the pointer's steps")

    def move(self, x, y):
        self.pointer([[0, "move", x - 1, y], [20, "move", x, y]])

    def clicks(self, x, y, count, button):
        """Clicks at a place; the second of two comes 120 ms after the first, well
        inside the double-click time. The pointer then rests off the panel."""
        steps = [[0, "move", x - 1, y], [20, "move", x, y]]
        for n in range(count):
            steps += [[50 if n == 0 else 120, "press", button, 0], [40, "release", button, 0]]
        width, height = self.screen_size()
        steps.append([60, "move", width // 2, height - 1])
        self.pointer(steps)

    def press(self, button=1):
        self.pointer([[0, "press", button, 0]])

    def release(self, button=1):
        self.pointer([[0, "release", button, 0]])


# --- KDE Plasma ------------------------------------------------------------------

# Plasma 6 (Debian 13) where its kded is installed, Plasma 5.27 (Debian 12) otherwise.
PLASMA = 6 if shutil.which("kded6") else 5
KDED = "kded%d" % PLASMA
# What a script prints is logged under js (5.27) or kwin_scripting (6). KWin 6
# gives kwin-pointer its fake input only without its permission checks, desktop
# entry or not.
KWIN_ENVIRONMENT = {"QT_LOGGING_RULES": "js.debug=true;kwin_scripting.debug=true",
                    "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1"}
# The windows a KWin script sees (clientList() up to KWin 5.27).
KWIN_WINDOWS = "(workspace.windowList ? workspace.windowList() : workspace.clientList())"

class Plasma(Host):
    """KDE Plasma 5.27 or 6: plasmashell, whose system tray is the host of the D-Bus
    items, and kded, whose module is the watcher (started by plasmashell through
    D-Bus). One Activate a click, the menu on the right button, tips."""

    protocol = "dbus"
    unprivileged = True
    panel_height = 44
    environment = {"XDG_CURRENT_DESKTOP": "KDE", "XDG_SESSION_DESKTOP": "KDE",
                   "KDE_FULL_SESSION": "true", "KDE_SESSION_VERSION": str(PLASMA),
                   "NO_AT_BRIDGE": "1", "GTK_A11Y": "none"}

    @classmethod
    def missing(cls):
        lacking = super().missing()
        if os.geteuid() == 0 and session_user() is None:
            lacking.append("an unprivileged user for the session")
        return lacking

    def configure(self):
        for name, text in (("kscreenlockerrc", "[Daemon]\nAutolock=false\nLockOnResume=false\n"),
                           ("kwinrc", self.kwinrc)):
            path = os.path.join(self.config, name)
            with open(path, "w") as f:
                f.write(text)
            self.desktop.own(path)

    kwinrc = ""

    def command(self):
        return ["plasmashell", "--no-respawn"]

    def tray_up(self):
        """Whether the tray shows items: kded's watcher keeps saying that a host
        is there once one was, so the host's own name is looked for."""
        return super().tray_up() and any(
            str(name).startswith("org.kde.StatusNotifierHost-")
            for name in self.desktop.session_connection().list_names())

    def stop(self, panel_only=False):
        """Ends plasmashell and, unless panel_only, kded with its watcher, as
        before the session has its tray (the bus starts kded again when
        plasmashell asks for the watcher)."""
        super().stop()
        if panel_only:
            return
        bus = self.desktop.session_connection()
        owner = self.owner("org.kde." + KDED)
        if owner:
            # kded is the bus's child, started on demand: ended by its id.
            pid = int(bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus").
                      GetConnectionUnixProcessID(owner, dbus_interface="org.freedesktop.DBus"))
            os.kill(pid, signal.SIGTERM)
            wait_for(lambda: not self.owner("org.kde.StatusNotifierWatcher"),
                     "kded's watcher gone", STARTUP)

    def strip(self):
        height = self.screen_size()[1]
        return height - self.panel_height, height


class PlasmaX11(Plasma):
    """Plasma on X11: Xvfb, kwin_x11 (compositing off, as on a machine without
    3D) and plasmashell, with xembedsniproxy as a login starts it."""

    name = "plasma-x11"
    session = "x11"
    window_manager = ("kwin_x11", "--replace")
    packages = ("plasmashell", "kwin_x11", KDED, "xembedsniproxy", "dbus-daemon")
    menu_by_keys = True
    kwinrc = "[Compositing]\nEnabled=false\n"
    environment = dict(Plasma.environment, XDG_SESSION_TYPE="x11", QT_QPA_PLATFORM="xcb")

    def start(self):
        """plasmashell, then the proxy that shows XEmbed icons as items, as a
        login starts them."""
        super().start()
        if not any(p.poll() is None and p.args[-1] == "xembedsniproxy" for p in self.processes):
            self.spawn(["xembedsniproxy"])

    def stop(self, panel_only=False):
        super().stop(panel_only)
        if not panel_only:
            # The proxy owns the XEmbed tray: without it no tray at all.
            for process in [p for p in self.processes if p.args[-1] == "xembedsniproxy"]:
                self.desktop.stop(process)
                self.processes.remove(process)


class PlasmaWayland(Plasma):
    """Plasma on Wayland: kwin_wayland on a virtual output with Xwayland, and
    plasmashell. The pointer is KWin's fake input (kwin-pointer), which KWin
    grants to a program its desktop entry names."""

    name = "plasma-wayland"
    session = "wayland"
    window_manager = None
    packages = ("plasmashell", "kwin_wayland", KDED, "spectacle", "dbus-daemon")
    keeps_above = False
    environment = dict(Plasma.environment, XDG_SESSION_TYPE="wayland", QT_QPA_PLATFORM="wayland")

    @classmethod
    def missing(cls):
        lacking = super().missing()
        if not KWIN_POINTER:
            lacking.append("kwin-pointer (not built: plasma-wayland-protocols missing)")
        return lacking

    def __init__(self, desktop):
        super().__init__(desktop)
        self.pointer = None
        self.kwin = None
        self.scripts = 0

    def open_display(self):
        desktop = self.desktop
        # KWin has the bus start kactivitymanagerd as soon as it runs: the bus
        # must know the Wayland display already (the X one follows later), or
        # the daemon ends and plasmashell, which needs it, never loads.
        self.env["WAYLAND_DISPLAY"] = "wayland-kde"
        desktop.start_session_bus()
        pointer = desktop.copy(KWIN_POINTER)
        # KWin reads which programs may have its fake input when it starts.
        applications = desktop.make_directory(
            os.path.join(self.env["XDG_DATA_HOME"], "applications"))
        entry = os.path.join(applications, "kelvo-test-pointer.desktop")
        with open(entry, "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Test pointer\nExec=%s\n"
                    "NoDisplay=true\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n" % pointer)
        desktop.own(entry)
        self.configure()
        # kwin_wayland carries a file capability (cap_sys_nice) that an
        # unprivileged user cannot be given here; a copy has none.
        kwin = desktop.copy(shutil.which("kwin_wayland"))
        width, height = self.screen_size()
        self.kwin_log = os.path.join(self.home, "kwin_wayland.log")
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "wayland-kde")
        for _ in range(3):
            self.kwin = desktop.start(
                [kwin, "--virtual", "--xwayland", "--socket", "wayland-kde", "--width",
                 str(width), "--height", str(height), "--no-lockscreen", "--no-global-shortcuts"],
                log="kwin_wayland", env=dict(self.env, **KWIN_ENVIRONMENT))
            wait_for(lambda: self.kwin.poll() is not None or os.path.exists(socket),
                     "kwin_wayland", STARTUP)
            if self.kwin.poll() is not None:
                raise AssertionError("kwin_wayland ended: see its log in " + self.home)
            display = wait_for(self.xwayland_display, "Xwayland", STARTUP)
            if self.x_answers(display):
                break
            # Now and then Xwayland hangs at its start, waiting for KWin, and with it
            # every X client of the session (kded first, then plasmashell's tray):
            # KWin goes again.
            desktop.stop(self.kwin)
            for path in (socket, socket + ".lock"):
                if os.path.exists(path):
                    os.remove(path)
        else:
            raise AssertionError("Xwayland took no X client at three starts of KWin")
        desktop.display = self.env["DISPLAY"] = display
        # The bus starts the session's helpers (kded, kactivitymanagerd) on demand:
        # they need the displays.
        desktop.run(["dbus-update-activation-environment", "DISPLAY", "WAYLAND_DISPLAY",
                     "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP"])
        self.pointer = desktop.start([pointer], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.pointer_answer()

    def x_answers(self, display):
        """Whether the X server of that display takes a client."""
        try:
            return self.desktop.run(["xdpyinfo", "-display", display], timeout=20).returncode == 0
        except subprocess.TimeoutExpired:
            return False

    def xwayland_display(self):
        """The X display of KWin's Xwayland. KWin 6 starts Xwayland only when the
        first X client connects, on a display whose lock file KWin has written."""
        group = processes_of_group(self.kwin.pid)
        for pid, name in group:
            if name == "Xwayland":
                with open("/proc/%d/cmdline" % pid, "rb") as f:
                    words = f.read().split(b"\0")
                return next((w.decode() for w in words if w.startswith(b":")), None)
        if PLASMA == 5:
            return None
        ours = {str(pid) for pid, _ in group} | {str(self.kwin.pid)}
        for name in os.listdir("/tmp"):
            number = name[2:-5]
            if name.startswith(".X") and name.endswith("-lock") and number.isdigit():
                try:
                    with open(os.path.join("/tmp", name)) as f:
                        if f.read().strip() in ours:
                            return ":" + number
                except OSError:
                    continue
        return None

    def screenshot(self, path):
        # KWin 6 takes screenshots only where it composites with OpenGL, which
        # wants a GPU's render node; without one it offers no screenshot object.
        if self.desktop.run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin",
                             "/org/kde/KWin/ScreenShot2",
                             "org.freedesktop.DBus.Introspectable.Introspect"]
                            ).stdout.find(b"org.kde.KWin.ScreenShot2") < 0:
            raise unittest.SkipTest("KWin takes no screenshots here: it composites without "
                                    "OpenGL (no render node in /dev/dri)")
        shot = os.path.join(self.env["XDG_RUNTIME_DIR"], "screenshot.png")
        if os.path.exists(shot):
            os.remove(shot)
        self.desktop.run(["spectacle", "--background", "--nonotify", "--fullscreen",
                          "--output", shot], timeout=60)
        wait_for(lambda: os.path.exists(shot), "spectacle's screenshot")
        shutil.copy(shot, path)
        return path

    def kwin_script(self, body):
        """Runs JavaScript in KWin; what it prints, as JSON, comes back."""
        self.scripts += 1
        mark = "kelvo-test-%d" % self.scripts
        path = os.path.join(self.desktop.root, mark + ".js")
        with open(path, "w") as f:
            f.write("print('%s ' + JSON.stringify((function () { %s })()));\n" % (mark, body))
        os.chmod(path, 0o644)
        scripting = self.desktop.session_connection().get_object(
            "org.kde.KWin", "/Scripting", introspect=False)
        number = scripting.loadScript(path, mark, dbus_interface="org.kde.kwin.Scripting")
        # KWin 5.27 puts a loaded script at /N, KWin 6 at /Scripting/ScriptN.
        self.desktop.session_connection().get_object(
            "org.kde.KWin", ("/%d" if PLASMA == 5 else "/Scripting/Script%d") % number,
            introspect=False).run(
            dbus_interface="org.kde.kwin.Script")

        def printed():
            with open(self.kwin_log, errors="replace") as f:
                for line in f:
                    if mark + " " in line:
                        return line.split(mark + " ", 1)[1].strip().rstrip('"')
            return None
        text = wait_for(printed, "KWin's script")
        scripting.unloadScript(mark, dbus_interface="org.kde.kwin.Scripting")
        return json.loads(text.replace('\\"', '"'))

    def window(self, pid, title):
        found = self.kwin_script(
            "return " + KWIN_WINDOWS + ".filter(c => [-1, c.pid].includes(%d) &&"
            " c.normalWindow && c.caption.indexOf(%s) >= 0 && !c.minimized).map(c => ({"
            " x: c.frameGeometry.x,"
            " y: c.frameGeometry.y, width: c.frameGeometry.width,"
            " height: c.frameGeometry.height, focused: c.active,"
            " urgent: c.demandsAttention}));" % (-1 if pid is None else pid, json.dumps(title)))
        return Window(**found[0], shell="xdg_shell") if found else None

    def menu_open(self):
        return bool(self.kwin_script(
            "return " + KWIN_WINDOWS + ".filter(c => c.popupWindow &&"
            " c.resourceClass == 'plasmashell').length;"))

    def tips(self):
        return self.kwin_script("return " + KWIN_WINDOWS + ".filter(c => c.tooltip &&"
                                " c.resourceClass == 'plasmashell').length;")

    def show_tip(self, x, y):
        """The pointer rests on the icon until plasmashell shows its tip, then goes."""
        self.move(x, y)
        wait_for(self.tips, "the tip")
        width, height = self.screen_size()
        self.move(width // 2, height // 2)
        wait_for(lambda: not self.tips(), "the tip gone")

    def open_menu(self, x, y):
        self.click(x, y, button=3)
        wait_for(self.menu_open, "the menu")

    def close_menu(self):
        self.keys(["Escape"])

    def choose(self, kelvo, x, y, label):
        """The right button opens the icon's menu; keys choose from it. Where the
        window has the keyboard, KWin hands it to the menu at the first key, which
        the menu then never sees: a Shift goes first, as a user's first key would
        have, until the window has lost the keyboard."""
        window_had_keyboard = kelvo.state()["active"]
        self.open_menu(x, y)
        if not window_had_keyboard:
            self.keys(MENU_KEYS[label])
            return
        self.pointer_command("key %d" % KEY_CODES["Shift"])
        kelvo.wait_state(lambda s: not s["active"], "the menu with the keyboard")
        # The menu takes keys a moment after the keyboard came to it: each key
        # but the last waits until the menu is drawn anew.
        menu = self.menu_picture()
        for name in MENU_KEYS[label][:-1]:
            self.pointer_command("key %d" % KEY_CODES[name])
            menu = wait_for(lambda: (lambda now: now if now != menu else None)(
                self.menu_picture()), "the menu drawn after " + name)
        self.keys(MENU_KEYS[label][-1:])

    def menu_picture(self):
        """The pixels of the open menu, as the screen shows them."""
        left, top, width, height = self.kwin_script(
            "return " + KWIN_WINDOWS + ".filter(c => c.popupWindow &&"
            " c.resourceClass == 'plasmashell').map(c => [c.frameGeometry.x,"
            " c.frameGeometry.y, c.frameGeometry.width, c.frameGeometry.height])[0];")
        shot = self.screenshot(os.path.join(self.home, "menu.png"))
        return self.desktop.pixels(shot, left, top, width, height)

    def keys(self, names):
        """Keys typed into the open menu, which closes it; then the pointer goes
        on as a user's does, over the icon and away. The tray missed the pointer
        leaving the icon while the menu held it, and would otherwise keep the
        icon lit up and its tip shown."""
        for name in names:
            self.pointer_command("key %d" % KEY_CODES[name])
        wait_for(lambda: not self.menu_open(), "the menu closed")
        width, height = self.screen_size()
        self.move(*self.last_click[:2])
        self.move(width // 2, height // 2)

    # The pointer.

    def pointer_answer(self):
        if self.pointer.stdout.readline().strip() != b"ok":
            raise AssertionError("kwin-pointer did not answer")

    def pointer_command(self, line):
        self.pointer.stdin.write((line + "\n").encode())
        self.pointer.stdin.flush()
        self.pointer_answer()

    def move(self, x, y):
        self.pointer_command("move %d %d" % (x - 1, y))
        self.pointer_command("move %d %d" % (x, y))

    def clicks(self, x, y, count, button):
        self.move(x, y)
        self.pointer_command("click %s %d" % (BUTTONS[button], count))
        width, height = self.screen_size()
        self.pointer_command("move %d %d" % (width // 2, height // 2))

    def press(self, button=1):
        self.pointer_command("press " + BUTTONS[button])

    def release(self, button=1):
        self.pointer_command("release " + BUTTONS[button])


# --- MATE and trayer -------------------------------------------------------------

class MatePanel(Host):
    """mate-panel 1.27 with its default layout and marco: the notification area
    applet is watcher, host and XEmbed tray in one."""

    name = "mate-panel"
    protocol = "dbus"
    window_manager = ("marco", "--no-composite")
    packages = ("mate-panel", "marco")
    menu_by_keys = True
    environment = {"XDG_CURRENT_DESKTOP": "MATE", "XDG_SESSION_TYPE": "x11",
                   "NO_AT_BRIDGE": "1", "GTK_A11Y": "none"}

    def command(self):
        return ["mate-panel"]

    def tray_up(self):
        return self.desktop.tray_owner() and super().tray_up()

    def strip(self):
        return 0, 24


class Trayer(Host):
    """trayer 1.1: an XEmbed tray alone, at the top right, under xfwm4."""

    name = "trayer"
    protocol = "xembed"
    packages = ("trayer", "xfwm4")
    needs_session_bus = False

    def command(self):
        return ["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                "--height", "24", "--SetDockType", "true", "--transparent", "false",
                "--tint", "0xdcdad5"]

    def strip(self):
        return 0, 24


DESKTOPS = [GnomeShell, PlasmaWayland, PlasmaX11, MatePanel, Trayer]

"""Real panels for the whole-program tests, each started headless on a Desktop of
its own (Xvfb) with a private session bus, HOME and configuration.

A host is a small class; a test runs the same cases over a table of them:

    host = XfcePanel(desktop)   # the desktop's env gets the bus and XDG dirs
    host.open()                 # window manager, then the panel, until its tray is up
    host.stop(); host.start()   # the panel alone (a restart, or a tray that comes late)
    host.item(kelvo)            # the item's "service/path" on a D-Bus tray, else None
    host.find_gauge(kelvo, shot, level)  # where that gauge is drawn, crisp: (x, y, factor)
    host.click(x, y, count)     # real clicks of the pointer at a place on the screen
    host.close()                # everything the host started, helpers included

protocol says what Kelvo should use there ("dbus" or "xembed"). A new host (a
Wayland one, say) needs start/stop, its panel's strip of the screen, how it knows
its tray is up, clicks and screenshots.
"""

import ctypes
import json
import os
import shutil
import signal
import subprocess

import gauge_pictures
from kelvo_desktop import WAIT, wait_for

# A panel starts in a second or two, but ten times slower on a busy machine.
STARTUP = 90.0

# Debian's python3-dbus belongs to Debian's own interpreter.
SNI = ["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)), "sni.py")]

class Group:
    """A command in a process group of its own: stopping it stops whatever it
    started as well (plugins, helpers started on demand by the bus)."""

    def __init__(self, command, env, log):
        self.log = open(log, "ab")
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=self.log,
                                        start_new_session=True)

    def running(self):
        return self.process.poll() is None

    def stop(self):
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(self.process.pid, sig)
            except ProcessLookupError:
                break
            try:
                self.process.wait(10)
                # Helpers of the group may outlive its leader for a moment.
                wait_for(lambda: not group_alive(self.process.pid), "the process group to end",
                         timeout=5)
                break
            except (subprocess.TimeoutExpired, AssertionError):
                continue
        self.log.close()


def group_alive(pgid):
    try:
        os.killpg(pgid, 0)
        return True
    except ProcessLookupError:
        return False


class Host:
    """A panel with a tray on a desktop. Subclasses name the panel and say how to
    configure it, where its strip of the screen is and which protocol it takes."""

    name = ""
    protocol = "xembed"
    window_manager = ["xfwm4", "--compositor=off"]
    packages = ()  # the commands the host needs, to skip cleanly where one is missing

    def __init__(self, desktop):
        self.desktop = desktop
        self.env = desktop.env
        self.home = desktop.home
        self.groups = []
        self.panel = None
        self.config = os.path.join(self.home, ".config")
        self.env.update(XDG_CONFIG_HOME=self.config,
                        XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                        XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                        # No accessibility bus started on demand by GTK or Qt.
                        NO_AT_BRIDGE="1", GTK_A11Y="none", QT_ACCESSIBILITY="0")
        self.env.pop("SESSION_MANAGER", None)
        os.makedirs(self.config, exist_ok=True)

    @classmethod
    def missing(cls):
        """The commands of the host this machine lacks."""
        return [command for command in cls.packages if shutil.which(command) is None]

    def log(self, what):
        return os.path.join(self.home, what + ".log")

    def spawn(self, command):
        group = Group(command, self.env, self.log(os.path.basename(command[0])))
        self.groups.append(group)
        return group

    def open(self):
        """The session bus, the window manager and the panel, until its tray is up."""
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address",
                                "--address=unix:path=" + os.path.join(self.home, "bus")],
                               env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               start_new_session=True)
        address = bus.stdout.readline().decode().strip()
        bus.stdout.close()
        self.bus = Group.__new__(Group)
        self.bus.process, self.bus.log = bus, open(os.devnull, "wb")
        self.groups.append(self.bus)
        if not address:
            raise AssertionError("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.configure()
        if self.window_manager:
            self.spawn(self.window_manager)
            wait_for(lambda: b"_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.desktop.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout, "the window manager",
                STARTUP)
        self.start()
        return self

    def close(self):
        for group in reversed(self.groups):
            group.stop()
        self.groups = []

    def configure(self):
        """Writes the panel's configuration into the private HOME."""

    def command(self):
        raise NotImplementedError

    def start(self):
        """Starts the panel and waits until its tray is up."""
        self.panel = self.spawn(self.command())
        wait_for(self.tray_up, self.name + "'s tray", STARTUP)

    def stop(self):
        """Ends the panel, and waits until its tray is gone."""
        self.panel.stop()
        self.groups.remove(self.panel)
        wait_for(lambda: not self.tray_up(), self.name + "'s tray gone", STARTUP)

    def tray_up(self):
        if self.protocol == "dbus":
            return self.watcher().get("IsStatusNotifierHostRegistered", False)
        return self.xembed_tray_up()

    def xembed_tray_up(self):
        return selection_owned(self.desktop.display, "_NET_SYSTEM_TRAY_S0")

    # The tray over D-Bus, as the panel's own watcher sees it.

    def sni(self, *args):
        out = subprocess.run(SNI + [str(a) for a in args], env=self.env, capture_output=True,
                             timeout=WAIT)
        return json.loads(out.stdout) if out.returncode == 0 else None

    def watcher(self):
        return self.sni("watcher") or {}

    def item(self, kelvo):
        """The item the tray lists for this Kelvo, None when it lists none."""
        address = kelvo.state()["trayItem"]
        return address if address in self.watcher().get("RegisteredStatusNotifierItems",
                                                          []) else None

    # What a user sees and does.

    def strip(self):
        """The rows of the screen (top, bottom) the panel takes."""
        raise NotImplementedError

    def tray_columns(self):
        """The columns (left, right) of the panel where its tray is: the right half
        here, away from task buttons, which show the window's own icon."""
        width = int(self.desktop.screen.split("x")[0])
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

    def screenshot(self, path):
        return self.desktop.screenshot(path)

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

    def click(self, x, y, count=1, button=1):
        self.desktop.xdotool("mousemove", x, y, "click", "--repeat", count, "--delay", 80,
                             button)


class XfcePanel(Host):
    """xfce4-panel 4.18 with its systray plugin, which shows D-Bus items and XEmbed
    icons both, and xfwm4."""

    name = "xfce4-panel"
    protocol = "dbus"
    packages = ("xfce4-panel", "xfwm4")
    icon_size = 16

    PANEL = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="icon-size" type="uint" value="%(icon_size)d"/>
      <property name="size" type="uint" value="26"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
        <value type="int" value="3"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
    </property>
    <property name="plugin-3" type="string" value="clock"/>
  </property>
</channel>
"""

    def configure(self):
        # Without its configuration the panel stops at a first-run dialog.
        channels = os.path.join(self.config, "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(channels, exist_ok=True)
        with open(os.path.join(channels, "xfce4-panel.xml"), "w") as f:
            f.write(self.PANEL % {"icon_size": self.icon_size})

    def command(self):
        return ["xfce4-panel", "--disable-wm-check"]

    def strip(self):
        return 0, 26


class LxqtPanel(Host):
    """lxqt-panel 1.2 with its status notifier (D-Bus) and tray (XEmbed) plugins."""

    name = "lxqt-panel"
    protocol = "dbus"
    packages = ("lxqt-panel", "xfwm4")

    def configure(self):
        os.makedirs(os.path.join(self.config, "lxqt"), exist_ok=True)
        with open(os.path.join(self.config, "lxqt", "panel.conf"), "w") as f:
            # Without a compositor the panel is drawn black unless it is opaque.
            f.write("[General]\n__userfile__=true\n\n"
                    "[panel1]\nplugins=statusnotifier,tray,worldclock\nposition=Bottom\n"
                    "panelSize=32\niconSize=22\nopacity=100\n"
                    "background-color=@Variant(\\0\\0\\0\\x43\\x1\\xff\\xff\\xdc\\xdc\\xda\\xda"
                    "\\xd5\\xd5\\0\\0)\n\n"
                    "[statusnotifier]\ntype=statusnotifier\n\n[tray]\ntype=tray\n\n"
                    "[worldclock]\ntype=worldclock\n")

    def command(self):
        return ["lxqt-panel"]

    def strip(self):
        height = int(self.desktop.screen.split("x")[1])
        return height - 32, height

    def tray_columns(self):
        return 0, int(self.desktop.screen.split("x")[0]) // 2


class Tint2(Host):
    """tint2 with its own configuration: a black panel at the bottom, an XEmbed tray."""

    name = "tint2"
    protocol = "xembed"
    packages = ("tint2", "xfwm4")

    def command(self):
        return ["tint2", "-c", "/etc/xdg/tint2/tint2rc"]

    def strip(self):
        height = int(self.desktop.screen.split("x")[1])
        return height - 30, height


class IceWM(Host):
    """icewm: window manager, taskbar and XEmbed tray in one."""

    name = "icewm"
    protocol = "xembed"
    window_manager = None
    packages = ("icewm",)

    def command(self):
        return ["icewm"]

    def strip(self):
        height = int(self.desktop.screen.split("x")[1])
        return height - 30, height


def selection_owned(display, selection):
    """Whether a client owns an X selection (a tray manager its _NET_SYSTEM_TRAY_Sn)."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        return False
    try:
        atom = x11.XInternAtom(connection, selection.encode(), 0)
        return x11.XGetSelectionOwner(connection, atom) != 0
    finally:
        x11.XCloseDisplay(connection)


HOSTS = [XfcePanel, LxqtPanel, Tint2, IceWM]

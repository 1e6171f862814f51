"""Real panels for the whole-program tests, each a host of a Desktop of its own
(kelvo_desktop.py: Xvfb, a private session bus, HOME and configuration).

A host is a small class; a test runs the same cases over a table of them:

    desktop = Desktop(host=XfcePanel, session_bus=True).__enter__()
    host = desktop.host         # opened with the desktop: the window manager,
                                # then the panel, until its tray is up
    host.stop(); host.start()   # the panel alone (a restart, or a tray that comes late)
    host.item(kelvo)            # the item's "service/path" on a D-Bus tray, else None
    host.find_gauge(kelvo, shot, level)  # where that gauge is drawn, crisp: (x, y, factor)
    host.click(x, y, count)     # real clicks of the pointer at a place on the screen
    host.close()                # everything the host started, helpers included

protocol says what Kelvo should use there ("dbus" or "xembed"). A new host (a
Wayland one, say) needs start/stop, its panel's strip of the screen, how it knows
its tray is up, clicks and screenshots.
"""

import json
import os
import shutil
import subprocess

import gauge_pictures
from kelvo_desktop import WAIT, wait_for

# A panel starts in a second or two, but ten times slower on a busy machine.
STARTUP = 90.0

# Debian's python3-dbus belongs to Debian's own interpreter.
SNI = ["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)), "sni.py")]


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
        self.processes = []
        self.panel = None
        self.config = desktop.env["XDG_CONFIG_HOME"]
        # No accessibility bus started on demand by GTK or Qt.
        self.env.update(NO_AT_BRIDGE="1", GTK_A11Y="none", QT_ACCESSIBILITY="0")
        self.env.pop("SESSION_MANAGER", None)
        os.makedirs(self.config, exist_ok=True)

    @classmethod
    def missing(cls):
        """The commands of the host this machine lacks."""
        return [command for command in cls.packages if shutil.which(command) is None]

    def spawn(self, command):
        process = self.desktop.start(command, log=os.path.basename(command[0]))
        self.processes.append(process)
        return process

    def open(self):
        """The window manager and the panel, until its tray is up; the desktop's
        session bus must be there."""
        if "DBUS_SESSION_BUS_ADDRESS" not in self.env:
            raise AssertionError(self.name + " needs a desktop with a session bus")
        self.configure()
        if self.window_manager:
            self.spawn(self.window_manager)
            x = self.desktop.x
            wait_for(lambda: x.property(x.root, "_NET_SUPPORTING_WM_CHECK"), "the window manager",
                     STARTUP)
        self.start()
        return self

    def close(self, kill=False):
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
        self.panel = self.spawn(self.command())
        wait_for(self.tray_up, self.name + "'s tray", STARTUP)

    def stop(self):
        """Ends the panel, and waits until its tray is gone."""
        self.desktop.stop(self.panel)
        self.processes.remove(self.panel)
        wait_for(lambda: not self.tray_up(), self.name + "'s tray gone", STARTUP)

    def tray_up(self):
        if self.protocol == "dbus":
            return self.watcher().get("IsStatusNotifierHostRegistered", False)
        return self.desktop.tray_owner()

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


HOSTS = [XfcePanel, LxqtPanel, Tint2, IceWM]

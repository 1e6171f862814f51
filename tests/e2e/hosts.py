"""The real panels users run, as hosts of the whole-program tests' desktop
(kelvo_desktop.py, where Host says what a host is, and icewm, the default host,
is): each on a Desktop of its own with Xvfb, a private session bus, HOME and
configuration. A test runs the same cases over a table of them:

    desktop = Desktop(host=XfcePanel, session_bus=True).__enter__()
    host = desktop.host         # opened with the desktop: the window manager,
                                # then the panel, until its tray is up
    host.stop(); host.start()   # the panel alone (a restart, or a tray that comes late)
    host.item(kelvo)            # the item's "service/path" on a D-Bus tray, else None
    host.find_gauge(kelvo, shot, level)  # where that gauge is drawn, crisp: (x, y, factor)
    host.click(x, y, count)     # real clicks of the pointer at a place on the screen
    desktop.__exit__(...)       # everything the desktop started, helpers included

protocol says what Kelvo should use there ("dbus" or "xembed"). sway with waybar,
the Wayland host, is in wayland.py.
"""

import os

from kelvo_desktop import Host, IceWM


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
        height = self.screen_size()[1]
        return height - 32, height

    def tray_columns(self):
        return 0, self.screen_size()[0] // 2


class Tint2(Host):
    """tint2 with its own configuration: a black panel at the bottom, an XEmbed tray."""

    name = "tint2"
    protocol = "xembed"
    packages = ("tint2", "xfwm4")

    def command(self):
        return ["tint2", "-c", "/etc/xdg/tint2/tint2rc"]

    def strip(self):
        height = self.screen_size()[1]
        return height - 30, height


HOSTS = [XfcePanel, LxqtPanel, Tint2, IceWM]

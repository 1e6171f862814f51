"""The StatusNotifierItem tray as the tests see it: the questions they ask a
tray's watcher and an item (ask(), on a connection of the harness's own), and,
as a program on the session bus named by DBUS_SESSION_BUS_ADDRESS, a watcher
and a host of their own. Needs Debian's python3-dbus and python3-gi, which
belong to Debian's own interpreter.

    sni.py watch [--no-host] [--silent|--refuse]
                               a StatusNotifierWatcher stand-in: owns
                               org.kde.StatusNotifierWatcher, keeps the items that
                               register and says whether a host (a tray that shows
                               them) is there; --no-host: none until one registers,
                               as before a tray has come up; --silent: never answers
                               an item's registration; --refuse: answers it with an
                               error. Prints "ready" once it owns the name.
    sni.py host                a host that registers with the watcher and stays
                               until ended. Prints "ready" once registered.
    sni.py own NAME            takes the bus name NAME, prints "ready" and keeps it
                               until its parent process ends
    sni.py flood ITEM ID N S   N clicks on the menu entry ID, each its own call, sent
                               evenly over S seconds without waiting for answers;
                               prints the seconds it took once all are answered
    sni.py token-click ITEM ID offers the item an activation token and at once clicks the
                               menu entry ID, as GNOME's menu does; prints both answers
                               (an error's name, or null) and their delays in seconds
    sni.py COMMAND ARGS...     asks as ask() does and prints the answer as
                               JSON; fails without an answer.

The questions (COMMANDS):
    items                      the registered items, "service/path"
    watcher                    the watcher's properties; fails without one
    item ITEM                  the item's properties
    layout ITEM                the item's menu (com.canonical.dbusmenu)
    activate ITEM              a left click on the item, as a tray sends it
    click ITEM ID              a click on the menu entry ID
    group ITEM ID N            one event group of N clicks on the menu entry ID
    drop ITEM [@]              has the watcher stand-in drop the item and say so, naming
                               it "service/path" or, with @, "service@path" as GNOME does
    hush                       has the watcher stand-in leave every question about its
                               properties unanswered from now on, as a hung panel would
"""

import json
import os
import sys
import time
import xml.etree.ElementTree as ElementTree

import dbus
import dbus.bus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
# The stand-in's own interface, for what a test makes it do.
CONTROL = "org.kelvo.test.WatcherControl"
PROPERTIES = "org.freedesktop.DBus.Properties"
ITEM_PATH = "/StatusNotifierItem"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
TIMEOUT = 20.0  # seconds an answer may take on a busy machine
# The watcher stand-in and the host, as programs.
SCRIPT = [sys.executable, os.path.abspath(__file__)]

INTROSPECTION = """<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg name="interface" type="s" direction="in"/><arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="GetAll">
      <arg name="interface" type="s" direction="in"/>
      <arg name="values" type="a{sv}" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg name="xml" type="s" direction="out"/></method>
  </interface>
</node>"""


class Watcher(dbus.service.Object):
    def __init__(self, bus, host, registration="answer"):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.host = host
        self.registration = registration
        self.hosts = set()
        self.items = []
        self.hushed = False
        bus.add_signal_receiver(self.owner_changed, "NameOwnerChanged",
                                "org.freedesktop.DBus", "org.freedesktop.DBus",
                                "/org/freedesktop/DBus")

    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, out_signature="s")
    def Introspect(self):
        return INTROSPECTION

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender",
                         async_callbacks=("answer", "fail"))
    def RegisterStatusNotifierItem(self, service, sender, answer, fail):
        if self.registration == "silent":
            return
        if self.registration == "refuse":
            fail(dbus.DBusException("no room for items", name="org.kde.Error.Refused"))
            return
        answer()
        # An item names either its bus name (object at the usual path) or its path.
        item = sender + service if service.startswith("/") else service + ITEM_PATH
        if item not in self.items:
            self.items.append(item)
            self.StatusNotifierItemRegistered(item)

    @dbus.service.method(CONTROL, in_signature="ss")
    def Drop(self, item, form):
        if item in self.items:
            self.items.remove(item)
        self.StatusNotifierItemUnregistered(item.replace("/", "@/", 1) if form == "@" else item)

    @dbus.service.method(CONTROL)
    def Hush(self):
        self.hushed = True

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierHost(self, service, sender):
        self.hosts.add(sender)
        self.StatusNotifierHostRegistered()

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, item):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, item):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostUnregistered(self):
        pass

    def values(self):
        return {"RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
                "IsStatusNotifierHostRegistered": dbus.Boolean(self.host or bool(self.hosts)),
                "ProtocolVersion": dbus.Int32(0)}

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v",
                         async_callbacks=("answer", "fail"))
    def Get(self, interface, name, answer, fail):
        if not self.hushed:
            answer(self.values()[name])

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}",
                         async_callbacks=("answer", "fail"))
    def GetAll(self, interface, answer, fail):
        if not self.hushed:
            answer(self.values())

    def owner_changed(self, name, old, new):
        # An item or a host goes when its connection leaves the bus.
        if new:
            return
        if name in self.hosts:
            self.hosts.remove(name)
            self.StatusNotifierHostUnregistered()
        for item in [i for i in self.items if i.startswith(name + "/")]:
            self.items.remove(item)
            self.StatusNotifierItemUnregistered(item)


def watch(host, registration):
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus, host, registration)
    name = dbus.service.BusName(WATCHER, bus, do_not_queue=True)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del watcher, name


def host():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    bus.get_object(WATCHER, "/StatusNotifierWatcher").RegisterStatusNotifierHost(
        bus.get_unique_name(), dbus_interface=WATCHER)
    print("ready", flush=True)
    GLib.MainLoop().run()


def own(name):
    """Holds a bus name for as long as the process that started this one runs."""
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    parent = os.getppid()
    held = dbus.service.BusName(name, bus, do_not_queue=True)
    print("ready", flush=True)
    loop = GLib.MainLoop()
    GLib.timeout_add(100, lambda: os.getppid() == parent or loop.quit())
    loop.run()
    del held


def menu_of(bus, item):
    """The menu object of an item, "service/path"."""
    path = on_item(bus, item, PROPERTIES, "Get", ITEM, "Menu")
    return bus.get_object(item.split("/", 1)[0], path, introspect=False)


def flood(item, ident, count, seconds):
    """count Event calls, spread over seconds, each sent without waiting for the
    one before to be answered; returns the seconds until all were answered."""
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    menu = menu_of(bus, item)
    loop = GLib.MainLoop()
    begin = time.monotonic()
    sent = answers = 0

    def answered(*_):
        nonlocal answers
        answers += 1
        if answers == count:
            loop.quit()

    def send():
        nonlocal sent
        while sent < count and time.monotonic() >= begin + seconds * sent / count:
            menu.Event(dbus.Int32(ident), "clicked", dbus.Int32(0, variant_level=1),
                       dbus.UInt32(0), dbus_interface=MENU, signature="isvu",
                       reply_handler=answered, error_handler=answered)
            sent += 1
        return sent < count

    GLib.timeout_add(1, send)
    loop.run()
    return time.monotonic() - begin


def token_click(item, ident):
    """ProvideXdgActivationToken and, without waiting for its answer, a click on a
    menu entry; the answers (None, or an error's name) and when they came."""
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    menu = menu_of(bus, item)
    loop = GLib.MainLoop()
    begin = time.monotonic()
    answers = {}

    def answered(what):
        def take(*args):
            error = args[0] if args and isinstance(args[0], dbus.DBusException) else None
            answers[what] = [error.get_dbus_name() if error else None,
                             time.monotonic() - begin]
            if len(answers) == 2:
                loop.quit()
        return take

    # Both sent in this order, neither waiting for an introspection first.
    service, path = item.split("/", 1)
    bus.get_object(service, "/" + path, introspect=False).ProvideXdgActivationToken(
        "gnome-shell/kelvo/1-0-test_TIME0", dbus_interface=ITEM, signature="s",
        reply_handler=answered("token"), error_handler=answered("token"))
    menu.Event(dbus.Int32(ident), "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
               dbus_interface=MENU, signature="isvu", reply_handler=answered("click"),
               error_handler=answered("click"))
    loop.run()
    return answers


def plain(value):
    """D-Bus values as JSON-ready Python values."""
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32,
                          dbus.UInt64, dbus.Byte)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    return None if value is None else str(value)


def connect(address):
    """A connection of its own to the bus at address."""
    return dbus.bus.BusConnection(address)


def call(bus, service, path, interface, method, *args):
    proxy = bus.get_object(service, path, introspect=False)
    return proxy.get_dbus_method(method, interface)(*args, timeout=TIMEOUT)


def watcher_property(bus, name=None):
    if name is None:
        return call(bus, WATCHER, "/StatusNotifierWatcher", PROPERTIES, "GetAll", WATCHER)
    return call(bus, WATCHER, "/StatusNotifierWatcher", PROPERTIES, "Get", WATCHER, name)


def on_item(bus, item, interface, method, *args):
    service, path = item.split("/", 1)
    return call(bus, service, "/" + path, interface, method, *args)


def on_menu(bus, item, method, *args):
    path = on_item(bus, item, PROPERTIES, "Get", ITEM, "Menu")
    return call(bus, item.split("/", 1)[0], path, MENU, method, *args)


def menu_signals(bus, item):
    """The signals the menu object says it sends, as a tray reads them."""
    path = on_item(bus, item, PROPERTIES, "Get", ITEM, "Menu")
    xml = call(bus, item.split("/", 1)[0], path, "org.freedesktop.DBus.Introspectable",
               "Introspect")
    return sorted(signal.get("name") for interface in ElementTree.fromstring(str(xml))
                  if interface.get("name") == MENU for signal in interface.iter("signal"))


def menu_node(node):
    """(id, properties, children) of a dbusmenu layout as a dictionary."""
    ident, properties, children = node
    return {"id": int(ident), "properties": plain(properties),
            "children": [menu_node(child) for child in children]}


def click(bus, item, entry):
    on_menu(bus, item, "Event", dbus.Int32(int(entry)), "clicked",
            dbus.Int32(0, variant_level=1), dbus.UInt32(int(time.time())))


def group(bus, item, entry, count):
    events = [(dbus.Int32(int(entry)), "clicked", dbus.Int32(0, variant_level=1),
               dbus.UInt32(0)) for _ in range(int(count))]
    return on_menu(bus, item, "EventGroup", dbus.Array(events, signature="(isvu)"))


def drop(bus, item, form="/"):
    call(bus, WATCHER, "/StatusNotifierWatcher", CONTROL, "Drop", item, form)


def hush(bus):
    call(bus, WATCHER, "/StatusNotifierWatcher", CONTROL, "Hush")


COMMANDS = {
    "items": lambda bus: watcher_property(bus, "RegisteredStatusNotifierItems"),
    "watcher": lambda bus: watcher_property(bus),
    "item": lambda bus, item: on_item(bus, item, PROPERTIES, "GetAll", ITEM),
    "layout": lambda bus, item: menu_node(
        on_menu(bus, item, "GetLayout", 0, -1, dbus.Array([], signature="s"))[1]),
    "menu-signals": menu_signals,
    "activate": lambda bus, item: on_item(bus, item, ITEM, "Activate", 0, 0),
    "click": click,
    "group": group,
    "drop": drop,
    "hush": hush,
}


def ask(bus, command, *args):
    """The answer to one of COMMANDS as JSON-ready values; DBusException when
    there is none."""
    return plain(COMMANDS[command](bus, *(str(a) for a in args)))


def main(args):
    if args[0] == "watch":
        registration = ("silent" if "--silent" in args[1:] else
                        "refuse" if "--refuse" in args[1:] else "answer")
        watch(host="--no-host" not in args[1:], registration=registration)
    elif args[0] == "host":
        host()
    elif args[0] == "own":
        own(args[1])
    elif args[0] == "flood":
        print(json.dumps(flood(args[1], int(args[2]), int(args[3]), float(args[4]))))
    elif args[0] == "token-click":
        print(json.dumps(token_click(args[1], int(args[2]))))
    elif args[0] in COMMANDS:
        print(json.dumps(ask(dbus.SessionBus(), *args)))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:] or ["help"])

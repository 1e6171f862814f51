"""A desktop notification server for tests (org.freedesktop.Notifications), on
the session bus named by DBUS_SESSION_BUS_ADDRESS. Runs on Debian's own
interpreter, which has python3-dbus and python3-gi.

    notifications.py [--slow SECONDS] [--fail]

Prints "ready" once it owns the name, then one line of JSON for each call it
takes: {"call": "Notify", "id", "replaces", "app", "icon", "summary", "body",
"actions", "hints", "timeout"} or {"call": "CloseNotification", "id"}. --slow:
answers each call that late; --fail: answers Notify with an error.

What a user does with a notification comes through methods of its own, on the
same object, interface de.quorvel.kelvo.Test:
    Choose(u id, s action, s token)   as a click on it: ActivationToken (when
                                      token is not empty), ActionInvoked and
                                      NotificationClosed (reason 2), in that order
    Dismiss(u id)                     the user closes it: NotificationClosed (2)
"""

import argparse
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
TEST = "de.quorvel.kelvo.Test"
EXPIRED, DISMISSED, CLOSED = 1, 2, 3


def plain(value):
    if isinstance(value, (dbus.Array, list)):
        return [plain(v) for v in value]
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Byte, dbus.Int32, dbus.UInt32, dbus.Int64, dbus.UInt64)):
        return int(value)
    if isinstance(value, dbus.Boolean):
        return bool(value)
    return str(value)


class Server(dbus.service.Object):
    def __init__(self, bus, slow, fail):
        super().__init__(bus, PATH)
        self.slow = slow
        self.fail = fail
        self.shown = set()
        self.last = 0

    def tell(self, **line):
        print(json.dumps(line), flush=True)

    def later(self, answer):
        """Answers now, or --slow seconds from now."""
        if self.slow:
            GLib.timeout_add(int(self.slow * 1000), lambda: answer() and False)
        else:
            answer()

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u",
                         async_callbacks=("reply", "error"))
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout, reply, error):
        if self.fail:
            self.tell(call="Notify", failed=True)
            self.later(lambda: error(dbus.exceptions.DBusException(
                "refused for the test", name="org.freedesktop.Notifications.Error.Refused")))
            return
        ident = replaces if replaces in self.shown else self.last + 1
        self.last = max(self.last, ident)
        self.shown.add(ident)
        self.tell(call="Notify", id=ident, replaces=int(replaces), app=str(app), icon=str(icon),
                  summary=str(summary), body=str(body), actions=plain(actions),
                  hints=plain(hints), timeout=int(timeout))
        self.later(lambda: reply(dbus.UInt32(ident)))

    @dbus.service.method(NAME, in_signature="u", out_signature="",
                         async_callbacks=("reply", "error"))
    def CloseNotification(self, ident, reply, error):
        self.tell(call="CloseNotification", id=int(ident))
        if ident in self.shown:
            self.shown.discard(ident)
            self.NotificationClosed(ident, CLOSED)
        self.later(reply)

    @dbus.service.method(NAME, out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body"]

    @dbus.service.method(NAME, out_signature="ssss")
    def GetServerInformation(self):
        return ["kelvo-test", "kelvo", "1", "1.2"]

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, ident, reason):
        pass

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, ident, action):
        pass

    @dbus.service.signal(NAME, signature="us")
    def ActivationToken(self, ident, token):
        pass

    @dbus.service.method(TEST, in_signature="uss")
    def Choose(self, ident, action, token):
        if token:
            self.ActivationToken(ident, token)
        self.ActionInvoked(ident, action)
        self.shown.discard(ident)
        self.NotificationClosed(ident, DISMISSED)

    @dbus.service.method(TEST, in_signature="u")
    def Dismiss(self, ident):
        self.shown.discard(ident)
        self.NotificationClosed(ident, DISMISSED)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--slow", type=float, default=0)
    parser.add_argument("--fail", action="store_true")
    args = parser.parse_args()
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    server = Server(bus, args.slow, args.fail)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del server, name


if __name__ == "__main__":
    sys.exit(main())

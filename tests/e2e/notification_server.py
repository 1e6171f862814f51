"""notifications.py, the tests' own notification server, run on a desktop's
session bus as the desktop's user, and read as the calls it takes come in."""

import json
import os
import select
import subprocess
import sys
import time

from kelvo_desktop import WAIT

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "notifications.py")


class NotificationServer:
    """The server on the desktop's bus, until the desktop ends; options as
    notifications.py takes them."""

    def __init__(self, desktop, *options):
        self.desktop = desktop
        # Copied where the desktop's user may read it: the source tree may lie
        # under root's home.
        self.process = desktop.start([sys.executable, desktop.copy(SCRIPT)] + list(options),
                                     stdout=subprocess.PIPE)
        if self.line(WAIT) != "ready":
            raise AssertionError("notifications.py did not start")

    def line(self, timeout):
        """The next line the server printed, or None after timeout seconds."""
        end = time.monotonic() + timeout
        while not select.select([self.process.stdout], [], [], max(0, end - time.monotonic()))[0]:
            if time.monotonic() >= end:
                return None
        return self.process.stdout.readline().decode().strip()

    def next_call(self, what="a call to the notification server"):
        line = self.line(WAIT)
        if not line:
            raise AssertionError("timed out waiting for " + what)
        return json.loads(line)

    def calls_until(self, settle=None):
        """The calls the server took until now, or until settle() has run."""
        if settle:
            settle()
        calls = []
        while True:
            line = self.line(0)
            if not line:
                return calls
            calls.append(json.loads(line))

    def user(self, method, *arguments):
        """What a user does with a notification: "Choose" (id, action, token) or
        "Dismiss" (id)."""
        self.desktop.run(["dbus-send", "--session", "--print-reply",
                          "--dest=org.freedesktop.Notifications",
                          "/org/freedesktop/Notifications", "de.quorvel.kelvo.Test." + method] +
                         list(arguments), check=True)

    def stop(self):
        self.desktop.stop(self.process)

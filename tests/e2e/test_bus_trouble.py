"""The tray icon when the session bus or a tray that speaks D-Bus misbehaves: a
watcher that hangs, one that never answers or refuses the item, one that drops
it, the bus dying, a flood of menu clicks, the item's usual bus name taken by
another process, an activation token offered with a click on "Ende". Each runs
on a private session bus with a watcher stand-in (sni.py) beside icewm's XEmbed
tray, so that the icon always has a tray that answers."""

import signal
import subprocess
import sys
import time
import unittest

import sni
from kelvo_desktop import DOUBLE_CLICK, KELVO, WAIT, Desktop, Kelvo, wait_for
TIP = "Sys:85 % User:79 % GDI:91 %"


class BusTest(unittest.TestCase):
    """A desktop with icewm's XEmbed tray and a session bus of its own."""

    def setUp(self):
        if not KELVO:
            self.skipTest("KELVO_SCRIPTED is not set")
        self.desktop = Desktop(session_bus=True).__enter__()
        self.addCleanup(self.desktop.__exit__, None, None, None)
        self.env = self.desktop.env

    def background(self, command):
        """A helper on the desktop's bus that prints "ready" once it is."""
        process = self.desktop.start(command, stdout=subprocess.PIPE)
        self.addCleanup(process.stdout.close)
        self.assertEqual(process.stdout.readline().strip(), b"ready")
        return process

    def kelvo(self, readings=(85, 79, 91), prefix=()):
        kelvo = Kelvo(self.desktop, readings)
        self.addCleanup(kelvo.cleanup)
        return kelvo.start(prefix)

    def over_xembed(self, kelvo):
        kelvo.tray()
        return kelvo.wait_state(lambda s: s["trayProtocol"] == "xembed" and s["trayItem"] == "",
                                "the icon in the XEmbed tray alone")

    def over_dbus(self, kelvo):
        """Waits until the icon is the watcher's item alone; returns the item."""
        state = kelvo.wait_state(lambda s: s["trayProtocol"] == "dbus" and s["trayItem"]
                                 and s["tray"] == [0, 0, 0, 0], "the icon over D-Bus alone")
        item = state["trayItem"]
        wait_for(lambda: self.desktop.sni("items") == [item], "the item with the watcher")
        wait_for(lambda: self.desktop.sni("item", item)["ToolTip"][2] == kelvo.state()["tip"],
                 "the tip on the item")
        return item

    def tick_gaps(self, kelvo, seconds):
        """Watches the ticks for seconds; returns the longest time without one."""
        last_count, last_time, longest = kelvo.state()["ticks"], time.monotonic(), 0.0
        end = last_time + seconds
        while time.monotonic() < end:
            count = kelvo.state()["ticks"]
            now = time.monotonic()
            if count != last_count:
                longest = max(longest, now - last_time)
                last_count, last_time = count, now
            time.sleep(0.02)
        return max(longest, time.monotonic() - last_time)


class HungWatcher(BusTest):
    """The tray's owner stopped (a panel hung at login) before Kelvo starts."""

    def test_the_tick_and_the_icon_go_on_without_it(self):
        watcher = self.background(sni.SCRIPT + ["watch"])
        watcher.send_signal(signal.SIGSTOP)
        self.addCleanup(lambda: watcher.poll() is None and watcher.send_signal(signal.SIGCONT))
        begin = time.monotonic()
        kelvo = self.kelvo((60, 79, 91))
        kelvo.wait_state(lambda s: s["ticks"] >= 1, "the first tick")
        first_tick = time.monotonic() - begin
        self.over_xembed(kelvo)
        icon = time.monotonic() - begin
        kelvo.set_readings(45, 79, 91)
        kelvo.wait_state(lambda s: s["visible"] and s["flags"] == [5], "the alarm")
        # Whatever the program asked the hung watcher has long timed out by now.
        longest = self.tick_gaps(kelvo, 30)
        print("watcher stopped: first tick after %.2f s, icon in the XEmbed tray after %.2f s, "
              "at most %.2f s between ticks over 30 s" % (first_tick, icon, longest),
              file=sys.stderr)
        self.assertLess(longest, 5.0, "the tick waited for the hung watcher")

        # The panel comes back: the icon goes to it.
        watcher.send_signal(signal.SIGCONT)
        self.over_dbus(kelvo)


class WatcherThatDoesNotTakeTheItem(BusTest):
    """A watcher (with a tray behind it) that never answers the item's
    registration, or refuses it: the icon goes to the XEmbed tray, stderr says
    so once, and a new watcher gets the item."""

    CASES = [("--silent", "antwortet nicht"), ("--refuse", "no room for items")]

    def test_the_icon_goes_to_the_xembed_tray_and_a_new_watcher_gets_it(self):
        for option, said in self.CASES:
            with self.subTest(option):
                watchers = [self.background(sni.SCRIPT + ["watch", option])]
                kelvo = self.kelvo()
                try:
                    self.over_xembed(kelvo)
                    kelvo.wait_ticks(3)
                    told = [line for line in kelvo.output().splitlines() if said in line]
                    self.assertEqual(len(told), 1, kelvo.output())
                    self.assertEqual(self.desktop.sni("items"), [])

                    self.desktop.stop(watchers.pop())
                    watchers.append(self.background(sni.SCRIPT + ["watch"]))
                    self.over_dbus(kelvo)
                finally:
                    kelvo.cleanup()
                    for watcher in watchers:
                        self.desktop.stop(watcher)


class WatcherHungWhenTheTrayGoes(BusTest):
    """The tray the icon sits in goes, and its watcher stops answering just then:
    once the question whether another tray is there is overdue, the icon goes to
    the XEmbed tray, and back when the watcher answers again."""

    def test_the_icon_goes_to_the_xembed_tray(self):
        watcher = self.background(sni.SCRIPT + ["watch", "--no-host"])
        host = self.background(sni.SCRIPT + ["host"])
        kelvo = self.kelvo()
        self.over_dbus(kelvo)
        self.desktop.sni("hush")
        self.desktop.stop(host)
        begin = time.monotonic()
        self.over_xembed(kelvo)
        print("watcher hung as the tray went: icon in the XEmbed tray after %.2f s"
              % (time.monotonic() - begin), file=sys.stderr)
        told = [line for line in kelvo.output().splitlines() if "antwortet nicht" in line]
        self.assertEqual(len(told), 1, kelvo.output())

        # A restarted watcher with a tray answers: the icon goes to it.
        self.desktop.stop(watcher)
        self.background(sni.SCRIPT + ["watch"])
        self.over_dbus(kelvo)


class BusDying(BusTest):
    def test_the_icon_goes_to_the_xembed_tray_when_the_bus_is_killed(self):
        self.background(sni.SCRIPT + ["watch"])
        kelvo = self.kelvo()
        self.over_dbus(kelvo)
        self.desktop.stop(self.desktop.bus_daemon, kill=True)
        begin = time.monotonic()
        self.over_xembed(kelvo)
        print("bus killed: icon in the XEmbed tray after %.2f s" % (time.monotonic() - begin),
              file=sys.stderr)
        wait_for(lambda: "Sitzungsbus" in kelvo.output(), "the word on stderr")
        state = kelvo.wait_ticks(3)
        self.assertEqual(state["errors"], [])
        self.assertEqual(kelvo.state()["tip"], TIP)


class MenuFlood(BusTest):
    """Menu clicks far faster than a user makes them: no more toggles than a
    user's clicks could make, and the tick goes on."""

    def setUp(self):
        super().setUp()
        self.background(sni.SCRIPT + ["watch"])
        self.kelvo = self.kelvo()
        self.item = self.over_dbus(self.kelvo)
        entries = self.desktop.sni("layout", self.item)["children"]
        self.entry = next(e["id"] for e in entries if e["properties"].get("label") == "Pegel-Blick")

    def test_separate_clicks(self):
        toggles = self.kelvo.state()["toggles"]
        seconds = self.desktop.sni("flood", self.item, self.entry, 2000, 2, timeout=120)
        state = self.kelvo.wait_ticks(2)
        made = state["toggles"] - toggles
        print("2000 clicks in %.2f s: %d toggles" % (seconds, made), file=sys.stderr)
        # One gesture per double-click interval at most.
        self.assertLessEqual(made, seconds / DOUBLE_CLICK + 1)
        self.assertGreaterEqual(made, 1)

    def test_one_event_group(self):
        toggles = self.kelvo.state()["toggles"]
        flood = subprocess.Popen(sni.SCRIPT + ["group", self.item, str(self.entry), "10000"],
                                 env=self.env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(flood.wait)
        longest = self.tick_gaps(self.kelvo, 6)
        self.assertEqual(flood.wait(WAIT), 0)
        begin = time.monotonic()
        self.assertEqual(self.desktop.sni("item", self.item)["ToolTip"][2], TIP)
        answer = time.monotonic() - begin
        state = self.kelvo.wait_ticks(2)
        print("one group of 10000 clicks: %d toggles, at most %.2f s between ticks, the item "
              "answered after %.2f s" % (state["toggles"] - toggles, longest, answer),
              file=sys.stderr)
        self.assertEqual(state["toggles"] - toggles, 1)
        self.assertLess(longest, 5.0, "the tick stopped")


class DroppedItem(BusTest):
    """A watcher that drops the item, as GNOME's does when it fails to set up its
    view of it, and lists it as "name@path" or "name/path"."""

    def setUp(self):
        super().setUp()
        self.background(sni.SCRIPT + ["watch"])
        self.kelvo = self.kelvo()
        self.item = self.over_dbus(self.kelvo)

    def drop(self, form):
        self.desktop.sni("drop", self.item, form)
        self.assertEqual(self.desktop.sni("items"), [])

    def test_the_item_registers_again(self):
        for form in ("@", "/"):
            self.drop(form)
            wait_for(lambda: self.desktop.sni("items") == [self.item], "the item registered again")
        self.assertEqual(self.kelvo.state()["trayProtocol"], "dbus")

    def test_a_watcher_that_drops_it_every_time_is_given_up(self):
        for _ in range(3):
            self.drop("/")
            wait_for(lambda: self.desktop.sni("items") == [self.item], "the item registered again")
        self.drop("/")
        self.over_xembed(self.kelvo)
        self.kelvo.wait_ticks(3)
        self.assertEqual(self.desktop.sni("items"), [])
        told = [line for line in self.kelvo.output().splitlines() if "immer wieder" in line]
        self.assertEqual(len(told), 1, self.kelvo.output())


class ActivationToken(BusTest):
    """GNOME's menu offers the item an activation token and sends the click at once;
    a refusal that comes too soon leaves the shell's startup sequence running."""

    def test_the_token_is_refused_after_a_moment_and_ende_waits_for_the_refusal(self):
        self.background(sni.SCRIPT + ["watch"])
        kelvo = self.kelvo()
        item = self.over_dbus(kelvo)
        entries = self.desktop.sni("layout", item)["children"]
        ende = next(e["id"] for e in entries if e["properties"].get("label") == "Ende")
        answers = self.desktop.sni("token-click", item, ende)
        print("token refused after %.3f s, click answered after %.3f s"
              % (answers["token"][1], answers["click"][1]), file=sys.stderr)
        self.assertEqual(answers["click"][0], None)
        # Refused as a failure, not as a method the item lacks, which would make
        # GNOME offer no token again, not even for a click that shows the window.
        self.assertEqual(answers["token"][0], "org.freedesktop.DBus.Error.Failed")
        self.assertGreaterEqual(answers["token"][1], 0.09)
        self.assertEqual(kelvo.process.wait(WAIT), 0)
        wait_for(lambda: self.desktop.sni("items") == [], "the item gone")


class TakenBusName(BusTest):
    """Another process holds the bus name an item of this process id would take."""

    def test_the_icon_reaches_the_tray_anyway(self):
        self.background(sni.SCRIPT + ["watch"])
        # The wrapper takes the name for its own process id, then becomes Kelvo.
        take = ('fifo="$(mktemp -u)"; mkfifo "$fifo"; '
                '%s %s own "org.kde.StatusNotifierItem-$$-1" >"$fifo" & '
                'read ready <"$fifo"; rm -f "$fifo"; exec "$0"') % tuple(sni.SCRIPT)
        kelvo = self.kelvo(prefix=["sh", "-c", take])
        self.over_dbus(kelvo)
        self.assertNotIn("Busname", kelvo.output())


if __name__ == "__main__":
    unittest.main()

"""An alarm on a desktop whose tray speaks D-Bus, on X11 (a private session bus
with a watcher stand-in and the tests' own notification server): the item asks
for attention while the alarm lasts and tells the tray of that change alone; the
window stays on top here, so no notification is sent."""

import subprocess
import unittest

import sni
from kelvo_desktop import KELVO, Desktop, Kelvo, wait_for
from notification_server import NotificationServer


class AttentionOverDBus(unittest.TestCase):

    def setUp(self):
        if not KELVO:
            self.skipTest("KELVO_SCRIPTED is not set")
        self.desktop = Desktop(session_bus=True).__enter__()
        self.addCleanup(self.desktop.__exit__, None, None, None)
        watcher = self.background(sni.SCRIPT + ["watch"])
        self.assertEqual(watcher.stdout.readline().strip(), b"ready")
        self.server = NotificationServer(self.desktop)
        self.kelvo = Kelvo(self.desktop, (60, 50, 50))
        self.addCleanup(self.kelvo.cleanup)
        self.kelvo.start()

    def background(self, command):
        process = self.desktop.start(command, stdout=subprocess.PIPE)
        self.addCleanup(process.stdout.close)
        return process

    def test_the_item_asks_for_attention_while_an_alarm_lasts(self):
        item = wait_for(lambda: self.desktop.sni("items"), "the item registered")[0]
        wait_for(lambda: self.desktop.sni("item", item)["ToolTip"][2] ==
                 "Sys:60 % User:50 % GDI:50 %", "the first tick's tip on the item")
        self.assertEqual(self.desktop.sni("item", item)["Status"], "Active")
        monitor = self.background(["dbus-monitor", "--session", "--profile",
                                   "type=signal,interface=org.kde.StatusNotifierItem"])
        self.kelvo.wait_ticks(3)

        self.kelvo.set_readings(45, 50, 50)
        self.kelvo.wait_state(lambda s: s["attention"] and s["flags"] == [5], "the alarm")
        properties = self.desktop.sni("item", item)
        self.assertEqual(properties["Status"], "NeedsAttention")
        # A tray that draws the attention picture draws the gauge all the same.
        self.assertEqual(properties["AttentionIconPixmap"], properties["IconPixmap"])
        self.assertEqual(properties["AttentionIconName"], properties["IconName"])
        self.kelvo.wait_ticks(3)  # nothing changes: nothing is sent

        self.desktop.sni("activate", item)  # hides the window the alarm showed
        self.kelvo.wait_state(lambda s: not s["visible"], "the window hidden")
        self.kelvo.set_readings(60, 50, 50)
        self.kelvo.wait_state(lambda s: not s["attention"], "the alarm over")
        self.assertEqual(self.desktop.sni("item", item)["Status"], "Active")
        self.kelvo.wait_ticks(3)
        self.desktop.stop(monitor)
        members = [line.split()[-1] for line in monitor.stdout.read().decode().splitlines()
                   if line.startswith("sig") and "org.kde.StatusNotifierItem" in line]
        # The alarm's tick: tip and gauge, then the attention picture before the
        # status turns to it. The tick that ends it: the gauge, whose attention
        # picture is shown until then, and the status.
        self.assertEqual(members, ["NewToolTip", "NewIcon", "NewAttentionIcon", "NewStatus",
                                   "NewToolTip", "NewIcon", "NewAttentionIcon", "NewStatus"])
        # The window stayed on top: no notification came.
        self.assertEqual(self.server.calls_until(), [])


if __name__ == "__main__":
    unittest.main()

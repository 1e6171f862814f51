"""An alarm where no window stays on top (sway with waybar, the program on
Wayland itself, the tests' own notification server on the session bus): one
notification for each alarm, with the figure in it, replaced by a further one
and withdrawn when the figure is back; its action and a tray gesture bring a
buried window to the front; the window's app id names the desktop entry."""

import unittest

from kelvo_desktop import Kelvo, SharedDesktopTest, wait_for
from notification_server import NotificationServer
from wayland import Sway

SUMMARY = "Pegel-Blick: System-Ressourcen knapp"


class WaylandAlarm(SharedDesktopTest):

    host = Sway
    session_bus = True
    screen = "1280x1024"

    def setUp(self):
        self.server = NotificationServer(self.desktop)
        self.addCleanup(self.server.stop)

    def start_kelvo(self, readings=(85, 79, 91), env=None):
        kelvo = Kelvo(self.desktop, readings, env=env)
        self.addCleanup(kelvo.cleanup)
        kelvo.start()
        kelvo.item = wait_for(lambda: self.host.item(kelvo), "the item registered")
        return kelvo

    def alarm(self, kelvo, reading, flags):
        kelvo.set_readings(reading, 79, 91)
        kelvo.wait_state(lambda s: s["visible"] and s["flags"] == flags, "the alarm")
        return wait_for(lambda: (lambda w: w if w and w.focused else None)(kelvo.window()),
                        "the window in front with the focus")

    def hide(self, kelvo):
        self.desktop.sni("activate", kelvo.item)
        kelvo.wait_state(lambda s: not s["visible"], "the window hidden")

    def menu_entry(self, kelvo, label):
        entries = self.desktop.sni("layout", kelvo.item)["children"]
        return next(e["id"] for e in entries if e["properties"].get("label") == label)

    def bury(self, kelvo):
        """Another program's window comes up over the window and takes the focus."""
        other = self.start_kelvo(env=self.desktop.another_session("other"))
        self.desktop.sni("click", other.item, self.menu_entry(other, "Pegel-Blick"))
        wait_for(lambda: getattr(other.window(), "focused", False), "the other window in front")
        self.assertFalse(kelvo.window().focused)
        kelvo.wait_state(lambda s: s["visible"] and not s["active"], "the window buried")

    def test_one_notification_for_each_alarm_withdrawn_when_the_figure_is_back(self):
        kelvo = self.start_kelvo()
        kelvo.wait_ticks(1)
        self.alarm(kelvo, 45, [5])
        call = self.server.next_call("the alarm's notification")
        self.assertEqual((call["call"], call["replaces"], call["summary"], call["body"]),
                         ("Notify", 0, SUMMARY, "Nur noch 45 % frei (Alarmschwelle 50 %)"))
        self.assertEqual((call["app"], call["icon"], call["hints"]["desktop-entry"]),
                         ("Pegel-Blick", "de.quorvel.kelvo", "de.quorvel.kelvo"))
        self.assertEqual(self.desktop.sni("item", kelvo.item)["Status"], "NeedsAttention")

        # Hidden while the figure stays low: a further fall replaces it.
        self.hide(kelvo)
        self.alarm(kelvo, 38, [4, 5])
        call = self.server.next_call("the second alarm's notification")
        self.assertEqual((call["call"], call["replaces"], call["body"]),
                         ("Notify", 1, "Nur noch 38 % frei (Alarmschwelle 40 %)"))

        self.hide(kelvo)
        kelvo.set_readings(60, 79, 91)
        kelvo.wait_state(lambda s: not s["attention"], "the alarm over")
        call = self.server.next_call("the notification withdrawn")
        self.assertEqual((call["call"], call["id"]), ("CloseNotification", 1))
        self.assertEqual(self.desktop.sni("item", kelvo.item)["Status"], "Active")
        self.assertEqual(self.server.calls_until(lambda: kelvo.wait_ticks(2)), [])

    def test_the_notification_goes_with_the_program(self):
        kelvo = self.start_kelvo()
        kelvo.wait_ticks(1)
        self.alarm(kelvo, 45, [5])
        notification = self.server.next_call("the alarm's notification")["id"]
        self.desktop.sni("click", kelvo.item, self.menu_entry(kelvo, "Ende"))
        self.assertEqual(kelvo.process.wait(20), 0)
        call = self.server.next_call("the notification withdrawn at the end")
        self.assertEqual((call["call"], call["id"]), ("CloseNotification", notification))

    def test_the_notification_brings_the_buried_window_to_the_front(self):
        kelvo = self.start_kelvo()
        kelvo.wait_ticks(1)
        self.alarm(kelvo, 45, [5])
        notification = self.server.next_call("the alarm's notification")["id"]
        self.bury(kelvo)
        self.server.user("Choose", "uint32:%d" % notification, "string:default", "string:")
        wait_for(lambda: getattr(kelvo.window(), "focused", False), "the window in front")
        self.assertEqual(kelvo.state()["mode"], "display")

    def test_a_tray_gesture_brings_the_buried_window_to_the_front(self):
        kelvo = self.start_kelvo()
        gestures = [
            ("a click", lambda: self.desktop.sni("activate", kelvo.item)),
            ("Pegel-Blick", lambda: self.desktop.sni("click", kelvo.item,
                                                     self.menu_entry(kelvo, "Pegel-Blick"))),
        ]
        for name, gesture in gestures:
            with self.subTest(gesture=name):
                kelvo.wait_ticks(2)  # not the same gesture as the one before
                gesture()
                wait_for(lambda: getattr(kelvo.window(), "focused", False), "the window shown")
                self.bury(kelvo)
                kelvo.wait_ticks(2)  # two gestures a second apart are two
                gesture()
                wait_for(lambda: getattr(kelvo.window(), "focused", False), "the window in front")
                self.assertTrue(kelvo.state()["visible"])
                # In front, the same gesture hides it, as ever.
                kelvo.wait_ticks(2)
                gesture()
                kelvo.wait_state(lambda s: not s["visible"], "the window hidden")

    def test_the_window_names_the_desktop_entry(self):
        kelvo = self.start_kelvo()
        self.desktop.sni("activate", kelvo.item)
        wait_for(kelvo.window, "the window")

        def nodes(node):
            yield node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                yield from nodes(child)
        ours = [n for n in nodes(self.host.tree()) if n.get("pid") == kelvo.process.pid]
        self.assertEqual([n.get("app_id") for n in ours], ["de.quorvel.kelvo"])


if __name__ == "__main__":
    unittest.main()

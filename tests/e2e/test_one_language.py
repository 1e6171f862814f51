"""One language on stderr: every line the program writes there is one of its own,
German, beginning with "kelvo: ", in the situations a user's desktop gets into:
a display that is full when the program starts, an X server that goes away."""

import signal
import unittest

import x_clients
from kelvo_desktop import KELVO, PRODUCT, Desktop, Kelvo, wait_for


class OneLanguage(unittest.TestCase):

    def assert_german_log(self, text):
        self.assertTrue(text)
        for line in text.splitlines():
            self.assertTrue(line.startswith("kelvo: "), line)

    def test_a_display_full_at_start(self):
        if not PRODUCT:
            self.skipTest("KELVO_PRODUCT is not set")
        with Desktop(tray=False) as desktop:
            taken = x_clients.fill(desktop.display)
            self.addCleanup(lambda: [client.close() for client in taken])
            taken.pop().close()  # the one slot the program's window takes
            # The debug log tells each refused attempt of the GDI figure's own
            # connection, one every three seconds.
            kelvo = Kelvo(desktop, product=True,
                          env={"QT_LOGGING_RULES": "kelvo.readings.debug=true"})
            self.addCleanup(kelvo.cleanup)
            kelvo.launch()
            refused = "kelvo: [kelvo.readings] Der X-Server %s sagt: Maximum number of clients " \
                      "reached" % desktop.display
            wait_for(lambda: kelvo.output().count(refused) >= 3, "three refusals", 60)
            for client in taken[24:]:
                client.close()
            wait_for(lambda: "nimmt die Verbindung für den GDI-Wert an" in kelvo.output(),
                     "the connection taken once slots are free", 60)
            kelvo.process.send_signal(signal.SIGTERM)
            self.assertEqual(kelvo.process.wait(20), 0)
        self.assert_german_log(kelvo.output())
        self.assertEqual(kelvo.output().count(
            "kelvo: Der X-Server %s hat keine Verbindung mehr frei; der GDI-Wert zeigt 0 %%, bis "
            "er eine annimmt\n" % desktop.display), 1)

    def test_an_x_server_that_goes_away(self):
        if not KELVO:
            self.skipTest("KELVO_SCRIPTED is not set")
        with Desktop(tray=False) as desktop:
            kelvo = Kelvo(desktop)
            self.addCleanup(kelvo.cleanup)
            kelvo.start()
            kelvo.wait_ticks(1)
            desktop.xvfb.terminate()
            self.assertEqual(kelvo.process.wait(20), 1)
        text = kelvo.output()
        self.assert_german_log(text)
        self.assertIn("kelvo: Die Verbindung zum X-Server ist abgerissen; Pegel-Blick endet.\n",
                      text)


if __name__ == "__main__":
    unittest.main()

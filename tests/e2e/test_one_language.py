"""One language on stderr: every line the program writes there is one of its own,
German, beginning with "kelvo: ", in the situations a user's desktop gets into:
a display that is full when the program starts, an X server that goes away."""

import os
import signal
import subprocess
import tempfile
import shutil
import unittest

import x_clients
from kelvo_desktop import KELVO, Desktop, Kelvo, wait_for

PRODUCT = os.environ.get("KELVO_PRODUCT", "")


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
            directory = tempfile.mkdtemp(prefix="kelvo-")
            self.addCleanup(shutil.rmtree, directory, True)
            binary = shutil.copy(PRODUCT, os.path.join(directory, "kelvo"))
            log = os.path.join(directory, "stderr.log")
            with open(log, "wb") as out:
                # The debug log tells each refused attempt of the GDI figure's own
                # connection, one every three seconds.
                kelvo = subprocess.Popen([binary], cwd="/", stdout=out, stderr=out,
                                         env=dict(desktop.env,
                                                  QT_LOGGING_RULES="kelvo.readings.debug=true"))
            self.addCleanup(lambda: kelvo.poll() is not None or kelvo.kill())

            def text():
                with open(log, errors="replace") as f:
                    return f.read()
            refused = "kelvo: [kelvo.readings] Der X-Server %s sagt: Maximum number of clients " \
                      "reached" % desktop.display
            wait_for(lambda: text().count(refused) >= 3, "three refusals", 60)
            for client in taken[24:]:
                client.close()
            wait_for(lambda: "nimmt die Verbindung für den GDI-Wert an" in text(),
                     "the connection taken once slots are free", 60)
            kelvo.send_signal(signal.SIGTERM)
            self.assertEqual(kelvo.wait(20), 0)
        self.assert_german_log(text())
        self.assertEqual(text().count(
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
        with open(os.path.join(kelvo.dir, "stderr.log"), errors="replace") as f:
            text = f.read()
        self.assert_german_log(text)
        self.assertIn("kelvo: Die Verbindung zum X-Server ist abgerissen; Pegel-Blick endet.\n",
                      text)


if __name__ == "__main__":
    unittest.main()

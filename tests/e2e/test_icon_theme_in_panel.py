"""The icon theme under the runtime directory as lxqt-panel shows it: the panel
looks the item's icon up by name in the theme path, and draws nothing where a
named picture is missing or empty."""

import os
import shutil
import subprocess
import tempfile
import unittest

import hosts
from kelvo_desktop import Kelvo, SharedDesktopTest, wait_for


class IconThemeInLxqtPanel(SharedDesktopTest):
    host = hosts.LxqtPanel
    session_bus = True

    def start(self, runtime=None):
        """A copy with the gauge at 8, its runtime directory runtime if given."""
        kelvo = Kelvo(self.desktop, (85, 79, 91))
        self.addCleanup(kelvo.cleanup)
        env = self.desktop.env
        saved = env["XDG_RUNTIME_DIR"]
        env["XDG_RUNTIME_DIR"] = runtime or saved
        try:
            kelvo.start()
        finally:
            env["XDG_RUNTIME_DIR"] = saved
        kelvo.wait_state(lambda s: s["trayItem"], "the item registered")
        wait_for(lambda: self.host.item(kelvo), "the item in the tray")
        return kelvo

    def gauge(self, kelvo, level):
        shot = os.path.join(kelvo.dir, "screen.png")
        return wait_for(lambda: self.host.find_gauge(kelvo, self.host.screenshot(shot), level),
                        "the gauge of level %d in lxqt-panel" % level)

    def test_a_theme_taken_away_is_written_again_for_the_next_level(self):
        kelvo = self.start()
        self.gauge(kelvo, 8)
        runtime = self.desktop.env["XDG_RUNTIME_DIR"]
        for name in os.listdir(runtime):
            if name.startswith("kelvo-icons-"):
                shutil.rmtree(os.path.join(runtime, name))
        kelvo.set_readings(42, 79, 91)
        self.gauge(kelvo, 4)

    def test_a_full_runtime_directory_gives_the_pictures_alone(self):
        # 8 KiB: two small files, of the theme's 56.
        runtime = tempfile.mkdtemp(prefix="kelvo-runtime-")
        self.addCleanup(os.rmdir, runtime)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=8k,mode=0700", "tmpfs",
                                  runtime], capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("cannot mount a small tmpfs here: " + mounted.stderr.decode())
        self.addCleanup(subprocess.run, ["umount", "-l", runtime])
        kelvo = self.start(runtime)
        self.gauge(kelvo, 8)
        self.assertEqual(self.host.sni("item", self.host.item(kelvo))["IconThemePath"], "")
        # Only the files by which later starts find the running copy.
        self.assertEqual([n for n in os.listdir(runtime) if not n.startswith("kelvo-x")], [])


if __name__ == "__main__":
    unittest.main()

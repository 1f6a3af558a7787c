#!/usr/bin/env python3
"""Reads the main window the way a screen reader does: through the AT-SPI bus.

Starts the window host (the main window on fake panes) with Qt's accessibility bridge on,
finds it on the bus and checks the names and roles of the toolbar buttons, the tabs, the
address box, the panes and the status panels, and that a new status text is announced.
Run inside its own D-Bus session under a virtual X server:
    xvfb-run -a dbus-run-session -- python3 atspi_test.py <a11yhost>
"""
import os
import subprocess
import sys
import time
import unittest

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

HOST = None
APP_NAME = "corvalent-a11yhost"
CAPTION = "Dure Rudaruza RAZ udi Zuv IRA Radu"
SITE_BUTTONS = ["Back", "Forward", "Stop", "Refresh", "Home", "Site Info", "Links to URL",
                "Print", "Help"]
SERVICE_BUTTONS = ["Back", "Forward", "Stop", "Refresh", "Home", "Print", "Help"]


def showing(acc):
    return acc.get_state_set().contains(Atspi.StateType.SHOWING)


def descendants(acc):
    for i in range(acc.get_child_count()):
        child = acc.get_child_at_index(i)
        if child is not None:
            yield child
            yield from descendants(child)


class ScreenReaderView(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        cls.host = subprocess.Popen([HOST], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    text=True, env=env)
        if cls.host.stdout.readline().strip() != "ready":
            raise RuntimeError("the window host did not start")
        deadline = time.monotonic() + 30
        cls.app = None
        while cls.app is None and time.monotonic() < deadline:
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                if app is not None and app.get_name() == APP_NAME and app.get_child_count():
                    cls.app = app
            time.sleep(0.1)
        if cls.app is None:
            raise RuntimeError("the window host never appeared on the accessibility bus")

    @classmethod
    def tearDownClass(cls):
        cls.host.stdin.close()
        try:
            cls.host.wait(timeout=10)
        except subprocess.TimeoutExpired:
            cls.host.kill()
            cls.host.wait()

    def command(self, line):
        self.host.stdin.write(line + "\n")
        self.host.stdin.flush()
        self.assertEqual(self.host.stdout.readline().strip(), "done")

    def tree(self):
        """Every accessible of the main window, read afresh from the program."""
        self.app.clear_cache()
        frames = [c for c in descendants(self.app)
                  if c.get_role_name() == "frame" and c.get_name() == CAPTION]
        self.assertEqual(len(frames), 1)
        return list(descendants(frames[0]))

    def named(self, nodes, role, name):
        found = [n for n in nodes if n.get_role_name() == role and n.get_name() == name]
        self.assertEqual(len(found), 1, f"{role} {name!r}")
        return found[0]

    def check_pane(self, tab, toolbar, buttons, pane, hidden_toolbar, hidden_pane):
        self.command(f"tab {tab}")
        nodes = self.tree()
        bar = self.named(nodes, "tool bar", toolbar)
        self.assertTrue(showing(bar))
        shown = [b for b in descendants(bar) if b.get_role_name() == "push button" and showing(b)]
        self.assertEqual([b.get_name() for b in shown], buttons)
        self.assertTrue(showing(self.named(nodes, "filler", pane)))
        self.assertFalse(showing(self.named(nodes, "tool bar", hidden_toolbar)))
        self.assertFalse(showing(self.named(nodes, "filler", hidden_pane)))

        tabs = [n for n in nodes if n.get_role_name() == "page tab list"]
        self.assertEqual(len(tabs), 1)
        self.assertEqual([t.get_name() for t in descendants(tabs[0])
                          if t.get_role_name() == "page tab"], ["Corvalent", "Site Browser"])
        return nodes

    def test_site_browser_pane(self):
        nodes = self.check_pane(2, "Site browser toolbar", SITE_BUTTONS, "Site browser pane",
                                "Service toolbar", "Service pane")
        box = self.named(nodes, "combo box", "Address")
        self.assertTrue(showing(box))
        line = [c for c in descendants(box) if c.get_role_name() == "text"]
        self.assertEqual([c.get_name() for c in line], ["Address"])

    def test_service_pane(self):
        nodes = self.check_pane(1, "Service toolbar", SERVICE_BUTTONS, "Service pane",
                                "Site browser toolbar", "Site browser pane")
        self.assertFalse(showing(self.named(nodes, "combo box", "Address")))

    def test_status_panels_read_their_text_and_announce_a_new_one(self):
        self.command("status Ready.")
        bars = [n for n in self.tree() if n.get_role_name() == "status bar"]
        self.assertEqual(len(bars), 1)
        labels = [n.get_name() for n in descendants(bars[0]) if n.get_role_name() == "label"]
        self.assertEqual(labels, ["Ready.", "Online.", "NUM", "CAPS", "INS"])

        announced = []
        listener = Atspi.EventListener.new(
            lambda event: announced.append((event.source.get_role_name(), event.source.get_name())))
        listener.register("object:property-change:accessible-name")
        try:
            # The registry tells the program about a new listener asynchronously: keep
            # changing the text until the first change after that is announced.
            text = "Opening page http://site.test/"
            deadline = time.monotonic() + 20
            context = GLib.MainContext.default()
            attempt = 0
            while not any(a[0] == "label" and a[1].startswith(text) for a in announced) \
                    and time.monotonic() < deadline:
                attempt += 1
                self.command("status %s%d" % (text, attempt))
                pause = time.monotonic() + 0.5
                while time.monotonic() < pause:
                    if not context.iteration(False):
                        time.sleep(0.02)
            self.assertTrue(any(a[0] == "label" and a[1].startswith(text) for a in announced),
                            announced)
        finally:
            listener.deregister("object:property-change:accessible-name")


    def test_find_count_is_read_out(self):
        for active, total, said in ((1, 7, "1 of 7"), (0, 0, "No matches")):
            self.command("find %d %d" % (active, total))
            nodes = self.tree()
            bar = self.named(nodes, "filler", "Site browser pane")
            counts = [n for n in descendants(bar)
                      if n.get_role_name() == "label" and n.get_description() == "Matches"]
            self.assertEqual([c.get_name() for c in counts], [said])
            self.assertTrue(showing(counts[0]))


if __name__ == "__main__":
    HOST = sys.argv.pop(1)
    unittest.main(verbosity=2)

#!/usr/bin/env python3
"""Reads the main window the way a screen reader does: through the AT-SPI bus.

Starts the window host (the main window on fake panes) with GTK's accessibility bridge on,
finds it on the bus and checks the menus and their entries, the toolbar buttons by caption,
the tabs with the selected one marked, the address box labelled "Address:", the panes, the
status panels' texts (and that a new text is announced), the find count, and the Downloads
window's rows and buttons.
Run inside its own D-Bus session under a virtual X server:
    dbus-run-session -- python3 atspi_test.py <a11yhost>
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
MENUS = {
    "File": ["Print", "Exit"],
    "Navigate": ["Back", "Forward", "Stop", "Refresh", "Home", "Corvalent"],
    "Tools": ["Get site info", "Get links to URL", "Set site browser homepage"],
    "Help": ["Contents", "Corvalent FAQ", "About"],
}


def has_state(acc, state):
    return acc.get_state_set().contains(state)


def showing(acc):
    return has_state(acc, Atspi.StateType.SHOWING)


def descendants(acc):
    for i in range(acc.get_child_count()):
        child = acc.get_child_at_index(i)
        if child is not None:
            yield child
            yield from descendants(child)


class ScreenReaderView(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        env = dict(os.environ)
        # The tests' X servers run without the bridge; this one is for a screen reader.
        env.pop("NO_AT_BRIDGE", None)
        env["GTK_A11Y"] = "atk"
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

    def window(self, caption):
        self.app.clear_cache()
        frames = [c for c in descendants(self.app)
                  if c.get_role_name() == "frame" and c.get_name() == caption]
        self.assertEqual(len(frames), 1, caption)
        return frames[0]

    def tree(self):
        """Every accessible of the main window, read afresh from the program."""
        return list(descendants(self.window(CAPTION)))

    def named(self, nodes, role, name):
        found = [n for n in nodes if (role is None or n.get_role_name() == role)
                 and n.get_name() == name]
        self.assertEqual(len(found), 1, f"{role} {name!r}")
        return found[0]

    def check_pane(self, tab, toolbar, buttons, pane, hidden_toolbar, hidden_pane):
        self.command(f"tab {tab}")
        nodes = self.tree()
        bar = self.named(nodes, "tool bar", toolbar)
        self.assertTrue(showing(bar))
        shown = [b for b in descendants(bar) if b.get_role_name() == "push button" and showing(b)]
        self.assertEqual([b.get_name() for b in shown], buttons)
        self.assertTrue(showing(self.named(nodes, None, pane)))
        self.assertFalse(showing(self.named(nodes, "tool bar", hidden_toolbar)))
        self.assertFalse(showing(self.named(nodes, None, hidden_pane)))

        tabs = [n for n in nodes if n.get_role_name() == "page tab list"]
        self.assertEqual(len(tabs), 1)
        pages = [t for t in descendants(tabs[0]) if t.get_role_name() == "page tab"]
        self.assertEqual([t.get_name() for t in pages], ["Corvalent", "Site Browser"])
        self.assertEqual([has_state(t, Atspi.StateType.SELECTED) for t in pages],
                         [tab == 1, tab == 2])
        return nodes

    def test_site_browser_pane(self):
        nodes = self.check_pane(2, "Site browser toolbar", SITE_BUTTONS, "Site browser pane",
                                "Service toolbar", "Service pane")
        line = self.named(nodes, "text", "Address")
        self.assertTrue(showing(line))
        labels = [r.get_target(0).get_name() for r in line.get_relation_set()
                  if r.get_relation_type() == Atspi.RelationType.LABELLED_BY]
        self.assertEqual(labels, ["Address:"])

    def test_service_pane(self):
        nodes = self.check_pane(1, "Service toolbar", SERVICE_BUTTONS, "Service pane",
                                "Site browser toolbar", "Site browser pane")
        self.assertFalse(showing(self.named(nodes, "text", "Address")))

    def test_menus_and_their_entries(self):
        nodes = self.tree()
        bars = [n for n in nodes if n.get_role_name() == "menu bar"]
        self.assertEqual(len(bars), 1)
        menus = [m for m in descendants(bars[0]) if m.get_role_name() == "menu"]
        self.assertEqual([m.get_name() for m in menus], list(MENUS))
        for menu in menus:
            entries = [e.get_name() for e in descendants(menu)
                       if e.get_role_name() == "menu item"
                       and has_state(e, Atspi.StateType.VISIBLE)]
            self.assertEqual(entries, MENUS[menu.get_name()], menu.get_name())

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
            counts = [n for n in self.tree() if n.get_role_name() == "label"
                      and n.get_description() == "Matches" and showing(n)]
            self.assertEqual([c.get_name() for c in counts], [said])
            self.assertTrue(showing(counts[0]))
            field = self.named([n for n in self.tree() if showing(n)], "text", "Find in page")
            described = [r.get_target(0).get_name() for r in field.get_relation_set()
                         if r.get_relation_type() == Atspi.RelationType.DESCRIBED_BY]
            self.assertEqual(described, [said])

    def test_downloads_window_rows_and_buttons(self):
        self.command("downloads")
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                window = self.window("Downloads")
                break
            except AssertionError:
                time.sleep(0.1)
        nodes = list(descendants(window))
        buttons = [b.get_name() for b in nodes
                   if b.get_role_name() == "push button" and showing(b)]
        # Newest first: the running download, the failed one, the finished one, each button
        # naming its file; then the window's own button.
        self.assertEqual(buttons, ["Cancel backlinks.pdf", "Retry export.zip", "Remove export.zip",
                                   "Open report.csv", "Open folder report.csv",
                                   "Remove report.csv", "Clear List"])
        names = [n.get_name() for n in nodes if n.get_role_name() == "label" and showing(n)]
        for name in ("backlinks.pdf", "export.zip", "report.csv"):
            self.assertIn(name, names)


if __name__ == "__main__":
    HOST = sys.argv.pop(1)
    unittest.main(verbosity=2)

#!/usr/bin/env python3
"""Installs the program as a user would and starts it from its desktop entry.

Two installs into a temporary home: one to a prefix inside it (the entry and the icons go
to the user's data folder) and one to an awkwardly named folder outside it (they go to
<prefix>/share, and the entry's command needs quoting). Each install must be a folder of its
own: the executable and help.html, valid entry, icons, and the program started from the
entry's command writes its state file next to itself. Run under a virtual X server.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

CAPTION = "Dure Rudaruza RAZ udi Zuv IRA Radu"
ICON_SIZES = ["16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"]
ARGS = None


def desktop_entry(path):
    """The [Desktop Entry] group as a dict of raw values."""
    entry, group = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                entry[key.strip()] = value
    return entry


def exec_arguments(value):
    """The command of an Exec value, read the way the desktop entry rules say."""
    plain, i = "", 0
    escapes = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
    while i < len(value):  # the string type's own escapes first
        if value[i] == "\\" and i + 1 < len(value) and value[i + 1] in escapes:
            plain += escapes[value[i + 1]]
            i += 2
        else:
            plain += value[i]
            i += 1
    args, current, quoted, i = [], None, False, 0
    while i < len(plain):
        c = plain[i]
        if quoted:
            if c == "\\" and i + 1 < len(plain) and plain[i + 1] in '"`$\\':
                current += plain[i + 1]
                i += 1
            elif c == '"':
                quoted = False
            else:
                current += c
        elif c == " ":
            if current is not None:
                args.append(current)
            current = None
        elif c == '"':
            quoted, current = True, current or ""
        else:
            current = (current or "") + c
        i += 1
    if quoted:
        raise ValueError("unterminated quote in Exec: " + value)
    if current is not None:
        args.append(current)
    out = []
    for arg in args:
        if "%" in arg.replace("%%", ""):
            raise ValueError("unexpected field code in Exec: " + value)
        out.append(arg.replace("%%", "%"))
    return out


def wait_for(predicate, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = predicate()
        if result:
            return result
        time.sleep(0.2)
    raise AssertionError("timed out waiting for " + what)


def running(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(")")[-1].split()[0] != "Z"
    except FileNotFoundError:
        return False


class InstalledCopy(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="corvalent-install-")
        self.home = os.path.join(self.tmp, "home")
        os.makedirs(self.home)
        self.env = dict(os.environ, HOME=self.home)
        for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
            self.env.pop(name, None)
        self.pids = []

    def tearDown(self):
        for pid in self.pids:
            if running(pid):
                os.kill(pid, signal.SIGKILL)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def install(self, prefix):
        subprocess.run([ARGS.cmake, "--install", ARGS.build, "--prefix", prefix],
                       env=self.env, check=True, stdout=subprocess.DEVNULL)

    def check_install(self, prefix, datadir, extra_in_prefix=()):
        self.assertEqual(sorted(os.listdir(prefix)),
                         sorted(["corvalent", "help.html", *extra_in_prefix]))
        exe = os.path.join(prefix, "corvalent")
        self.assertTrue(os.access(exe, os.X_OK))
        dynamic = subprocess.run(["readelf", "-d", exe], capture_output=True, text=True).stdout
        for line in dynamic.splitlines():
            if "RPATH" in line or "RUNPATH" in line:
                self.assertNotIn(os.path.realpath(ARGS.build), line)

        entry_path = os.path.join(datadir, "applications", "corvalent.desktop")
        check = subprocess.run(["desktop-file-validate", entry_path],
                               capture_output=True, text=True)
        self.assertEqual((check.returncode, check.stdout + check.stderr), (0, ""))
        entry = desktop_entry(entry_path)
        self.assertEqual(exec_arguments(entry["Exec"]), [exe])
        self.assertEqual(entry["Icon"], "corvalent")
        self.assertEqual(entry.get("StartupWMClass"), "corvalent")

        icons = os.path.join(datadir, "icons", "hicolor")
        for size in ICON_SIZES:
            self.assertTrue(os.path.isfile(os.path.join(icons, size, "apps", "corvalent.png")),
                            size)
        # The menu shows the same picture the running window carries.
        with open(os.path.join(icons, "scalable", "apps", "corvalent.svg"), "rb") as a, \
                open(os.path.join(ARGS.source, "resources", "icons", "app-icon.svg"), "rb") as b:
            self.assertEqual(a.read(), b.read())
        return entry_path

    def start_from_entry(self, entry_path, prefix):
        """Starts the program as a desktop would, from the entry, and closes it again."""
        exe = os.path.join(prefix, "corvalent")
        state = os.path.join(prefix, "setInit.txt")
        workdir = os.path.join(self.tmp, "elsewhere")
        os.makedirs(workdir, exist_ok=True)
        if shutil.which("gio"):
            command = ["gio", "launch", entry_path]
        else:
            command = exec_arguments(desktop_entry(entry_path)["Exec"])
        launcher = subprocess.Popen(command, env=self.env, cwd=workdir,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def window():
            found = subprocess.run(["xdotool", "search", "--name", CAPTION],
                                   capture_output=True, text=True).stdout.split()
            return found[0] if found else None
        wid = wait_for(window, 90, "the main window")
        pid = int(subprocess.run(["xdotool", "getwindowpid", wid], capture_output=True,
                                 text=True, check=True).stdout)
        self.pids.append(pid)
        self.assertEqual(os.path.realpath(f"/proc/{pid}/exe"), os.path.realpath(exe))
        wm_class = subprocess.run(["xprop", "-id", wid, "WM_CLASS"], capture_output=True,
                                  text=True).stdout
        self.assertIn('"corvalent", "corvalent"', wm_class)

        def state_written():
            try:
                with open(state, encoding="latin-1") as f:
                    return f.read() == ARGS.service_home
            except OSError:
                return False
        wait_for(state_written, 60, "setInit.txt in the application folder")
        self.assertFalse(os.path.exists(os.path.join(workdir, "setInit.txt")))

        os.kill(pid, signal.SIGTERM)
        launcher.wait(timeout=30)
        wait_for(lambda: not running(pid), 30, "the program to end")
        wait_for(lambda: window() is None, 30, "the window to go")

    def test_prefix_in_home_puts_the_entry_in_the_users_data_folder(self):
        prefix = os.path.join(self.home, ".local", "opt", "corvalent")
        self.install(prefix)
        entry = self.check_install(prefix, os.path.join(self.home, ".local", "share"))
        self.start_from_entry(entry, prefix)

    def test_prefix_elsewhere_keeps_everything_under_it(self):
        prefix = os.path.join(self.tmp, "Corvalent Apps", 'it\'s "$HOME" `x`', "corvalent")
        self.install(prefix)
        entry = self.check_install(prefix, os.path.join(prefix, "share"), ["share"])
        self.assertFalse(os.path.exists(os.path.join(self.home, ".local")))
        self.start_from_entry(entry, prefix)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--service-home", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)

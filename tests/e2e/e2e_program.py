#!/usr/bin/env python3
"""The built program as a user meets it.

Runs the executable of a build whose service home address is http://127.0.0.1:<port>,
copied into a fresh application folder, under an X server of its own, against the
local stand-in service (demo/service.py) bound to that port. Everything is done through
the keyboard and the mouse with xdotool; what the program did is read back from the
service's record of requests, from the files in the application folder and from a
stand-in "xdg-open" that records what it was asked to open, and with which of the
variables the program sets for itself.

Besides the user's own session, the program's life in a desktop session: the signals a
log-out, a closed terminal and Ctrl+C send end it as File > Exit does (the login cookie
survives), a second start hands over to the running program and ends, a killed run's lock
and socket do not block the next start, and a plain start prints nothing but the root note.

Exit status: 0 passed, 1 failed, 77 skipped (xdotool or Xvfb missing).
"""

import argparse
import base64
import glob
import importlib.util
import json
import os
import select
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.parse

SKIP = 77
CAPTION = "Dure Rudaruza RAZ udi Zuv IRA Radu"
SCREEN = (1280, 1024)
FORM_TYPE = "application/x-www-form-urlencoded"
LOGIN_PATH = "/ca/features/logincheck.cfm"
QUERY_PATH = "/ca/features/findAddNewLinks.cfm"
LOADED_PATH = "/_loaded"
USER = "demo user"
PASSWORD = "p&ss+word%"

# What differs between the two front ends' builds of the program (--frontend).
FRONTENDS = {
    "qt": {
        # What the program sets for itself; the programs it starts must get the user's values.
        "program_variables": ("QTWEBENGINE_CHROMIUM_FLAGS", "QT_QUICK_BACKEND",
                              "QT_XCB_GL_INTEGRATION"),
        # All a plain start may print, and only as root.
        "root_note": b"Running as root: starting the web engine with --no-sandbox\n",
        # Written by the engine's sandboxed helper processes themselves, past Qt's logging:
        # inside the sandbox (on for every user but root) fontconfig cannot read its
        # configuration.
        "engine_child_lines": (b"Fontconfig error: Cannot load default config file",),
        "environment": {"QT_QPA_PLATFORM": "xcb"},
        "session_bus": False,
        # A user's own setting that turns the toolkit's and engine's reports back on, and a
        # line a start then prints.
        "reports_on": [("QT_LOGGING_RULES", "qt.webenginecontext.info=true",
                        b"Init Parameters")],
    },
    "gtk": {
        # The engine runs sandboxed for root too: a plain start prints nothing at all.
        "program_variables": (),
        "root_note": None,
        "engine_child_lines": (),
        "environment": {"GDK_BACKEND": "x11"},
        # The engine's web processes look for the accessibility bus through the session bus,
        # and say on the terminal when there is none.
        "session_bus": True,
        "reports_on": [("G_MESSAGES_DEBUG", "all", b"-DEBUG: "),
                       ("QT_LOGGING_RULES", "corvalent.*.info=true", b"corvalent.shell: ")],
    },
}
FRONTEND = FRONTENDS["qt"]


def use_frontend(name):
    """The program under test is the named front end's build."""
    global FRONTEND
    FRONTEND = FRONTENDS[name]


def px(twips):
    """Control positions are given in twips; 15 twips are one pixel."""
    return int(twips / 15 + 0.5)


# The main window's client area is 11775 x 9810 twips below the menu bar.
CLIENT_HEIGHT = px(9810)
# Tab strip at Left 0, Top 600 of the client area; its tabs sit along its top edge.
# Tab 1 "Corvalent" is about 80 px wide with the default font, tab 2 "Site Browser"
# follows it: 130 px lies well inside tab 2 for any usual font size.
SITE_TAB = (130, px(600) + 11)
# The address box, moved by start-up to Left 840, Top 1080 (height 315).
ADDRESS_BOX = (px(840) + 100, px(1080) + px(315) // 2)
# "Set Homepage" dialog: Command1 at Left 660, Top 2400, 3495 x 375.
SET_HOMEPAGE_BUTTON = (px(660 + 3495 // 2), px(2400 + 375 // 2))
# A corner of the page in view, outside anything on it: the panes are moved by start-up
# to Left 0, Top 1400. A click there gives the page the keyboard, and Tab from there
# reaches the page's first link.
PAGE_CORNER = (8, px(1400) + 8)
# A page of the demo site the service answers late, so a load of it can be stopped.
SLOW_PATH = "/site/slow.html"
SLOW_SECONDS = 4
# Where the pointer rests between clicks: off every window, so no tooltip shows.
REST = (SCREEN[0] - 4, SCREEN[1] - 4)


class Failure(Exception):
    pass


def form_encode(text):
    """A form value as the program sends it: Windows-1252 bytes, A-Z a-z 0-9 * - . _
    kept, the space as "+", every other byte as %XX in upper-case hex."""
    out = []
    for b in text.encode("cp1252"):
        c = chr(b)
        if c.isascii() and (c.isalnum() or c in "*-._"):
            out.append(c)
        elif c == " ":
            out.append("+")
        else:
            out.append("%%%02X" % b)
    return "".join(out)


def stray_output(output, as_root):
    """The lines of a run's output beyond what a plain run may print."""
    lines = [l for l in (output or b"").splitlines(keepends=True)
             if not l.startswith(FRONTEND["engine_child_lines"])]
    if as_root and FRONTEND["root_note"] and lines[:1] == [FRONTEND["root_note"]]:
        lines = lines[1:]
    return lines


def add_frontend_argument(parser):
    parser.add_argument("--frontend", choices=sorted(FRONTENDS), default="qt",
                        help="the front end the program was built with")


def wait_for(what, condition, timeout=30.0, interval=0.1):
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("timed out after %g s waiting for %s" % (timeout, what))
        time.sleep(interval)


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def second_start(x, cwd, log, first_window, init_path, command=None):
    """Starts the program again while it runs and waits for that start to end. What went
    wrong with it, as a list: it should end with status 0, print nothing, open no second
    window and leave setInit.txt unwritten."""
    before = (read_bytes(init_path), os.stat(init_path).st_mtime_ns)
    second = Program(x, cwd, None, log, command)
    try:
        status = second.wait_exit()
    finally:
        second.kill()
    problems = []
    if status != 0:
        problems.append("the second start ended with status %d" % status)
    output = read_bytes(second.log_path)
    if output:
        problems.append("the second start printed %r" % output)
    windows = x.visible_windows("^%s$" % CAPTION)
    if windows != [first_window]:
        problems.append("windows %r, expected the first start's %d only" % (windows, first_window))
    if (read_bytes(init_path), os.stat(init_path).st_mtime_ns) != before:
        problems.append("setInit.txt was written")
    return problems


def port_is_free(port):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        s.bind(("127.0.0.1", port))
        return True
    except OSError:
        return False
    finally:
        s.close()


def stop_process(proc):
    """Asks a child to end, and ends it when it does not within 10 s."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class Display:
    """An Xvfb of our own on a free display number."""

    def __init__(self, log):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % SCREEN,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        os.close(w)
        # The number arrives with a line break once the server accepts clients; the
        # pipe stays open until then, for a write to a closed pipe kills the server.
        text = b""
        end = time.monotonic() + 30
        try:
            while not text.endswith(b"\n") and time.monotonic() < end:
                ready, _, _ = select.select([r], [], [], max(0.0, end - time.monotonic()))
                chunk = os.read(r, 64) if ready else b""
                if not chunk:
                    break
                text += chunk
        finally:
            os.close(r)
        number = text.decode().strip() if text.endswith(b"\n") else ""
        if not number:
            self.stop()
            raise Failure("Xvfb did not start (see e2e-xvfb.log)")
        self.name = ":" + number

    def stop(self):
        stop_process(self.proc)


class SessionBus:
    """A D-Bus session bus of our own, as a desktop session has one; its log goes with the
    display's. None of it when dbus-daemon is missing."""

    def __init__(self, log):
        self.proc = None
        self.address = None
        if not shutil.which("dbus-daemon"):
            return
        self.proc = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=log, text=True)
        ready, _, _ = select.select([self.proc.stdout], [], [], 20)
        line = self.proc.stdout.readline().strip() if ready else ""
        if line:
            self.address = line
        else:
            self.stop()

    def stop(self):
        if self.proc:
            stop_process(self.proc)


class Service:
    """demo/service.py on the fixed port, recording to a file."""

    def __init__(self, script, port, record, log, extra_args=()):
        self.record = record
        self.proc = subprocess.Popen(
            [sys.executable, script, "--port", str(port), "--record", record, *extra_args],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=log, text=True)
        ready, _, _ = select.select([self.proc.stdout], [], [], 20)
        line = self.proc.stdout.readline() if ready else ""
        if not line.startswith("PORT "):
            self.stop()
            raise Failure("the demo service did not start on 127.0.0.1:%d (see e2e-service.log)"
                          % port)

    def requests(self):
        try:
            with open(self.record, encoding="utf-8") as f:
                lines = f.read().split("\n")
        except OSError:
            return []
        # The last piece is empty, or a line still being written.
        return [Request(json.loads(l)) for l in lines[:-1] if l]

    def mark(self):
        return len(self.requests())

    def since(self, mark):
        return self.requests()[mark:]

    def wait(self, what, match, since, timeout=30.0):
        return wait_for(what, lambda: next((r for r in self.since(since) if match(r)), None),
                        timeout)

    def stop(self):
        stop_process(self.proc)


class Request:
    def __init__(self, entry):
        self.method = entry["method"]
        self.path = entry["path"]
        self.headers = entry["headers"]
        self.body = base64.b64decode(entry["body"])
        self.set_cookie = entry.get("set_cookie")

    def header(self, name):
        values = [v for k, v in self.headers if k.lower() == name.lower()]
        return values[0] if len(values) == 1 else values or None

    def __repr__(self):
        return "%s %s Content-Type=%r body=%r" % (self.method, self.path,
                                                 self.header("Content-Type"), self.body)


class X:
    """xdotool and friends on our display."""

    def __init__(self, display, env):
        self.env = dict(env, DISPLAY=display)

    def run(self, *args, check=True):
        p = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=30)
        if check and p.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(args), p.stderr.strip()))
        return p.stdout

    def xdotool(self, *args, check=True):
        return self.run("xdotool", *args, check=check)

    def visible_windows(self, name):
        out = self.xdotool("search", "--onlyvisible", "--name", name, check=False)
        return [int(w) for w in out.split()]

    def geometry(self, window):
        out = self.xdotool("getwindowgeometry", "--shell", str(window))
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def focus(self, window):
        # No window manager: the input focus is set by hand.
        self.xdotool("windowfocus", str(window))
        wait_for("the input focus on window %d" % window,
                 lambda: self.xdotool("getwindowfocus", check=False).strip() == str(window),
                 timeout=10)

    def key(self, *keys):
        self.xdotool("key", "--delay", "80", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "40", "--", text)

    def click(self, x, y):
        self.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
        self.xdotool("mousemove", "--sync", str(REST[0]), str(REST[1]))

    def popups(self):
        """The program's mapped windows: a menu that opens adds one."""
        out = self.xdotool("search", "--onlyvisible", "--classname", "corvalent", check=False)
        return [int(w) for w in out.split()]

    def screenshot(self, path):
        try:
            xwd = subprocess.run(["xwd", "-root", "-silent"], env=self.env,
                                 capture_output=True, timeout=30, check=True)
            subprocess.run(["convert", "xwd:-", "png:" + path], input=xwd.stdout,
                           capture_output=True, timeout=60, check=True)
            return True
        except (OSError, subprocess.SubprocessError):
            return False


class Program:
    """One run of the copied executable, or of the given command."""

    def __init__(self, x, app, env, log_path, command=None):
        self.x = x
        self.app = app
        self.log_path = log_path
        self.log = open(log_path, "ab")
        self.proc = subprocess.Popen(
            command or [os.path.join(app, "corvalent")], cwd=app,
            env=dict(x.env, **env) if env else x.env,
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
            start_new_session=True)
        self.window = None

    def wait_window(self, timeout=90.0):
        def shown():
            if self.proc.poll() is not None:
                raise Failure("the program ended with status %s before its window showed"
                              % self.proc.returncode)
            found = self.x.visible_windows("^%s$" % CAPTION)
            return found[0] if found else None
        self.window = wait_for('the window "%s"' % CAPTION, shown, timeout, 0.25)
        return self.window

    def client_origin(self):
        # Without a window manager the window has no frame; its client area of
        # 11775 x 9810 twips starts below the menu bar, whose height is the excess.
        x, y, _, height = self.x.geometry(self.window)
        return x, y + height - CLIENT_HEIGHT

    def focus(self):
        self.x.focus(self.window)

    def click_client(self, point):
        ox, oy = self.client_origin()
        self.x.click(ox + point[0], oy + point[1])

    def menu(self, access_key, *keys):
        """Alt+<access key> opens a menu with its first item active; then the keys."""
        self.focus()
        before = set(self.x.popups())
        self.x.key("alt+" + access_key)
        menu = wait_for("the menu of Alt+%s to open" % access_key,
                        lambda: set(self.x.popups()) - before, timeout=10)
        self.x.key(*keys)
        wait_for("the menu to close", lambda: not (set(self.x.popups()) & menu), timeout=10)

    def wait_exit(self, timeout=30.0):
        wait_for("the program to end", lambda: self.proc.poll() is not None, timeout, 0.2)
        return self.proc.returncode

    def stacked_above(self, other):
        """Whether the program's window lies above the other window (no window manager:
        both are children of the root window, listed from the top)."""
        out = self.x.run("xwininfo", "-root", "-children")
        order = [int(line.split()[0], 16) for line in out.splitlines()
                 if line.strip().startswith("0x")]
        return (self.window in order and other in order
                and order.index(self.window) < order.index(other))

    def kill(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
                self.proc.wait(10)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    os.killpg(self.proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.proc.wait()
        self.log.close()


def set_homepage(x, program, text, confirm, stored):
    """Tools > Set site browser homepage: types the text into the dialog and confirms it
    with a click on "Set Homepage" or with Enter; then the file at the path stored holds
    it and the dialog has closed."""
    program.menu("t", "s")
    dialog = wait_for('the "Set Homepage" dialog',
                      lambda: (x.visible_windows("^Set Homepage$") or [None])[0], timeout=15)
    x.focus(dialog)
    x.key("ctrl+a")
    x.type(text)
    if confirm == "click":
        left, top, _, _ = x.geometry(dialog)
        x.click(left + SET_HOMEPAGE_BUTTON[0], top + SET_HOMEPAGE_BUTTON[1])
    else:
        x.key("Return")
    expected = text.encode("cp1252")
    wait_for("%s to hold %r" % (stored, expected), lambda: read_bytes(stored) == expected,
             timeout=15)
    wait_for("the dialog to close", lambda: not x.visible_windows("^Set Homepage$"),
             timeout=15)


class Session:
    """What a scripted session of the program has, here and in the package install test:
    its named steps and their failures, its artifacts (named with its prefix), the X
    server and stand-in service it runs against, and the program it started."""

    # The errors a step reports as its failure; any other ends the session.
    STEP_ERRORS = (Failure,)

    def __init__(self, args, prefix):
        self.args = args
        self.prefix = prefix
        self.failures = []
        self.program = None
        self.display = self.service = self.x = self.bus = None

    def artifact(self, name):
        return os.path.join(self.args.artifacts, name)

    def step(self, name, action):
        print("--- %s" % name, flush=True)
        try:
            action()
            print("    ok", flush=True)
            return True
        except self.STEP_ERRORS as e:
            self.failures.append("%s: %s" % (name, e))
            print("    FAILED: %s" % e, flush=True)
            if self.x:
                shot = self.artifact("%sfailed-%d.png" % (self.prefix, len(self.failures)))
                if self.x.screenshot(shot):
                    print("    screenshot: %s" % shot, flush=True)
            return False

    def start_display_and_service(self, env, xvfb_log, service_log, service_args=()):
        self.display = Display(xvfb_log)
        self.x = X(self.display.name, env)
        if FRONTEND["session_bus"]:
            self.bus = SessionBus(xvfb_log)
            if self.bus.address:
                self.x.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
        self.service = Service(os.path.join(self.args.demo, "service.py"), self.args.port,
                               os.path.join(self.tmp, "requests.jsonl"), service_log,
                               service_args)
        self.x.xdotool("mousemove", str(REST[0]), str(REST[1]))

    def end_program(self):
        if self.program:
            self.program.kill()
            self.program = None

    def stop_all(self):
        """Ends the program, then the service and the display."""
        self.end_program()
        for part in (self.service, self.bus, self.display):
            if part:
                part.stop()


def report(failures, program_log, passed):
    """Prints the outcome; the exit status."""
    if failures:
        print("\n%d check(s) failed:" % len(failures))
        for f in failures:
            print("  - " + f)
        print("program output: %s" % program_log)
        return 1
    print(passed)
    return 0


class Run(Session):
    """The whole session: display, service, application folder and the checks."""

    def __init__(self, args):
        super().__init__(args, "e2e-")
        self.home = "http://127.0.0.1:%d" % args.port
        self.site_home = self.home + "/site/index.html"
        os.makedirs(args.artifacts, exist_ok=True)
        for old in os.listdir(args.artifacts):
            if old.startswith("e2e-"):
                path = os.path.join(args.artifacts, old)
                if os.path.isdir(path):
                    shutil.rmtree(path)
                else:
                    os.remove(path)
        self.tmp = tempfile.mkdtemp(prefix="corvalent-e2e-")
        self.app = os.path.realpath(os.path.join(self.tmp, "app"))
        os.makedirs(self.app)
        shutil.copy2(args.program, os.path.join(self.app, "corvalent"))
        shutil.copy2(args.help_file, os.path.join(self.app, "help.html"))
        self.opened = os.path.join(self.tmp, "opened.txt")
        self.opener_env = os.path.join(self.tmp, "opener-env.txt")
        self.env = self.program_environment()
        self.xvfb_log = open(self.artifact("e2e-xvfb.log"), "wb")
        self.service_log = open(self.artifact("e2e-service.log"), "wb")

    def set_up(self):
        self.start_display_and_service(
            self.env, self.xvfb_log, self.service_log,
            ("--delay-path", SLOW_PATH, "--delay", str(SLOW_SECONDS)))

    def program_environment(self):
        bin_dir = os.path.join(self.tmp, "bin")
        os.makedirs(bin_dir)
        opener = os.path.join(bin_dir, "xdg-open")
        with open(opener, "w") as f:
            f.write("#!/bin/sh\n# Stand-in for the desktop's opener: records its arguments and\n"
                    "# the variables the program sets for itself.\n"
                    "printf '%%s\\n' \"$*\" >> %s\n" % shlex.quote(self.opened))
            for name in FRONTEND["program_variables"]:
                f.write("printf '%%s=%%s\\n' %s \"${%s-<unset>}\" >> %s\n"
                        % (name, name, shlex.quote(self.opener_env)))
        os.chmod(opener, 0o755)
        home = os.path.join(self.tmp, "home")
        runtime = os.path.join(self.tmp, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        env = dict(os.environ)
        for name in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "DESKTOP_SESSION",
                     "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "BROWSER",
                     "DEFAULT_BROWSER", "SESSION_MANAGER") + FRONTEND["program_variables"]:
            env.pop(name, None)
        env.update({
            "PATH": bin_dir + os.pathsep + env.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CURRENT_DESKTOP": "",
            "LC_ALL": "C.UTF-8",
        })
        env.update(FRONTEND["environment"])
        return env

    def file(self, name):
        return os.path.join(self.app, name)

    def start(self):
        self.program = Program(self.x, self.app, self.env, self.artifact("e2e-program.log"))
        self.program.wait_window()
        return self.program

    def exit_through_menu(self):
        self.program.menu("f", "e")
        status = self.program.wait_exit()
        if status != 0:
            raise Failure("the program ended with status %d" % status)

    # --- the sessions -------------------------------------------------------------------

    def first_start(self):
        mark = self.service.mark()
        self.start()
        expected = self.home.encode("ascii")
        wait_for("setInit.txt to hold %r" % expected,
                 lambda: read_bytes(self.file("setInit.txt")) == expected)
        self.x.screenshot(self.artifact("e2e-first-start.png"))
        for name in ("setHomepage.txt", "pd1.txt"):
            if os.path.lexists(self.file(name)):
                raise Failure("start-up created %s" % name)
        if self.service.since(mark):
            raise Failure("with no files the panes should stay blank, yet the service got %r"
                          % self.service.since(mark))
        self.exit_through_menu()

    def second_start(self):
        mark = self.service.mark()
        self.start()
        got = self.service.wait("GET / from the service pane",
                                lambda r: r.path == "/", mark)
        if got.method != "GET" or got.body:
            raise Failure("the service home was asked for with %r" % got)
        self.service.wait("the service home page to finish loading",
                          lambda r: r.path == LOADED_PATH + "?%2F", mark)
        # The page is drawn shortly after it has loaded.
        time.sleep(1.0)
        shot = self.artifact("e2e-start.png")
        if self.x.screenshot(shot):
            print("    screenshot: %s" % shot, flush=True)
        self.exit_through_menu()

    def start_with_credentials(self):
        # Loaded from the source tree, which must stay free of byte-code caches.
        sys.dont_write_bytecode = True
        spec = importlib.util.spec_from_file_location(
            "scramble", os.path.join(self.args.demo, "scramble.py"))
        scramble = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(scramble)
        scramble.write_credentials(self.file("pd1.txt"), USER, PASSWORD)
        with open(self.file("setHomepage.txt"), "wb") as f:
            f.write(self.site_home.encode("ascii"))
        self.credentials = read_bytes(self.file("pd1.txt"))
        mark = self.service.mark()
        self.start()
        login = self.service.wait("the login post", lambda r: r.path == LOGIN_PATH, mark)
        expected = ("UserLogin=%s&UserPassword=%s"
                    % (form_encode(USER), form_encode(PASSWORD))).encode("ascii")
        if expected != b"UserLogin=demo+user&UserPassword=p%26ss%2Bword%25":
            raise Failure("the test's own form encoder is wrong: %r" % expected)
        problems = []
        if login.method != "POST":
            problems.append("method %s" % login.method)
        if login.body != expected:
            problems.append("body %r, expected %r" % (login.body, expected))
        if login.header("Content-Type") != FORM_TYPE:
            problems.append("Content-Type %r" % login.header("Content-Type"))
        if problems:
            raise Failure("login post: " + "; ".join(problems))
        self.service.wait("the homepage in the site-browser pane",
                          lambda r: r.method == "GET" and r.path == "/site/index.html", mark)
        self.service.wait("the homepage to finish loading",
                          lambda r: r.path == LOADED_PATH + "?%2Fsite%2Findex.html", mark)
        # The page events reach the address box just after the page has loaded.
        time.sleep(0.5)
        self.x.screenshot(self.artifact("e2e-login.png"))

    def site_query(self, search_type, keyword, trigger):
        mark = self.service.mark()
        trigger()
        got = self.service.wait("the site query (searchType=%d)" % search_type,
                                lambda r: r.path == QUERY_PATH, mark)
        expected = ("searchType=%d&keyword=%s" % (search_type, form_encode(keyword))).encode()
        if got.method != "POST" or got.body != expected or got.header("Content-Type") != FORM_TYPE:
            raise Failure("got %r, expected POST %s with body %r" % (got, FORM_TYPE, expected))

    def get_site_info(self):
        def press():
            self.program.focus()
            self.x.key("ctrl+s")
        self.site_query(0, self.site_home, press)

    def get_links_to_typed_text(self):
        typed = "http://a.example/p?x=1&y=2 z"

        def type_then_menu():
            self.program.focus()
            self.program.click_client(SITE_TAB)
            self.program.click_client(ADDRESS_BOX)
            self.x.key("ctrl+a")
            self.x.type(typed)
            # Tools: "Get site info" is active when the menu opens, the next item follows.
            self.program.menu("t", "Down", "Return")
        self.site_query(1, typed, type_then_menu)

    def enter_in_address_box(self):
        address = self.home + "/site/about.html"
        mark = self.service.mark()
        self.program.focus()
        self.program.click_client(SITE_TAB)
        self.program.click_client(ADDRESS_BOX)
        self.x.key("ctrl+a")
        self.x.type(address)
        self.x.key("Return")
        self.service.wait("GET /site/about.html after Enter in the address box",
                          lambda r: r.method == "GET" and r.path == "/site/about.html", mark,
                          timeout=20)

    # --- keys and context menus while the page has the keyboard ---------------------------

    def focus_page(self):
        """A click on the page in view: the page has the keyboard."""
        self.program.focus()
        self.program.click_client(PAGE_CORNER)

    def wait_get(self, what, path, mark, timeout=20):
        return self.service.wait(what, lambda r: r.method == "GET" and r.path == path, mark,
                                 timeout)

    def wait_loaded(self, path, mark):
        self.service.wait("%s to finish loading" % path,
                          lambda r: r.path == LOADED_PATH + "?" + urllib.parse.quote(path, ""),
                          mark)

    def history_keys(self):
        """F5, Alt+Left and Alt+Right on the site browser's page (about.html after
        index.html). F5 asks the server again; Back and Forward may show the page kept in
        the engine's back-forward cache, which the demo pages report as shown all the same."""
        self.program.focus()
        self.program.click_client(SITE_TAB)
        self.focus_page()
        for key, path, fetched in (("F5", "/site/about.html", True),
                                   ("alt+Left", "/site/index.html", False),
                                   ("alt+Right", "/site/about.html", False)):
            mark = self.service.mark()
            self.x.key(key)
            if fetched:
                self.wait_get("GET %s after %s" % (path, key), path, mark)
            self.wait_loaded(path, mark)

    def link_menu_query(self):
        """Shift+F10 on the page's first link (the service home, "/"), then the menu's last
        entry, "Get links to this link"."""
        def press():
            self.focus_page()
            self.x.key("Tab")
            before = set(self.x.popups())
            self.x.key("shift+F10")
            menu = wait_for("the context menu to open",
                            lambda: set(self.x.popups()) - before, timeout=10)
            self.x.key("Up", "Return")
            wait_for("the menu to close", lambda: not (set(self.x.popups()) & menu), timeout=10)
        self.site_query(1, self.home + "/", press)

    def open_service_link_in_site_browser(self):
        """From the site browser's page, Ctrl+Shift+Tab shows the service pane; the Menu key
        on its first link (the service home), then "Open link in Site Browser". Ctrl+S
        then asks about the address the site browser shows."""
        self.program.focus()
        self.program.click_client(SITE_TAB)
        self.focus_page()
        self.x.key("ctrl+shift+Tab")
        self.focus_page()
        self.x.key("Tab")
        mark = self.service.mark()
        before = set(self.x.popups())
        self.x.key("Menu")
        menu = wait_for("the context menu to open", lambda: set(self.x.popups()) - before,
                        timeout=10)
        # The program's three entries come last: the link is opened by the first of them.
        self.x.key("Up", "Up", "Up", "Return")
        wait_for("the menu to close", lambda: not (set(self.x.popups()) & menu), timeout=10)
        self.wait_get("GET / in the site browser", "/", mark)
        self.wait_loaded("/", mark)
        # The page events reach the address box just after the page has loaded.
        time.sleep(0.5)
        self.site_query(0, self.home + "/", lambda: self.x.key("ctrl+s"))

    def other_pane_and_address_keys(self):
        """From the service pane's page, Ctrl+Tab shows the site browser (F5 reloads its
        page, "/"); Ctrl+L selects the address box's text, so typing replaces it."""
        self.focus_page()
        self.x.key("ctrl+Tab")
        mark = self.service.mark()
        self.x.key("F5")
        self.wait_get("GET / after Ctrl+Tab and F5", "/", mark)
        self.wait_loaded("/", mark)
        typed = self.home + "/site/links.html?from=keys"
        mark = self.service.mark()
        self.x.key("ctrl+l")
        self.x.type(typed)
        self.x.key("Return")
        self.wait_get("GET of the address typed after Ctrl+L", "/site/links.html?from=keys", mark)
        self.wait_loaded("/site/links.html?from=keys", mark)

    def escape_stops(self):
        """Alt+D and a page that answers late; Esc on the page stops it: it never loads."""
        self.focus_page()
        mark = self.service.mark()
        self.x.key("alt+d")
        self.x.type(self.home + SLOW_PATH)
        self.x.key("Return")
        self.wait_get("GET %s" % SLOW_PATH, SLOW_PATH, mark)
        self.focus_page()
        self.x.key("Escape")
        time.sleep(SLOW_SECONDS + 2)
        loaded = [r for r in self.service.since(mark) if r.path.startswith(LOADED_PATH)]
        if loaded:
            raise Failure("the page loaded after Esc: %r" % loaded)

    def help_key(self):
        self.focus_page()
        self.x.key("F1")
        self.check_opened(3)

    def homepage_dialog(self, text, confirm):
        set_homepage(self.x, self.program, text, confirm, self.file("setHomepage.txt"))

    def home_command(self):
        mark = self.service.mark()
        self.program.menu("n", "h")
        self.service.wait("GET of the stored homepage",
                          lambda r: r.method == "GET" and r.path == "/site/links.html?from=dialog",
                          mark)

    def opened_paths(self):
        data = read_bytes(self.opened)
        return data.decode("utf-8", "replace").splitlines() if data else []

    def check_opened(self, count):
        lines = wait_for("xdg-open to be run (%d)" % count,
                         lambda: len(self.opened_paths()) >= count and self.opened_paths(),
                         timeout=20)
        arg = lines[count - 1]
        path = urllib.parse.unquote(urllib.parse.urlsplit(arg).path) \
            if arg.startswith("file:") else arg
        expected = os.path.join(self.app, "help.html")
        if path != expected:
            raise Failure("xdg-open got %r, expected %r" % (arg, expected))
        # The user set none of them; the program sets at least the engine's flags as root.
        variables = FRONTEND["program_variables"]
        data = read_bytes(self.opener_env) or b""
        seen = data.decode("utf-8", "replace").splitlines()[-len(variables):] if variables else []
        if seen != ["%s=<unset>" % name for name in variables]:
            raise Failure("xdg-open did not get the user's environment: %r" % seen)

    def help_shortcut(self):
        self.program.focus()
        self.x.key("ctrl+h")
        self.check_opened(1)

    def help_menu(self):
        self.program.menu("h", "Return")
        self.check_opened(2)

    def faq_menu(self):
        mark = self.service.mark()
        self.program.menu("h", "Down", "Return")
        self.service.wait("GET /faq.cfm", lambda r: r.method == "GET" and r.path == "/faq.cfm",
                          mark)

    def exit_last(self):
        self.exit_through_menu()
        expected = {
            "setInit.txt": self.home.encode("ascii"),
            "setHomepage.txt": (self.home + "/site/about.html?from=enter").encode("ascii"),
            "pd1.txt": self.credentials,
        }
        for name, content in expected.items():
            if read_bytes(self.file(name)) != content:
                raise Failure("%s holds %r after the run, expected %r"
                              % (name, read_bytes(self.file(name)), content))

    def wait_login(self, mark):
        """The login post since mark, once its answer has loaded; its new cookie is kept."""
        login = self.service.wait("the login post", lambda r: r.path == LOGIN_PATH, mark)
        if not login.set_cookie:
            raise Failure("the service set no cookie on the login post")
        self.session = login.set_cookie
        self.service.wait("the login answer to finish loading",
                          lambda r: r.path == LOADED_PATH + "?%2Fca%2Ffeatures%2Flogincheck.cfm",
                          mark)
        return login

    def login_then_exit(self):
        """The service sets a new login cookie; File > Exit follows at once."""
        mark = self.service.mark()
        self.start()
        self.wait_login(mark)
        self.exit_through_menu()

    def cookie_after_exit(self, how="File > Exit"):
        mark = self.service.mark()
        self.start()
        got = self.service.wait("the login post", lambda r: r.path == LOGIN_PATH, mark)
        cookies = [c.strip() for c in (got.header("Cookie") or "").split(";")]
        if self.session not in cookies:
            raise Failure("the login post came with the cookie %r, expected %r (set just "
                          "before the last %s)" % (got.header("Cookie"), self.session, how))
        self.exit_through_menu()

    # --- the program in a desktop session -----------------------------------------------

    def lock_file(self):
        return os.path.join(self.env["XDG_DATA_HOME"], "corvalent", "instance.lock")

    def sockets(self):
        return glob.glob(os.path.join(self.env["XDG_RUNTIME_DIR"], "corvalent-*"))

    def start_logged(self, name, extra_env=None):
        """A start whose output goes to a log of its own."""
        log = self.artifact("e2e-%s.log" % name)
        self.program = Program(self.x, self.app, extra_env, log)
        return self.program

    def output_of(self, program):
        return read_bytes(program.log_path) or b""

    def plain_start_output(self, setting, expected):
        """A start and File > Exit: with no setting of the user's it prints nothing (as root,
        on Qt, the note); the user's own setting (variable, value) still turns the reports
        on."""
        extra = {setting[0]: setting[1]} if setting else None
        program = self.start_logged(
            "output-%s" % (setting[0] if setting else "plain").lower(), extra)
        mark = self.service.mark()
        program.wait_window()
        self.wait_login(mark)
        self.exit_through_menu()
        output = self.output_of(program)
        if expected is None:
            stray = stray_output(output, os.geteuid() == 0)
            if stray:
                raise Failure("a plain start printed %r" % stray)
        elif expected not in output:
            raise Failure("with %s=%s the output lacks %r: %r"
                          % (setting[0], setting[1], expected, output[-2000:]))

    def login_then_signal(self, signum, to_group):
        """The service sets a new login cookie; the signal comes 2 s later, before the
        engine would write cookies out by itself. It ends as File > Exit does: status 0,
        lock and socket gone. Sent to the program alone, it prints nothing either; sent to
        its process group, the engine's helper processes end at once and the engine may
        say so in its own log lines."""
        name = signal.Signals(signum).name
        program = self.start_logged(name)
        mark = self.service.mark()
        program.wait_window()
        self.wait_login(mark)
        time.sleep(2.0)
        if to_group:
            os.killpg(program.proc.pid, signum)
        else:
            os.kill(program.proc.pid, signum)
        status = program.wait_exit()
        problems = []
        if status != 0:
            problems.append("ended with status %d, expected 0" % status)
        left = [p for p in [self.lock_file()] + self.sockets() if os.path.exists(p)]
        if left:
            problems.append("left %s behind" % ", ".join(left))
        stray = stray_output(self.output_of(program), os.geteuid() == 0)
        if stray and not to_group:
            problems.append("printed %r" % stray)
        if problems:
            raise Failure("after %s: %s" % (name, "; ".join(problems)))

    def second_start_hands_over(self):
        """While one runs, behind another window: a second start ends with status 0 and
        prints nothing, without a window, a login post or a write of setInit.txt; the first
        window comes forward and still answers. Without a window manager coming forward is
        being raised: the X server gives the input focus only to a request newer than the
        other window's, which the program has no timestamp for."""
        mark = self.service.mark()
        first = self.start()
        self.wait_login(mark)
        clock = subprocess.Popen(["xclock", "-geometry", "500x400+100+100"], env=self.x.env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        try:
            other = wait_for("another program's window",
                             lambda: (self.x.visible_windows("^xclock$") or [None])[0])
            self.x.xdotool("windowraise", str(other))
            self.x.focus(other)
            if first.stacked_above(other):
                raise Failure("the other window did not come over the program's")
            problems = second_start(self.x, self.app, self.artifact("e2e-second-start.log"),
                                    first.window, self.file("setInit.txt"))
            try:
                wait_for("the first window to be raised over the other window",
                         lambda: first.stacked_above(other), timeout=10)
            except Failure as e:
                problems.append(str(e))
            time.sleep(1.0)  # a second login post would have come by now
            logins = [r for r in self.service.since(mark) if r.path == LOGIN_PATH]
            if len(logins) != 1:
                problems.append("%d login posts, expected the first start's only" % len(logins))
            if problems:
                raise Failure("; ".join(problems))
        finally:
            stop_process(clock)
        # It still answers: Help > Corvalent FAQ opens the FAQ, then File > Exit.
        self.faq_menu()
        self.exit_through_menu()

    def start_while_stopped(self):
        """The running program is stopped (SIGSTOP) and cannot answer: a second start says so
        on standard error and ends with status 1, without a window or a login post."""
        mark = self.service.mark()
        first = self.start()
        self.wait_login(mark)
        os.kill(first.proc.pid, signal.SIGSTOP)
        try:
            second = Program(self.x, self.app, None, self.artifact("e2e-start-while-stopped.log"))
            try:
                status = second.wait_exit()
            finally:
                second.kill()
            problems = []
            if status != 1:
                problems.append("ended with status %d, expected 1" % status)
            output = self.output_of(second)
            if b"does not answer" not in output or b"%d" % first.proc.pid not in output:
                problems.append("printed %r" % output)
            if self.x.visible_windows("^%s$" % CAPTION) != [first.window]:
                problems.append("windows %r" % self.x.visible_windows("^%s$" % CAPTION))
            if [r for r in self.service.since(mark) if r.path == LOGIN_PATH][1:]:
                problems.append("a second login post")
            if problems:
                raise Failure("a start while the running program is stopped: "
                              + "; ".join(problems))
        finally:
            os.kill(first.proc.pid, signal.SIGCONT)
        self.exit_through_menu()

    def start_after_killed_run(self):
        """A run killed outright leaves its lock and socket; the next start is not held up."""
        mark = self.service.mark()
        killed = self.start()
        self.wait_login(mark)
        os.killpg(killed.proc.pid, signal.SIGKILL)
        killed.wait_exit()
        self.end_program()
        if not (os.path.exists(self.lock_file()) and self.sockets()):
            raise Failure("the killed run left no lock and socket (%s, %r): nothing to start past"
                          % (self.lock_file(), self.sockets()))
        mark = self.service.mark()
        self.start()
        self.service.wait("the login post after the killed run",
                          lambda r: r.path == LOGIN_PATH, mark)
        # The killed run's name is this run's now: a second start finds it.
        second = Program(self.x, self.app, None, self.artifact("e2e-second-start.log"))
        try:
            status = second.wait_exit()
        finally:
            second.kill()
        if status != 0 or self.x.visible_windows("^%s$" % CAPTION) != [self.program.window]:
            raise Failure("a second start after the killed run ended with status %d, windows %r"
                          % (status, self.x.visible_windows("^%s$" % CAPTION)))
        self.exit_through_menu()
        left = [p for p in [self.lock_file()] + self.sockets() if os.path.exists(p)]
        if left:
            raise Failure("File > Exit left %s behind" % ", ".join(left))

    def run(self):
        if not self.step("first start, no files", self.first_start):
            self.end_program()
        if not self.step("second start", self.second_start):
            self.end_program()
        if not self.step("start with stored credentials", self.start_with_credentials):
            self.end_program()
            return
        self.step("Ctrl+S (Get site info)", self.get_site_info)
        self.step("Tools > Get links to URL, typed text", self.get_links_to_typed_text)
        self.step("Enter in the address box", self.enter_in_address_box)
        self.step("F5, Alt+Left, Alt+Right on the page", self.history_keys)
        self.step("Shift+F10 on a link: Get links to this link", self.link_menu_query)
        self.step("Ctrl+Shift+Tab, Menu key on a service link: Open link in Site Browser",
                  self.open_service_link_in_site_browser)
        self.step("Ctrl+Tab and Ctrl+L on the page", self.other_pane_and_address_keys)
        self.step("Esc on the page stops a load", self.escape_stops)
        self.step("homepage dialog, Set Homepage clicked",
                  lambda: self.homepage_dialog(self.home + "/site/links.html?from=dialog",
                                               "click"))
        self.step("Navigate > Home", self.home_command)
        self.step("homepage dialog, Enter",
                  lambda: self.homepage_dialog(self.home + "/site/about.html?from=enter",
                                               "enter"))
        self.step("Ctrl+H (Help contents)", self.help_shortcut)
        self.step("Help > Contents", self.help_menu)
        self.step("F1 on the page (Help contents)", self.help_key)
        self.step("Help > Corvalent FAQ", self.faq_menu)
        self.step("File > Exit", self.exit_last)
        self.end_program()
        if self.step("login, then File > Exit at once", self.login_then_exit):
            self.step("the login cookie is sent at the next start", self.cookie_after_exit)
        self.end_program()
        # A log-out or `kill` (SIGTERM to the program), a closed terminal (SIGHUP) and Ctrl+C
        # (SIGINT) to its whole process group.
        for signum, to_group in ((signal.SIGTERM, False), (signal.SIGHUP, True),
                                 (signal.SIGINT, True)):
            name = signal.Signals(signum).name
            self.step("login, then %s 2 s later" % name,
                      lambda: self.login_then_signal(signum, to_group))
            self.end_program()
            if not self.step("the login cookie is sent at the start after %s" % name,
                             lambda: self.cookie_after_exit(name)):
                self.end_program()
        if not self.step("a second start while one runs", self.second_start_hands_over):
            self.end_program()
        if not self.step("a start while the running program does not answer",
                         self.start_while_stopped):
            self.end_program()
        if not self.step("a start after a killed run", self.start_after_killed_run):
            self.end_program()
        if not self.step("the output of a plain start", lambda: self.plain_start_output(None, None)):
            self.end_program()
        for variable, value, expected in FRONTEND["reports_on"]:
            if not self.step("the output of a start, %s=%s" % (variable, value),
                             lambda: self.plain_start_output((variable, value), expected)):
                self.end_program()

    def close(self, keep):
        self.stop_all()
        record = os.path.join(self.tmp, "requests.jsonl")
        if os.path.exists(record):
            shutil.copy2(record, self.artifact("e2e-requests.jsonl"))
        self.xvfb_log.close()
        self.service_log.close()
        if keep:
            # The state files as the failing run left them; the executable is not kept.
            kept = self.artifact("e2e-app")
            os.makedirs(kept, exist_ok=True)
            for name in ("setInit.txt", "setHomepage.txt", "pd1.txt"):
                if os.path.isfile(self.file(name)):
                    shutil.copy2(self.file(name), kept)
            if os.path.isfile(self.opened):
                shutil.copy2(self.opened, kept)
            print("state files of the run: %s" % kept)
        shutil.rmtree(self.tmp, ignore_errors=True)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--program", required=True, help="executable of the e2e build")
    p.add_argument("--help-file", required=True, help="help.html to place next to it")
    p.add_argument("--demo", required=True, help="folder holding service.py and scramble.py")
    p.add_argument("--port", type=int, required=True, help="the build's service port")
    p.add_argument("--artifacts", required=True, help="where screenshots and logs go")
    add_frontend_argument(p)
    args = p.parse_args()
    use_frontend(args.frontend)

    missing = [t for t in ("xdotool", "Xvfb") if not shutil.which(t)]
    if missing:
        print("SKIP: %s not installed (scripts/deps installs them)" % ", ".join(missing))
        return SKIP
    if not os.access(args.program, os.X_OK):
        print("FAIL: no executable at %s" % args.program)
        return 1
    if not port_is_free(args.port):
        print("FAIL: port %d on 127.0.0.1 is busy. The end-to-end build's service home "
              "address is fixed to it; stop whatever listens there, or configure with "
              "-DCORVALENT_E2E_PORT=<free port>." % args.port)
        return 1

    # Stopped from outside (a CTest timeout): still end the program, service and display.
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit("stopped by SIGTERM"))
    run = Run(args)
    try:
        run.set_up()
        run.run()
    except Failure as e:
        print("FAILED: %s" % e)
        run.failures.append(str(e))
    except BaseException:
        traceback.print_exc()
        run.failures.append("unexpected error")
    finally:
        run.close(keep=bool(run.failures))
    return report(run.failures, run.artifact("e2e-program.log"), "all end-to-end checks passed")


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The end of a session at awkward moments, in the built program.

A log-out or `kill` (SIGTERM), a closed terminal (SIGHUP) and Ctrl+C (SIGINT) must end the
program as File > Exit does whatever it is doing: with status 0, its lock and socket gone,
no window left, and the login cookie kept for the next start.

- While a dialog of the page is open: a page's alert() or confirm(), the print dialog, the
  site's password prompt, the question about an untrusted certificate. Each start logs in
  (the service sets a new cookie), opens the dialog, gets the signal; the next start must
  send that cookie with its login.
- Early in a start, with a long stored password, whose unscrambling takes a while: as the
  lock is taken, as second starts can first reach the program, and while the password is
  unscrambled. The start after it, and a second start while that one runs, must work.

What the program does is read from outside only, as for any front end of it: the stand-in
service's record of requests (each test page asks for a beacon just before it opens its
dialog, so a dialog drawn inside the page counts too), the title "Print" of the print
dialog's window, the main window's caption, exit statuses, and the lock, socket and state
files.

Exit status: 0 passed, 1 failed, 77 skipped (xdotool or Xvfb missing).
"""

import argparse
import os
import shutil
import signal
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_program as e2e  # noqa: E402

PREFIX = "session-end-"
OPENING_PATH = "/session-end/opening"
AUTH_PATH = "/session-end/auth.html"
TLS_REFUSED_PATH = "/_tls-refused"
PRINT_DIALOG = "^Print$"
# A dialog is open a moment after its page asked for the beacon, or after its request.
DIALOG_OPENS = 1.5
# Unscrambled one character at a time, with a yield to the window's events every few: long
# enough for a signal to come while it runs.
LONG_PASSWORD = ("Zoë-long-stored-password-" * 40000)[:1000000]

# (dialog, signal, to the whole process group): a log-out's or `kill`'s SIGTERM goes to the
# program; a closed terminal's SIGHUP and Ctrl+C's SIGINT go to its process group.
DIALOG_CASES = (
    ("alert", signal.SIGTERM, False),
    ("alert", signal.SIGHUP, True),
    ("alert", signal.SIGINT, True),
    ("confirm", signal.SIGTERM, False),
    ("print dialog", signal.SIGTERM, False),
    ("print dialog", signal.SIGINT, True),
    ("password prompt", signal.SIGHUP, False),
    ("certificate question", signal.SIGTERM, False),
)

# (moment, signal, to the whole process group).
EARLY_CASES = (
    ("as the lock is taken", signal.SIGTERM, False),
    ("as second starts can reach it", signal.SIGHUP, False),
    ("while the password is unscrambled", signal.SIGTERM, False),
    ("while the password is unscrambled", signal.SIGINT, True),
)


def signal_name(signum):
    return signal.Signals(signum).name


def send(proc, signum, to_group):
    if to_group:
        os.killpg(proc.pid, signum)
    else:
        os.kill(proc.pid, signum)


class SessionEndRun(e2e.Run):
    """The application folder, environment, display and service of e2e_program's run, with
    artifacts of its own and a second, untrusted HTTPS port on the service."""

    def __init__(self, args):
        e2e.Session.__init__(self, args, PREFIX)
        self.home = "http://127.0.0.1:%d" % args.port
        self.site_home = self.home + "/site/index.html"
        os.makedirs(args.artifacts, exist_ok=True)
        for old in os.listdir(args.artifacts):
            if old.startswith(PREFIX):
                os.remove(os.path.join(args.artifacts, old))
        self.tmp = tempfile.mkdtemp(prefix="corvalent-e2e-session-end-")
        self.app = os.path.realpath(os.path.join(self.tmp, "app"))
        os.makedirs(self.app)
        shutil.copy2(args.program, os.path.join(self.app, "corvalent"))
        shutil.copy2(args.help_file, os.path.join(self.app, "help.html"))
        self.opened = os.path.join(self.tmp, "opened.txt")
        self.opener_env = os.path.join(self.tmp, "opener-env.txt")
        self.env = self.program_environment()
        self.xvfb_log = open(self.artifact(PREFIX + "xvfb.log"), "wb")
        self.service_log = open(self.artifact(PREFIX + "service.log"), "wb")
        self.tls_port = None
        # The cookie the service set at the last login, which the next start must send.
        self.session = None
        self.runs = 0

    def set_up(self):
        tls = ("--tls-port", "0") if shutil.which("openssl") else ()
        self.start_display_and_service(self.env, self.xvfb_log, self.service_log, tls)
        if tls:
            line = self.service.proc.stdout.readline()
            if not line.startswith("TLS_PORT "):
                raise e2e.Failure("the service did not say its HTTPS port: %r" % line)
            self.tls_port = int(line.split()[1])

    def store_credentials(self, password):
        sys.dont_write_bytecode = True
        sys.path.insert(0, self.args.demo)
        import scramble
        scramble.write_credentials(self.file("pd1.txt"), e2e.USER, password)

    def launch(self, name):
        """A start whose output goes to a log of its own; the window is not waited for."""
        self.runs += 1
        self.program = e2e.Program(self.x, self.app, None,
                                   self.artifact("%s%02d-%s.log" % (PREFIX, self.runs, name)))
        return self.program

    def start(self):
        self.launch("start").wait_window()
        return self.program

    def start_and_log_in(self):
        """A start; its login must send the cookie of the last login before it."""
        mark = self.service.mark()
        before = self.session
        self.start()
        login = self.wait_login(mark)
        if before:
            cookies = [c.strip() for c in (login.header("Cookie") or "").split(";")]
            if before not in cookies:
                raise e2e.Failure("the login post came with the cookie %r, expected %r, set "
                                  "before the last run ended" % (login.header("Cookie"), before))
        return login

    def ended_cleanly(self, program, what):
        """The program ends with status 0, leaves no lock, socket or window."""
        try:
            status = program.wait_exit(timeout=30)
        except e2e.Failure:
            windows = self.x.visible_windows("^%s$" % e2e.CAPTION)
            raise e2e.Failure("%s: the program did not end within 30 s (its windows: %r)"
                              % (what, windows))
        program.log.close()
        problems = []
        if status != 0:
            problems.append("ended with status %d, expected 0" % status)
        left = [p for p in [self.lock_file()] + self.sockets() if os.path.exists(p)]
        if left:
            problems.append("left %s behind" % ", ".join(left))
        windows = self.x.visible_windows("^%s$" % e2e.CAPTION) + \
            self.x.visible_windows(PRINT_DIALOG)
        if windows:
            problems.append("windows %r are still shown" % windows)
        self.program = None
        if problems:
            raise e2e.Failure("%s: %s" % (what, "; ".join(problems)))

    # --- a dialog of the page open at the end of the session -----------------------------

    def open_in_site_browser(self, address):
        """Ctrl+L shows the Site Browser with the cursor in the address box."""
        self.program.focus()
        self.x.key("ctrl+l")
        self.x.type(address)
        self.x.key("Return")

    def open_script_dialog(self, dialog):
        mark = self.service.mark()
        self.open_in_site_browser(self.home + "/session-end/%s.html" % dialog)
        self.service.wait("the page to open its %s()" % dialog,
                          lambda r: r.path == OPENING_PATH + "?" + dialog, mark)
        time.sleep(DIALOG_OPENS)

    def open_print_dialog(self):
        """Ctrl+P on the service pane's page (the login's answer)."""
        self.program.focus()
        self.x.key("ctrl+p")
        e2e.wait_for('the window "Print"', lambda: self.x.visible_windows(PRINT_DIALOG),
                     timeout=20)
        time.sleep(0.5)

    def open_password_prompt(self):
        mark = self.service.mark()
        self.open_in_site_browser(self.home + AUTH_PATH)
        self.service.wait("the page that asks for a password",
                          lambda r: r.path == AUTH_PATH and not r.header("Authorization"), mark)
        time.sleep(DIALOG_OPENS)

    def open_certificate_question(self):
        mark = self.service.mark()
        self.open_in_site_browser("https://localhost:%d/site/index.html" % self.tls_port)
        self.service.wait("the handshake with the untrusted server",
                          lambda r: r.path == TLS_REFUSED_PATH, mark)
        time.sleep(DIALOG_OPENS)

    def dialog_open_at_the_end(self, dialog, signum, to_group):
        self.start_and_log_in()
        openers = {
            "alert": lambda: self.open_script_dialog("alert"),
            "confirm": lambda: self.open_script_dialog("confirm"),
            "print dialog": self.open_print_dialog,
            "password prompt": self.open_password_prompt,
            "certificate question": self.open_certificate_question,
        }
        openers[dialog]()
        program = self.program
        send(program.proc, signum, to_group)
        self.ended_cleanly(program, "%s while the %s was open" % (signal_name(signum), dialog))

    def last_cookie_kept(self):
        self.start_and_log_in()
        self.exit_through_menu()
        self.program = None

    # --- a signal early in a start --------------------------------------------------------

    def moment_reached(self, moment, init_before):
        if moment == "as the lock is taken":
            return os.path.exists(self.lock_file())
        if moment == "as second starts can reach it":
            return bool(self.sockets())
        return e2e.read_bytes(self.file("setInit.txt")) != init_before

    def signal_early(self, moment, signum, to_group):
        """setInit.txt is written just before the login's unscrambling starts."""
        self.store_credentials(LONG_PASSWORD)
        init_before = (self.home + "/?before-the-start").encode("ascii")
        with open(self.file("setInit.txt"), "wb") as f:
            f.write(init_before)
        program = self.launch("early")
        end = time.monotonic() + 60
        while not self.moment_reached(moment, init_before):
            if program.proc.poll() is not None:
                raise e2e.Failure("the program ended with status %d before the moment came"
                                  % program.proc.returncode)
            if time.monotonic() > end:
                raise e2e.Failure("the moment never came")
            time.sleep(0.001)
        if moment.startswith("while"):
            time.sleep(0.02)
        send(program.proc, signum, to_group)
        self.ended_cleanly(program, "%s %s" % (signal_name(signum), moment))

    def start_and_second_start(self):
        """The start after it works, and hands over to a second start."""
        self.store_credentials(e2e.PASSWORD)
        mark = self.service.mark()
        first = self.start()
        self.wait_login(mark)
        problems = e2e.second_start(self.x, self.app, self.artifact(PREFIX + "second-start.log"),
                                    first.window, self.file("setInit.txt"))
        if problems:
            raise e2e.Failure("; ".join(problems))
        self.exit_through_menu()
        self.program = None

    def run(self):
        self.store_credentials(e2e.PASSWORD)
        with open(self.file("setHomepage.txt"), "wb") as f:
            f.write(self.site_home.encode("ascii"))
        for dialog, signum, to_group in DIALOG_CASES:
            if dialog == "certificate question" and not self.tls_port:
                print("--- SKIPPED %s: openssl is not installed" % dialog, flush=True)
                continue
            if not self.step("%s while the %s is open" % (signal_name(signum), dialog),
                             lambda: self.dialog_open_at_the_end(dialog, signum, to_group)):
                self.end_program()
                self.session = None
        if not self.step("the login cookie of the last run is sent at the next start",
                         self.last_cookie_kept):
            self.end_program()
        for moment, signum, to_group in EARLY_CASES:
            if not self.step("%s %s, with a long stored password" % (signal_name(signum), moment),
                             lambda: self.signal_early(moment, signum, to_group)):
                self.end_program()
            if not self.step("then a start, and a second start while it runs",
                             self.start_and_second_start):
                self.end_program()

    def close(self, keep):
        self.stop_all()
        record = os.path.join(self.tmp, "requests.jsonl")
        if os.path.exists(record) and keep:
            shutil.copy2(record, self.artifact(PREFIX + "requests.jsonl"))
        self.xvfb_log.close()
        self.service_log.close()
        shutil.rmtree(self.tmp, ignore_errors=True)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--program", required=True, help="executable of the e2e build")
    p.add_argument("--help-file", required=True, help="help.html to place next to it")
    p.add_argument("--demo", required=True, help="folder holding service.py and scramble.py")
    p.add_argument("--port", type=int, required=True, help="the build's service port")
    p.add_argument("--artifacts", required=True, help="where screenshots and logs go")
    e2e.add_frontend_argument(p)
    args = p.parse_args()
    e2e.use_frontend(args.frontend)

    missing = [t for t in ("xdotool", "Xvfb") if not shutil.which(t)]
    if missing:
        print("SKIP: %s not installed (scripts/deps installs them)" % ", ".join(missing))
        return e2e.SKIP
    if not os.access(args.program, os.X_OK):
        print("FAIL: no executable at %s" % args.program)
        return 1
    if not e2e.port_is_free(args.port):
        print("FAIL: port %d on 127.0.0.1 is busy; the end-to-end build's service home "
              "address is fixed to it." % args.port)
        return 1

    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit("stopped by SIGTERM"))
    run = SessionEndRun(args)
    try:
        run.set_up()
        run.run()
    except e2e.Failure as e:
        print("FAILED: %s" % e)
        run.failures.append(str(e))
    except BaseException:
        traceback.print_exc()
        run.failures.append("unexpected error")
    finally:
        run.close(keep=bool(run.failures))
    return e2e.report(run.failures, run.artifact(PREFIX + "*.log"),
                      "all session-end checks passed")


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Pages that new windows take the place of, as a user and a hostile site meet them.

Runs the built program (as e2e_program.py does: a build whose service home address is
http://127.0.0.1:<port>, in a fresh application folder, under an X server of its own)
against the local stand-in service, and drives it with xdotool keys and clicks only. What
happened is read from outside: the service's record of requests and the pages' load
beacons, the windows' titles, the files in the downloads folder, the program's exit
status. Screenshots are artifacts only.

- A page starts a download by itself (a link to save, clicked by its script) that the
  server answers late; the page is dropped meanwhile: it was opened as a new window and the
  user goes Back and follows a link on the page before it, or the user opens four new
  windows after it. The program stays up and asks where to save the download, which
  arrives whole.
- A long page opened as a new window is printed to a file; Back and a link on the page
  before it drop it while the PDF is made. The program stays up and the PDF is written.
- A service page opens a listed site in a new window, through a click-through address that
  redirects to another host, or directly. Either way the site shows in the Site Browser,
  with its address in the address box.

Exit status: 0 passed, 1 failed, 77 skipped (xdotool or Xvfb missing).
"""

import argparse
import os
import shutil
import signal
import sys
import tempfile
import threading
import time
import traceback
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

# The shared pieces of the program's end-to-end run; the source tree stays free of
# byte-code caches.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_program  # noqa: E402
from e2e_program import (CAPTION, LOADED_PATH, QUERY_PATH, SITE_TAB, SKIP, Failure, Program,
                         Session, form_encode, port_is_free, px, read_bytes, report,
                         wait_for)

# The panes' top left corner in the client area (Left 0, Top 1400 twips).
PAGE_TOP = px(1400)
# The service's opener page: a block that opens a new window, and a plain link below it.
WINDOW_LINK = (100, 100)
PLAIN_LINK = (100, 340)
# The service's member-site page: the click-through link, then the direct one.
MEMBER_LINKS = ((100, 100), (100, 340))
# Seconds the late download keeps the browser waiting: longer than the steps that drop
# its page take.
LATE_AFTER_BACK = 8
LATE_AFTER_WINDOWS = 14
DOWNLOAD_SIZE = 300000
# Sections of the long page: its PDF takes the engine several seconds.
LONG_SECTIONS = 1200
# Titles of the program's windows that are not prompts.
OWN_WINDOWS = (CAPTION, "Downloads")


def pattern(size):
    """The body the service's late download sends."""
    return (b"0123456789abcdef" * (size // 16 + 1))[:size]


class ForeignSite:
    """Another web site, on another loopback host (127.0.0.2): outside the service's site,
    whatever the port. Records the paths asked for; its page reports its load."""

    def __init__(self):
        visits = self.visits = []
        lock = self.lock = threading.Lock()

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, fmt, *args):
                pass

            def do_GET(self):
                with lock:
                    visits.append(self.path)
                if self.path.startswith(LOADED_PATH):
                    body, kind = b"", "text/plain"
                    self.send_response(204)
                else:
                    body = ("<!DOCTYPE html><html><head><title>Member site</title><script>"
                            "addEventListener('load',function(){fetch('%s?'+encodeURIComponent("
                            "location.pathname+location.search))})</script></head><body>"
                            "<h1>A member site</h1></body></html>" % LOADED_PATH).encode()
                    kind = "text/html; charset=utf-8"
                    self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

        class Server(ThreadingHTTPServer):
            daemon_threads = True

        self.server = Server(("127.0.0.2", 0), Handler)
        self.home = "http://127.0.0.2:%d" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def visited(self, path):
        with self.lock:
            return path in self.visits

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class PagesRun(Session):
    """Display, service, a second site, the application folder and the checks."""

    def __init__(self, args):
        super().__init__(args, "e2e-pages-")
        self.home = "http://127.0.0.1:%d" % args.port
        os.makedirs(args.artifacts, exist_ok=True)
        for old in os.listdir(args.artifacts):
            if old.startswith(self.prefix):
                os.remove(os.path.join(args.artifacts, old))
        self.tmp = tempfile.mkdtemp(prefix="corvalent-e2e-pages-")
        self.app = os.path.realpath(os.path.join(self.tmp, "app"))
        os.makedirs(self.app)
        shutil.copy2(args.program, os.path.join(self.app, "corvalent"))
        shutil.copy2(args.help_file, os.path.join(self.app, "help.html"))
        self.env = self.program_environment()
        self.xvfb_log = open(self.artifact(self.prefix + "xvfb.log"), "wb")
        self.service_log = open(self.artifact(self.prefix + "service.log"), "wb")
        self.foreign = None

    def program_environment(self):
        """A home of its own, with a downloads folder named in the desktop's way."""
        self.home_dir = os.path.join(self.tmp, "home")
        self.downloads = os.path.join(self.home_dir, "Downloads")
        config = os.path.join(self.home_dir, ".config")
        runtime = os.path.join(self.tmp, "runtime")
        os.makedirs(self.downloads)
        os.makedirs(config)
        os.makedirs(runtime, mode=0o700)
        with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        env = dict(os.environ)
        for name in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "DESKTOP_SESSION",
                     "SESSION_MANAGER", "BROWSER"):
            env.pop(name, None)
        env.update({
            "HOME": self.home_dir,
            "XDG_CONFIG_HOME": config,
            "XDG_DATA_HOME": os.path.join(self.home_dir, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home_dir, ".cache"),
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CURRENT_DESKTOP": "",
            "LC_ALL": "C.UTF-8",
        })
        env.update(e2e_program.FRONTEND["environment"])
        return env

    def set_up(self):
        self.start_display_and_service(self.env, self.xvfb_log, self.service_log)
        self.foreign = ForeignSite()

    def stop_all(self):
        super().stop_all()
        if self.foreign:
            self.foreign.stop()

    # --- the program ------------------------------------------------------------------------

    def start(self, service_page=None, homepage=None):
        """A start with the service pane at service_page (default: the service home) and the
        site browser at homepage (default: none); no stored credentials, so no login."""
        for name, address in (("setInit.txt", service_page or self.home),
                              ("setHomepage.txt", homepage)):
            path = os.path.join(self.app, name)
            if address is None:
                if os.path.exists(path):
                    os.remove(path)
            else:
                with open(path, "wb") as f:
                    f.write(address.encode("ascii"))
        self.program = Program(self.x, self.app, self.env,
                               self.artifact(self.prefix + "program.log"))
        self.program.wait_window()
        return self.program

    def alive(self):
        """Raises when the program has ended."""
        status = self.program.proc.poll()
        if status is not None:
            how = ("killed by %s" % signal.Signals(-status).name if status < 0
                   else "ended with status %d" % status)
            raise Failure("the program %s" % how)
        return True

    def wait(self, what, condition, timeout=30.0):
        """Waits for condition while the program runs."""
        return wait_for(what, lambda: self.alive() and condition(), timeout, 0.2)

    def click_page(self, point):
        self.program.focus()
        self.program.click_client((point[0], PAGE_TOP + point[1]))

    def key(self, *keys):
        self.program.focus()
        self.x.key(*keys)

    def get(self, what, path_prefix, mark, timeout=30.0):
        return self.wait(what, lambda: next(
            (r for r in self.service.since(mark) if r.path.startswith(path_prefix)), None),
            timeout)

    def requested(self, address, mark, exact=False):
        """Whether the service was asked for address (or one it begins) since mark."""
        return any(r.path == address if exact else r.path.startswith(address)
                   for r in self.service.since(mark))

    def loaded(self, address, mark, timeout=30.0):
        """The page at address (path and query) of the service has loaded since mark."""
        def beacon(r):
            return (r.path.startswith(LOADED_PATH + "?")
                    and urllib.parse.unquote(r.path[len(LOADED_PATH) + 1:]) == address)
        return self.wait("%s to load" % address,
                         lambda: next((r for r in self.service.since(mark) if beacon(r)), None),
                         timeout)

    def program_windows(self):
        """The program's visible windows that have a title, as {window: title}."""
        out = self.x.xdotool("search", "--onlyvisible", "--pid", str(self.program.proc.pid),
                             "--name", ".", check=False)
        windows = {}
        for window in (int(w) for w in out.split()):
            title = self.x.xdotool("getwindowname", str(window), check=False).strip()
            if title:
                windows[window] = title
        return windows

    def prompt(self, title=None, timeout=30.0):
        """A dialog of the program: the window with this title, or else the first titled
        window that is neither the main window nor the Downloads window."""
        def found():
            for window, name in self.program_windows().items():
                if name == title if title else name not in OWN_WINDOWS:
                    return window
            return None
        return self.wait("a %s dialog" % (title or "save"), found, timeout)

    def exit(self):
        self.alive()
        self.program.menu("f", "e")
        status = self.program.wait_exit()
        self.program.kill()
        self.program = None
        if status != 0:
            raise Failure("File > Exit ended the program with status %d" % status)

    # --- a download from a page that is dropped ---------------------------------------------

    def open_window(self, point, asked, what):
        """Clicks a link that opens a new window until the window has asked for its address
        (asked() is true): a page just shown may let the very first click pass, and clicking
        again only once the window is missing cannot open two."""
        for _ in range(5):
            self.click_page(point)
            try:
                self.wait(what, asked, timeout=4)
                return
            except Failure:
                pass
        self.wait(what, asked, timeout=1)

    def back_and_a_link(self):
        """Back to the page that opened the window, then its plain link: the window's page is
        dropped from the pane's pages."""
        self.key("alt+Left")
        mark = self.service.mark()
        # Only the opener has the link: clicked again while Back still takes its moment.
        for _ in range(10):
            self.click_page(PLAIN_LINK)
            try:
                self.get("the opener's plain link followed", "/pages/plain.html", mark,
                         timeout=2)
                return
            except Failure:
                pass
        self.get("the opener's plain link followed", "/pages/plain.html", mark, timeout=1)

    def download_then_back(self, name):
        late = "/pages/late.bin?wait=%d&size=%d&name=%s" % (LATE_AFTER_BACK, DOWNLOAD_SIZE, name)
        window = "/pages/opener.html?download=" + urllib.parse.quote(late, safe="")
        opener = "/pages/opener.html?window=" + urllib.parse.quote(window, safe="")
        mark = self.service.mark()
        self.start(homepage=self.home + opener)
        self.loaded(opener, mark)
        self.program.click_client(SITE_TAB)
        mark = self.service.mark()
        self.open_window(WINDOW_LINK, lambda: self.requested("/pages/opener.html?", mark),
                         "the new window")
        self.get("the late download asked for by the new window", "/pages/late.bin", mark)
        self.back_and_a_link()

    def download_then_windows(self, name):
        late = "/pages/late.bin?wait=%d&size=%d&name=%s" % (LATE_AFTER_WINDOWS, DOWNLOAD_SIZE,
                                                            name)
        opener = "/pages/opener.html?download=" + urllib.parse.quote(late, safe="")
        mark = self.service.mark()
        self.start(homepage=self.home + opener)
        self.get("the late download asked for by the page", "/pages/late.bin", mark)
        self.program.click_client(SITE_TAB)
        # The pane keeps three pages besides the one it shows: the fourth new window drops
        # the page that asked for the download.
        for window in range(4):
            mark = self.service.mark()
            self.open_window(WINDOW_LINK, lambda: self.requested("/pages/opener.html", mark,
                                                                 exact=True),
                             "new window %d" % (window + 1))
            self.loaded("/pages/opener.html", mark)

    def dropped_page_download(self, drop, late):
        """The download arrives after its page was dropped: the program asks where to save it
        and saves it whole."""
        name = "late-%s.bin" % drop.__name__
        drop(name)
        dialog = self.prompt(timeout=late + 30)
        self.x.screenshot(self.artifact(self.prefix + "save-prompt-%s.png" % drop.__name__))
        target = os.path.join(self.downloads, name)
        self.x.focus(dialog)
        self.x.key("ctrl+a")
        self.x.type(target)
        self.x.key("Return")
        expected = pattern(DOWNLOAD_SIZE)
        self.wait("%s to be saved whole" % target, lambda: read_bytes(target) == expected)
        # Whatever the engine still does with the dropped page, later.
        time.sleep(3)
        self.exit()

    # --- a print of a page that is dropped ----------------------------------------------------

    def pdfs(self):
        """The whole PDF files in the home and application folders."""
        found = {}
        for root in (self.home_dir, self.app):
            for folder, _, files in os.walk(root):
                for name in files:
                    if name.lower().endswith(".pdf"):
                        path = os.path.join(folder, name)
                        data = read_bytes(path) or b""
                        if data.startswith(b"%PDF") and b"%%EOF" in data[-1024:]:
                            found[path] = len(data)
        return found

    def print_then_back(self):
        """Print to a file from the print dialog, as it comes; then Back and a link drop the
        page while the PDF is made. The program stays up and the PDF is written."""
        long_page = "/pages/long.html?sections=%d" % LONG_SECTIONS
        opener = "/pages/opener.html?window=" + urllib.parse.quote(long_page, safe="")
        mark = self.service.mark()
        self.start(homepage=self.home + opener)
        self.loaded(opener, mark)
        self.program.click_client(SITE_TAB)
        mark = self.service.mark()
        self.open_window(WINDOW_LINK, lambda: self.requested(long_page, mark, exact=True),
                         "the new window")
        self.loaded(long_page, mark)
        before = self.pdfs()
        # The page's load beacon comes a moment before the program counts the page loaded;
        # until then Print has nothing to print.
        dialog = None
        for _ in range(10):
            self.key("ctrl+p")
            try:
                dialog = self.prompt("Print", timeout=3)
                break
            except Failure:
                pass
        dialog = dialog or self.prompt("Print", timeout=1)
        self.x.focus(dialog)
        self.x.key("Return")
        self.wait("the print dialog to close", lambda: dialog not in self.program_windows())
        self.back_and_a_link()
        written = self.wait("the PDF to be written",
                            lambda: {p: n for p, n in self.pdfs().items() if p not in before},
                            timeout=120)
        print("    written: %s" % ", ".join(sorted(written)), flush=True)
        time.sleep(3)
        self.exit()

    # --- a service page's new window to another site ----------------------------------------

    def member_site(self, link):
        """The service pane lists a member site; its link opens a new window there. The site
        shows in the Site Browser: Get site info (Ctrl+S) asks about its address, which the
        address box holds."""
        address = "%s/foreign.html?link=%d" % (self.foreign.home, link)
        listing = "/pages/service-links.html?to=" + urllib.parse.quote(address, safe="")
        mark = self.service.mark()
        self.start(service_page=self.home + listing, homepage=self.home + "/pages/plain.html")
        self.loaded(listing, mark)
        self.loaded("/pages/plain.html", mark)
        page = urllib.parse.urlsplit(address).path + "?link=%d" % link
        mark = self.service.mark()
        self.open_window(MEMBER_LINKS[link],
                         (lambda: self.requested("/pages/out?", mark)) if link == 0
                         else (lambda: self.foreign.visited(page)),
                         "the member site's window")
        beacon = LOADED_PATH + "?" + urllib.parse.quote(page, safe="")
        self.wait("the member site to load", lambda: self.foreign.visited(beacon))
        # The page events reach the address box just after the page has loaded.
        time.sleep(0.5)
        self.x.screenshot(self.artifact(self.prefix + "member-site-%d.png" % link))
        mark = self.service.mark()
        self.key("ctrl+s")
        query = self.wait("the site query", lambda: next(
            (r for r in self.service.since(mark) if r.path == QUERY_PATH), None))
        expected = ("searchType=0&keyword=%s" % form_encode(address)).encode("ascii")
        if query.body != expected:
            raise Failure("Get site info asked about %r, expected %r: the member site is not "
                          "the Site Browser's page" % (query.body, expected))
        self.exit()

    # --- the whole run ----------------------------------------------------------------------

    def run(self):
        cases = (
            ("a new window's late download, then Back and a link drop its page",
             lambda: self.dropped_page_download(self.download_then_back, LATE_AFTER_BACK)),
            ("a page's late download, then four new windows drop it",
             lambda: self.dropped_page_download(self.download_then_windows,
                                                LATE_AFTER_WINDOWS)),
            ("a new window printed, then Back and a link drop it while the PDF is made",
             self.print_then_back),
            ("a service page's new window through a click-through address to another site",
             lambda: self.member_site(0)),
            ("a service page's new window straight to another site",
             lambda: self.member_site(1)),
        )
        for name, case in cases:
            if self.args.case and self.args.case not in name:
                continue
            if not self.step(name, case):
                self.end_program()

    def close(self, keep):
        self.stop_all()
        record = os.path.join(self.tmp, "requests.jsonl")
        if os.path.exists(record):
            shutil.copy2(record, self.artifact(self.prefix + "requests.jsonl"))
        self.xvfb_log.close()
        self.service_log.close()
        shutil.rmtree(self.tmp, ignore_errors=True)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--program", required=True, help="executable of the e2e build")
    p.add_argument("--help-file", required=True, help="help.html to place next to it")
    p.add_argument("--demo", required=True, help="folder holding service.py")
    p.add_argument("--port", type=int, required=True, help="the build's service port")
    p.add_argument("--artifacts", required=True, help="where screenshots and logs go")
    p.add_argument("--case", help="run only the cases whose name holds this text")
    e2e_program.add_frontend_argument(p)
    args = p.parse_args()
    e2e_program.use_frontend(args.frontend)

    missing = [t for t in ("xdotool", "Xvfb") if not shutil.which(t)]
    if missing:
        print("SKIP: %s not installed (scripts/deps installs them)" % ", ".join(missing))
        return SKIP
    if not os.access(args.program, os.X_OK):
        print("FAIL: no executable at %s" % args.program)
        return 1
    if not port_is_free(args.port):
        print("FAIL: port %d on 127.0.0.1 is busy; the end-to-end build's service home "
              "address is fixed to it." % args.port)
        return 1

    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit("stopped by SIGTERM"))
    run = PagesRun(args)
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
    return report(run.failures, run.artifact(run.prefix + "program.log"),
                  "all end-to-end checks of pages passed")


if __name__ == "__main__":
    sys.exit(main())

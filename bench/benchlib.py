"""What the benchmark scripts share: the loopback service, fresh per-run environments,
the process tree's memory and CPU time, and medians. Python standard library only."""

import glob
import http.server
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def prepare(args, script):
    """The common start of a benchmark script: priority, a display, clean stops, and
    the build folder as an absolute path."""
    raise_priority(args.nice)
    ensure_display(os.path.abspath(script), sys.argv[1:])
    stop_cleanly_on_signals()
    args.build = os.path.abspath(args.build)
    args.frontend = build_frontend(args.build, getattr(args, "frontend", None))


def stop_cleanly_on_signals():
    """SIGTERM, and SIGINT even when started in the background, end the script through
    its cleanup, so no run's processes outlive it."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    signal.signal(signal.SIGINT, signal.default_int_handler)


def raise_priority(niceness):
    """Moves the script, and with it the X server it starts and every measured process,
    to the given niceness, so that other work on a shared machine disturbs the timings
    less. Every variant runs at the same niceness. Needs root for a negative value."""
    if niceness is None or os.environ.get("BENCH_NICE_SET"):
        return
    os.environ["BENCH_NICE_SET"] = "1"
    try:
        os.setpriority(os.PRIO_PROCESS, 0, niceness)
    except OSError as e:
        print("Cannot set niceness %d (%s); running at %d" % (niceness, e, os.nice(0)),
              file=sys.stderr)


def default_niceness():
    return -10 if os.geteuid() == 0 else None


def add_nice_argument(parser):
    parser.add_argument("--nice", type=int, default=default_niceness(),
                        help="niceness of the benchmark, its X server and the measured "
                             "processes (default: -10 as root, else unchanged)")


def ensure_display(script, argv):
    """Re-runs the script under its own Xvfb when there is no display."""
    if os.environ.get("DISPLAY"):
        return
    if not shutil.which("xvfb-run"):
        sys.exit("No DISPLAY and no xvfb-run: install xvfb or run under an X server.")
    os.environ["BENCH_UNDER_XVFB"] = "1"
    os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -nolisten tcp",
                           sys.executable, script, *argv])


FRONTENDS = ("qt", "gtk")


def add_frontend_argument(parser):
    parser.add_argument("--frontend", choices=FRONTENDS, default=None,
                        help="the front end the build holds (default: read from the build "
                             "folder's CMakeCache.txt, else $CORVALENT_FRONTEND, else qt)")


def build_frontend(build, chosen=None):
    """The front end of the build folder: chosen, else its CMake cache's, else the
    environment's, else qt."""
    if chosen:
        return chosen
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("CORVALENT_FRONTEND:"):
                    value = line.split("=", 1)[1].strip()
                    if value in FRONTENDS:
                        return value
    except OSError:
        pass
    value = os.environ.get("CORVALENT_FRONTEND", "qt")
    return value if value in FRONTENDS else "qt"


def has_render_node():
    return bool(glob.glob("/dev/dri/renderD*"))


# ---- the loopback service -------------------------------------------------------------

PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>{title}</title>
<style>body {{ font-family: sans-serif; margin: 2em; }} h1 {{ color: #235; }}</style>
</head>
<body onload="fetch('beacon?page={name}', {{cache: 'no-store'}})">
<h1>{title}</h1>
<p>A start page of the benchmark. When it has loaded it tells the benchmark so.</p>
<ul><li><a href="#one">one</a></li><li><a href="#two">two</a></li></ul>
</body></html>
"""


ANSWER = """<!doctype html><title>answer</title>
<body onload="fetch('/answer/beacon?page={index}', {{cache: 'no-store'}})"><p>Thank you.</p>
"""


class Service:
    """A loopback HTTP server on a free port. Pages live under /<run>/<name>; their
    onload beacons and every POST are recorded with the monotonic time of arrival. The
    answer to the POST with index N beacons as run "answer", page "N"."""

    def __init__(self):
        self.lock = threading.Condition()
        self.beacons = {}  # run -> {page name: time}
        self.posts = []  # (time, path, body)
        self.extra = {}  # further pages a script serves: path -> HTML
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def reply(self, code, body=b"", kind="text/html; charset=utf-8"):
                self.send_response(code)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                now = time.monotonic()
                url = urllib.parse.urlsplit(self.path)
                parts = url.path.strip("/").split("/")
                if len(parts) == 2 and parts[1] == "beacon":
                    page = urllib.parse.parse_qs(url.query).get("page", ["?"])[0]
                    with service.lock:
                        service.beacons.setdefault(parts[0], {}).setdefault(page, now)
                        service.lock.notify_all()
                    self.reply(204)
                elif url.path in service.extra:
                    self.reply(200, service.extra[url.path].encode())
                elif len(parts) == 2 and parts[1] in ("service", "home"):
                    title = "Service start page" if parts[1] == "service" else "Homepage"
                    self.reply(200, PAGE.format(title=title, name=parts[1]).encode())
                else:
                    self.reply(404, b"not here")

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length)
                now = time.monotonic()
                with service.lock:
                    service.posts.append((now, self.path, body))
                    index = len(service.posts) - 1
                    service.lock.notify_all()
                # Its beacon tells when the answer has loaded, so the next post never
                # meets a load still under way.
                self.reply(200, ANSWER.format(index=index).encode())

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        self.root = "http://127.0.0.1:%d" % self.port
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def page(self, run, name):
        return "%s/%s/%s" % (self.root, run, name)

    def wait_beacons(self, run, names, timeout):
        """The arrival times of the named beacons of a run, or None on timeout."""
        deadline = time.monotonic() + timeout
        with self.lock:
            while True:
                got = self.beacons.get(run, {})
                if all(n in got for n in names):
                    return {n: got[n] for n in names}
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.lock.wait(left)

    def wait_answer(self, index, timeout):
        """The arrival time of the beacon of the answer to post `index`, or None."""
        got = self.wait_beacons("answer", [str(index)], timeout)
        return None if got is None else got[str(index)]

    def wait_post(self, count, timeout):
        """The post with index `count` (0-based), or None on timeout."""
        deadline = time.monotonic() + timeout
        with self.lock:
            while len(self.posts) <= count:
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.lock.wait(left)
            return self.posts[count]

    def close(self):
        self.server.shutdown()
        self.server.server_close()


# ---- one run's process -----------------------------------------------------------------

class Run:
    """A process started in a fresh home (HOME and XDG folders under a temporary folder,
    so every profile starts empty), in its own session so its whole tree can be found
    and ended."""

    def __init__(self, name, log_dir):
        self.name = name
        self.tmp = tempfile.mkdtemp(prefix="corv-bench-")
        self.home = os.path.join(self.tmp, "home")
        self.log_path = os.path.join(log_dir, name + ".log")
        self.proc = None
        self.seen = {}  # pid -> start time, so a reused pid is never taken for ours

    def env(self, no_sandbox):
        env = dict(os.environ)
        # The program and the floors decide these themselves.
        for key in ("QT_QUICK_BACKEND", "QT_QPA_PLATFORM", "QTWEBENGINE_CHROMIUM_FLAGS",
                    "QT_OPENGL", "LIBGL_ALWAYS_SOFTWARE", "GDK_BACKEND", "GDK_SCALE",
                    "WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE",
                    "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"):
            env.pop(key, None)
        for key, sub in (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                         ("XDG_CACHE_HOME", ".cache"), ("XDG_STATE_HOME", ".local/state"),
                         ("XDG_RUNTIME_DIR", "runtime")):
            path = os.path.join(self.home, sub)
            os.makedirs(path, mode=0o700, exist_ok=True)
            env[key] = path
        env["HOME"] = self.home
        # Qt WebEngine's sandbox cannot run as root; WebKitGTK's runs as root too.
        if no_sandbox and os.geteuid() == 0:
            env["QTWEBENGINE_CHROMIUM_FLAGS"] = "--no-sandbox"
        return env

    def start(self, argv, env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL):
        log = open(self.log_path, "ab")
        t0 = time.monotonic()
        self.proc = subprocess.Popen(argv, env=env, stdin=stdin, stdout=stdout, stderr=log,
                                     start_new_session=True, cwd=self.tmp)
        log.close()
        return t0

    def tree(self):
        """The live processes of this run: the process, its descendants and anything
        left in its session."""
        root = self.proc.pid
        parents, sessions, starts = {}, {}, {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            fields = read_stat(int(entry))
            if fields:
                parents[int(entry)] = int(fields[1])
                sessions[int(entry)] = int(fields[3])
                starts[int(entry)] = fields[19]
        found = {p for p, s in sessions.items() if s == root}
        if root in parents:
            found.add(root)
        grew = True
        while grew:
            more = {p for p, pp in parents.items() if pp in found} - found
            found |= more
            grew = bool(more)
        for pid in found:
            self.seen.setdefault(pid, starts[pid])
        return sorted(found)

    def memory_kib(self):
        """Total Pss of the tree, the part of it in anonymous and shared memory, and the
        number of processes. The file-backed rest (libraries) is shared with every
        process mapping the same files, other programs on the machine included, so it
        moves with them; the anonymous part is the tree's own."""
        pss = anon = 0
        pids = self.tree()
        for pid in pids:
            try:
                with open("/proc/%d/smaps_rollup" % pid) as f:
                    for line in f:
                        key, _, rest = line.partition(":")
                        if key == "Pss":
                            pss += int(rest.split()[0])
                        elif key in ("Pss_Anon", "Pss_Shmem"):
                            anon += int(rest.split()[0])
            except OSError:
                pass
        return pss, anon, len(pids)

    def cpu_ticks(self):
        """utime + stime of every live process of the tree, by pid."""
        ticks = {}
        for pid in self.tree():
            fields = read_stat(pid)
            if fields:
                ticks[pid] = int(fields[11]) + int(fields[12])
        return ticks

    def stop(self):
        if self.proc is None:
            return
        self.tree()
        try:
            os.killpg(self.proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass
        for pid, start in self.seen.items():
            # Only processes of this run, found under it earlier and still the same.
            fields = read_stat(pid)
            if fields and fields[19] == start:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)


def read_stat(pid):
    """The fields of /proc/PID/stat after the command name (state is [0]), or None."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            text = f.read()
    except OSError:
        return None
    return text[text.rindex(")") + 2:].split()


def cpu_seconds_between(before, after):
    """CPU seconds spent between two cpu_ticks() samples; a process born in between
    counts from zero."""
    return sum(t - before.get(pid, 0) for pid, t in after.items()) / CLOCK_TICKS


# ---- reporting --------------------------------------------------------------------------

def summary(values):
    if not values:
        return {"median": None, "min": None, "max": None, "n": 0}
    return {"median": statistics.median(values), "min": min(values), "max": max(values),
            "n": len(values)}


def ratio(a, b):
    if a is None or b is None or b == 0:
        return None
    return a / b


def rounded(value, digits=2):
    return None if value is None else round(value, digits)


def fmt(value, digits=2):
    return "-" if value is None else "%.*f" % (digits, value)


def print_json_line(tag, data):
    print("%s %s" % (tag, json.dumps(data, sort_keys=True)), flush=True)

#!/usr/bin/env python3
"""Request latency: from the site-info query (mnuSnipe_Click) to its POST arriving at a
loopback service, against a bare post from the floor program: on Qt a
QWebEngineHttpRequest POST, on GTK a form submitted by script in an isolated script world
from the page on screen.

Starts, interleaved after a warm-up round, the floor (default settings), the latency
harness (on Qt the real main window, as main.cpp builds it; on GTK the program's two panes
with the site queries' handler, whose post goes through the service pane's Navigate2) and
the floor with the program's settings. Runs the front end the build folder holds. Each waits until its two start pages have loaded, then posts --posts times;
a post is timed from just before the call (the process prints that monotonic time) to
its arrival at the server (the same clock). Prints median/min/max, the ratios and a last
line "LATENCY {json}". Standard library only; starts its own Xvfb when DISPLAY is unset.

    bench/latency/latency.py [--build build-bench] [--frontend qt|gtk] [--runs 3] [--posts 15]
"""

import argparse
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import benchlib  # noqa: E402

VARIANTS = ("floor", "program", "floor-ours")
# On GTK the pane posts from a blank document of the action's origin, loaded first: this
# floor takes that way too, so that its cost can be told from the rest of the program's.
VIA_BLANK = "floor-ours-blank"
PAGES = ("service", "home")
QUERY_PAGE = "/ca/features/findAddNewLinks.cfm"
ADDRESS = "http://www.example.com/some page?q=1&lang=en"


def parse_args():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--build", default=os.path.join(os.path.dirname(here), "build-bench"),
                   help="build folder holding bench/bench_floor and bench/bench_latency_harness")
    p.add_argument("--runs", type=int, default=3, help="measured processes of each variant")
    p.add_argument("--posts", type=int, default=15, help="posts timed in each process")
    p.add_argument("--warmup", type=int, default=1, help="unmeasured rounds first")
    p.add_argument("--timeout", type=float, default=60.0, help="seconds to wait for a page or post")
    p.add_argument("--via-blank", action="store_true",
                   help="GTK: also run the floor with our settings posting from a blank "
                        "document of the action's origin, as the pane does (%s)" % VIA_BLANK)
    benchlib.add_frontend_argument(p)
    benchlib.add_nice_argument(p)
    return p.parse_args()


def site_info_body(address):
    # What the program sends: the prefix, then the text form-encoded (space as "+").
    return "searchType=0&keyword=" + urllib.parse.quote(address, safe="*-._ ").replace(" ", "+")


def read_line(proc, timeout):
    ready, _, _ = select.select([proc.stdout], [], [], timeout)
    return proc.stdout.readline().decode().split() if ready else None


def one_run(args, service, variant, tag, log_dir):
    run = benchlib.Run(tag, log_dir)
    pages = [service.page(tag, name) for name in PAGES]
    post_url = service.root + QUERY_PAGE
    harness = os.path.join(args.build, "bench", "bench_latency_harness")
    if variant == "program" and args.frontend == "gtk":
        argv = [harness, service.root, os.path.join(run.tmp, "profile"), ADDRESS] + pages
        env = run.env(no_sandbox=False)
    elif variant == "program":
        app = os.path.join(run.tmp, "app")
        os.makedirs(app)
        for name, text in (("setInit.txt", pages[0]), ("setHomepage.txt", pages[1])):
            with open(os.path.join(app, name), "w", encoding="cp1252", newline="") as f:
                f.write(text)
        argv = [harness, app, service.root, os.path.join(run.tmp, "profile"), ADDRESS]
        env = run.env(no_sandbox=False)
    else:
        argv = [os.path.join(args.build, "bench", "bench_floor")]
        if variant in ("floor-ours", VIA_BLANK):
            argv += ["--our-settings", os.path.join(run.tmp, "profile")]
        argv += ["--post", post_url, "--post-body", site_info_body(ADDRESS)]
        if variant == VIA_BLANK:
            argv += ["--via-blank"]
        argv += pages
        env = run.env(no_sandbox=True)
    times, calls, bodies = [], [], set()
    try:
        run.start(argv, env, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        if service.wait_beacons(tag, PAGES, args.timeout) is None:
            print("  %s: the start pages did not load (see %s)" % (tag, run.log_path),
                  file=sys.stderr)
            return None
        time.sleep(0.5)
        for _ in range(args.posts):
            with service.lock:
                index = len(service.posts)
            run.proc.stdin.write(b"post\n")
            run.proc.stdin.flush()
            line = read_line(run.proc, args.timeout)
            if not line or len(line) < 4 or line[0] != "sent" or line[2] != "ok":
                print("  %s: no post was sent (%r)" % (tag, line), file=sys.stderr)
                return None
            post = service.wait_post(index, args.timeout)
            if post is None:
                print("  %s: the post did not arrive" % tag, file=sys.stderr)
                return None
            arrived, path, body = post
            if path != QUERY_PAGE:
                print("  %s: posted to %s" % (tag, path), file=sys.stderr)
            bodies.add(body)
            times.append((arrived - float(line[1])) * 1e3)
            calls.append((float(line[3]) - float(line[1])) * 1e3)
            if service.wait_answer(index, args.timeout) is None:
                print("  %s: the answer page did not load" % tag, file=sys.stderr)
                return None
            time.sleep(0.3)  # the pane is idle before the next query
        return times, calls, bodies
    finally:
        run.stop()


def main():
    args = parse_args()
    benchlib.prepare(args, __file__)
    for exe in ("bench_floor", "bench_latency_harness"):
        if not os.access(os.path.join(args.build, "bench", exe), os.X_OK):
            sys.exit("%s is missing: build with scripts/bench first" % exe)

    variants = VARIANTS
    if args.via_blank:
        if args.frontend != "gtk":
            sys.exit("--via-blank is for the GTK front end")
        variants += (VIA_BLANK,)
    service = benchlib.Service()
    log_dir = tempfile.mkdtemp(prefix="corv-bench-logs-")
    results = {v: [] for v in variants}
    call_times = {v: [] for v in variants}
    bodies = set()
    failures = 0
    print("Latency benchmark (%s front end): %d warm-up round(s), %d processes of each, %d posts"
          " in each; niceness %d" % (args.frontend, args.warmup, args.runs, args.posts, os.nice(0)),
          flush=True)
    try:
        for rnd in range(args.warmup + args.runs):
            measured = rnd >= args.warmup
            for variant in variants[rnd % len(variants):] + variants[:rnd % len(variants)]:
                tag = "r%d-%s" % (rnd, variant)
                r = one_run(args, service, variant, tag, log_dir)
                if r is None:
                    failures += 1
                    continue
                times, calls, got = r
                bodies |= got
                print("  %-14s %s %s ms" % (tag, " " if measured else "w",
                                            " ".join("%.1f" % t for t in times)), flush=True)
                if measured:
                    results[variant] += times
                    call_times[variant] += calls
    finally:
        service.close()
        if failures:
            print("Logs: %s" % log_dir)
        else:
            shutil.rmtree(log_dir, ignore_errors=True)

    stats = {v: benchlib.summary(results[v]) for v in variants}
    print("\nPost latency, median [min - max] of %d posts each" % (args.runs * args.posts))
    calls = {v: benchlib.summary(call_times[v]) for v in variants}
    for v in variants:
        s = stats[v]
        print("  %-16s %6s ms [%s - %s]   of which the call itself: median %s ms"
              % (v, benchlib.fmt(s["median"], 2), benchlib.fmt(s["min"], 2),
                 benchlib.fmt(s["max"], 2), benchlib.fmt(calls[v]["median"], 3)))
    ratios = {
        "program/floor": benchlib.ratio(stats["program"]["median"], stats["floor"]["median"]),
        "program/floor-ours": benchlib.ratio(stats["program"]["median"],
                                             stats["floor-ours"]["median"]),
    }
    if VIA_BLANK in variants:
        ratios["program/" + VIA_BLANK] = benchlib.ratio(stats["program"]["median"],
                                                        stats[VIA_BLANK]["median"])
        ratios[VIA_BLANK + "/floor-ours"] = benchlib.ratio(stats[VIA_BLANK]["median"],
                                                           stats["floor-ours"]["median"])
    for name, value in ratios.items():
        if name in ("program/floor", "program/floor-ours"):
            verdict = "goal <= 1.20  " + ("-" if value is None else
                                           ("ok" if value <= 1.2 else "MISSED"))
        else:
            verdict = "(where the time goes)"
        print("  %-26s %5s  %s" % (name, benchlib.fmt(value), verdict))
    if len(bodies) > 1:
        print("Warning: the variants posted different bodies: %r" % sorted(bodies))
    benchlib.print_json_line("LATENCY", {
        "frontend": args.frontend, "runs": args.runs, "posts": args.posts, "failures": failures,
        "same_body": len(bodies) == 1,
        "median_ms": {v: benchlib.rounded(stats[v]["median"]) for v in variants},
        "call_median_ms": {v: benchlib.rounded(calls[v]["median"], 3) for v in variants},
        "min_ms": {v: benchlib.rounded(stats[v]["min"]) for v in variants},
        "max_ms": {v: benchlib.rounded(stats[v]["max"]) for v in variants},
        "ratios": {k: benchlib.rounded(x, 3) for k, x in ratios.items()},
    })
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Memory of the pages the site-browser pane keeps for Back after new windows.

Starts the kept-pages harness (on Qt the real main window, as main.cpp builds it; on GTK
the program's two panes) with the site-browser pane on a page whose whole area is a link
that opens a new window on another site (w1.localhost, w2.localhost, ...: each a site, and
so a renderer, of its own, the dearest case), then clicks it again and again, each new
window's page holding the next such link. After each window has loaded it measures the
total PSS of the process tree. On Qt the pane keeps at most three earlier pages
(engine/pagestack.h); on GTK a new window loads in the pane's own view and the engine's
back-forward cache decides what it keeps. Either way memory should grow for a few windows
and then stay level. Runs the front end the build folder holds. Prints the medians over
the runs and a last line "KEPT {json}". Standard library only; starts its own Xvfb when
DISPLAY is unset.

    bench/keptpages/keptpages.py [--build build-bench] [--frontend qt|gtk] [--runs 3]
                                 [--windows 6] [--kept 3]
"""

import argparse
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import benchlib  # noqa: E402

KEPT = 3  # engine/pagestack.h
# A page of some weight: about a thousand paragraphs below its link.
FILLER = "".join("<p>Paragraph %d of a page kept for Back, with some words in it.</p>" % i
                 for i in range(1000))


def parse_args():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--build", default=os.path.join(os.path.dirname(here), "build-bench"),
                   help="build folder holding bench/bench_keptpages_harness")
    p.add_argument("--runs", type=int, default=3, help="measured processes")
    p.add_argument("--windows", type=int, default=KEPT + 3, help="new windows in each")
    p.add_argument("--settle", type=float, default=1.5,
                   help="seconds after a page has loaded before memory is read")
    p.add_argument("--timeout", type=float, default=60.0, help="seconds to wait for a page")
    p.add_argument("--kept", type=int, default=KEPT,
                   help="windows after which memory should stay level (default: the %d pages "
                        "the Qt pane keeps)" % KEPT)
    benchlib.add_frontend_argument(p)
    benchlib.add_nice_argument(p)
    return p.parse_args()


def window_url(service, run, k):
    return "http://w%d.localhost:%d/%s/window%d" % (k, service.port, run, k)


def serve_windows(service, run, count):
    for k in range(count + 1):
        service.extra["/%s/window%d" % (run, k)] = (
            "<!doctype html><title>Window %d</title><body style=\"margin:0\">"
            "<a href=\"%s\" target=\"_blank\" style=\"display:block;width:100vw;"
            "height:100vh\">next window</a>%s<script>onload = function () {"
            " new Image().src = '/%s/beacon?page=window%d'; };</script></body>"
            % (k, window_url(service, run, k + 1), FILLER, run, k))


def read_line(proc, timeout):
    ready, _, _ = select.select([proc.stdout], [], [], timeout)
    return proc.stdout.readline().decode().split() if ready else None


def one_run(args, service, tag, log_dir):
    """PSS (KiB) and the number of processes after 0, 1, ... windows, or None."""
    run = benchlib.Run(tag, log_dir)
    serve_windows(service, tag, args.windows)
    harness = os.path.join(args.build, "bench", "bench_keptpages_harness")
    start_pages = [service.page(tag, "service"), window_url(service, tag, 0)]
    if args.frontend == "gtk":
        argv = [harness, service.root, os.path.join(run.tmp, "profile")] + start_pages
    else:
        app = os.path.join(run.tmp, "app")
        os.makedirs(app)
        for name, text in zip(("setInit.txt", "setHomepage.txt"), start_pages):
            with open(os.path.join(app, name), "w", encoding="cp1252", newline="") as f:
                f.write(text)
        argv = [harness, app, service.root, os.path.join(run.tmp, "profile")]
    pss, procs = [], []

    def measure():
        total, _, count = run.memory_kib()
        pss.append(total)
        procs.append(count)

    try:
        run.start(argv, run.env(no_sandbox=False), stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        if service.wait_beacons(tag, ["service", "window0"], args.timeout) is None:
            print("  %s: the start pages did not load (see %s)" % (tag, run.log_path),
                  file=sys.stderr)
            return None
        time.sleep(args.settle)
        measure()
        for k in range(1, args.windows + 1):
            # A page just shown may let its first click pass: click until it answers.
            for _ in range(20):
                run.proc.stdin.write(b"click\n")
                run.proc.stdin.flush()
                if read_line(run.proc, args.timeout) is None:
                    print("  %s: the harness did not answer" % tag, file=sys.stderr)
                    return None
                if service.wait_beacons(tag, ["window%d" % k], 2.0) is not None:
                    break
            else:
                print("  %s: window %d did not open" % (tag, k), file=sys.stderr)
                return None
            time.sleep(args.settle)
            measure()
        return pss, procs
    finally:
        run.stop()


def main():
    args = parse_args()
    benchlib.prepare(args, __file__)
    if not os.access(os.path.join(args.build, "bench", "bench_keptpages_harness"), os.X_OK):
        sys.exit("bench_keptpages_harness is missing: build with scripts/bench first")

    service = benchlib.Service()
    log_dir = tempfile.mkdtemp(prefix="corv-bench-logs-")
    series = []
    failures = 0
    print("Kept pages (%s front end): %d runs of %d new windows each, each on a site of its own;"
          " niceness %d" % (args.frontend, args.runs, args.windows, os.nice(0)), flush=True)
    try:
        for r in range(args.runs):
            tag = "k%d" % r
            got = one_run(args, service, tag, log_dir)
            if got is None:
                failures += 1
                continue
            series.append(got[0])
            print("  %-4s %s MiB in %s processes" % (tag, " ".join("%.0f" % (k / 1024) for k in got[0]),
                                                      " ".join(str(n) for n in got[1])), flush=True)
    finally:
        service.close()
        if failures:
            print("Logs: %s" % log_dir)
        else:
            shutil.rmtree(log_dir, ignore_errors=True)

    if not series:
        benchlib.print_json_line("KEPT", {"runs": 0, "failures": failures})
        return 1
    medians = [benchlib.summary([s[k] for s in series])["median"] / 1024
               for k in range(args.windows + 1)]
    kept_full = min(args.kept, args.windows)
    per_page = (medians[kept_full] - medians[0]) / kept_full if kept_full else None
    beyond = medians[-1] - medians[kept_full]
    print("\nTotal PSS (MiB, median of %d runs) after 0..%d new windows:" % (len(series),
                                                                          args.windows))
    print("  " + " ".join("%.0f" % m for m in medians))
    print("  each kept page: %s MiB; %d more windows past the %d kept: %+.0f MiB (goal: "
          "level, within a page)" % (benchlib.fmt(per_page, 1), args.windows - kept_full,
                                     args.kept, beyond))
    benchlib.print_json_line("KEPT", {
        "frontend": args.frontend, "runs": len(series), "failures": failures, "kept": args.kept,
        "pss_mib": [benchlib.rounded(m, 1) for m in medians],
        "per_kept_page_mib": benchlib.rounded(per_page, 1),
        "past_the_cap_mib": benchlib.rounded(beyond, 1),
    })
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

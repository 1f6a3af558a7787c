#!/usr/bin/env python3
"""Start-up, memory and idle cost of the program against the bare two-view floor.

Runs, interleaved after a warm-up round: the floor with default settings, the program,
and the floor with the program's engine settings and kind of profile (on GTK, the
program's own web context). Runs the front end the build folder holds. Every run has
a fresh HOME and XDG folders, so every profile starts empty. For each run:
  start-up  time from process start until both start pages' onload beacons arrived
            (and the CPU time the process tree used until then);
  PSS       total proportional set size of the process tree at that moment (and its
            anonymous part, which other programs mapping the same libraries leave alone);
  idle CPU  utime + stime of the tree over the following idle seconds.
Prints median/min/max per variant, the ratios against both floors and a last line
"BENCH {json}". Standard library only; starts its own Xvfb when DISPLAY is unset.

    bench/startup.py [--build build-bench] [--frontend qt|gtk] [--runs 7] [--idle 10]
                     [--lever NAME:VAR=VALUE]
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

VARIANTS = ("floor", "program", "floor-ours")
PAGES = ("service", "home")  # the visible (service) pane's page, then the hidden pane's
# What the program may cost against the floor with its own settings, and against the default
# floor where a goal was set, by front end: (start-up, PSS).
GOALS_OURS = {"qt": (1.10, 1.10), "gtk": (1.20, 1.05)}
GOALS_DEFAULT = {"qt": (0.70, 0.90), "gtk": None}


def parse_args():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--build", default=os.path.join(os.path.dirname(here), "build-bench"),
                   help="build folder holding corvalent and bench/bench_floor")
    p.add_argument("--runs", type=int, default=7, help="measured runs of each variant")
    p.add_argument("--warmup", type=int, default=1, help="unmeasured rounds first")
    p.add_argument("--idle", type=float, default=10.0, help="idle seconds measured")
    p.add_argument("--timeout", type=float, default=60.0, help="seconds to wait for pages")
    p.add_argument("--idle-margin", type=float, default=0.05,
                   help="CPU seconds the program may use above the floor when idle")
    p.add_argument("--keep-logs", action="store_true", help="keep the runs' stderr logs")
    p.add_argument("--lever", action="append", default=[], metavar="NAME:VAR=VALUE[,VAR=VALUE]",
                   help="also run the program as variant program+NAME with these environment "
                        "variables set, to measure a lever before building it in")
    benchlib.add_frontend_argument(p)
    benchlib.add_nice_argument(p)
    return p.parse_args()


def parse_levers(specs):
    levers = {}
    for spec in specs:
        name, _, assignments = spec.partition(":")
        env = dict(a.split("=", 1) for a in assignments.split(",") if "=" in a)
        if not name or not env:
            sys.exit("--lever wants NAME:VAR=VALUE[,VAR=VALUE], not %r" % spec)
        levers["program+" + name] = env
    return levers


def make_app_folder(build):
    """A temporary application folder holding a copy of the program and its help."""
    folder = tempfile.mkdtemp(prefix="corv-bench-app-")
    shutil.copy2(os.path.join(build, "corvalent"), folder)
    help_file = os.path.join(build, "help.html")
    if os.path.exists(help_file):
        shutil.copy2(help_file, folder)
    return folder


def write_state(app, service, home):
    # Start-up rewrites setInit.txt with the service home, so it is written before each run.
    for name, text in (("setInit.txt", service), ("setHomepage.txt", home)):
        with open(os.path.join(app, name), "w", encoding="cp1252", newline="") as f:
            f.write(text)
    pd1 = os.path.join(app, "pd1.txt")
    if os.path.exists(pd1):
        os.remove(pd1)


def one_run(args, service, app, variant, tag, log_dir, levers):
    run = benchlib.Run(tag, log_dir)
    pages = [service.page(tag, name) for name in PAGES]
    if variant.startswith("program"):
        write_state(app, *pages)
        argv = [os.path.join(app, "corvalent")]
        env = run.env(no_sandbox=False)  # as root the Qt program adds --no-sandbox itself
        env.update(levers.get(variant, {}))
    else:
        argv = [os.path.join(args.build, "bench", "bench_floor")]
        if variant == "floor-ours":
            argv += ["--our-settings", os.path.join(run.tmp, "profile")]
        argv += pages
        env = run.env(no_sandbox=True)
    try:
        t0 = run.start(argv, env)
        got = service.wait_beacons(tag, PAGES, args.timeout)
        if got is None:
            print("  %s: the pages did not load within %.0f s (see %s)"
                  % (tag, args.timeout, run.log_path), file=sys.stderr)
            return None
        before = run.cpu_ticks()
        pss, anon, nprocs = run.memory_kib()
        time.sleep(args.idle)
        after = run.cpu_ticks()
        return {
            "startup_ms": (max(got.values()) - t0) * 1e3,
            "visible_ms": (got["service"] - t0) * 1e3,
            "hidden_ms": (got["home"] - t0) * 1e3,
            "startup_cpu_s": benchlib.cpu_seconds_between({}, before),
            "pss_mib": pss / 1024.0,
            "anon_mib": anon / 1024.0,
            "processes": nprocs,
            "idle_cpu_s": benchlib.cpu_seconds_between(before, after),
        }
    finally:
        run.stop()


def main():
    args = parse_args()
    benchlib.prepare(args, __file__)
    levers = parse_levers(args.lever)
    variants = VARIANTS + tuple(levers)
    floor = os.path.join(args.build, "bench", "bench_floor")
    if not os.access(floor, os.X_OK):
        sys.exit("%s is missing: build with scripts/bench first" % floor)
    # Without the program the floors still run, to be compared; the program's rows stay empty.
    skipped = set()
    if not os.access(os.path.join(args.build, "corvalent"), os.X_OK):
        print("%s is missing: the floors only" % os.path.join(args.build, "corvalent"),
              file=sys.stderr)
        skipped = {v for v in variants if v.startswith("program")}

    service = benchlib.Service()
    app = make_app_folder(args.build) if not skipped else tempfile.mkdtemp(prefix="corv-bench-app-")
    log_dir = tempfile.mkdtemp(prefix="corv-bench-logs-")
    results = {v: [] for v in variants}
    failures = {v: 0 for v in variants}
    gpu = benchlib.has_render_node()
    print("Start-up benchmark (%s front end): %d warm-up round(s), %d runs of each, %.0f s idle;"
          " render node: %s; niceness %d" % (args.frontend, args.warmup, args.runs, args.idle,
                                             "yes" if gpu else "no", os.nice(0)), flush=True)
    try:
        for rnd in range(args.warmup + args.runs):
            measured = rnd >= args.warmup
            # Each round starts with another variant, so none always follows the same one.
            shift = rnd % len(variants)
            for variant in variants[shift:] + variants[:shift]:
                if variant in skipped:
                    continue
                tag = "r%d-%s" % (rnd, variant)
                r = one_run(args, service, app, variant, tag, log_dir, levers)
                if r is None:
                    failures[variant] += 1
                    continue
                print("  %-22s %s start-up %5.0f ms (visible %5.0f, hidden %5.0f, CPU %.2f s)"
                      "  PSS %5.1f MiB (anon %5.1f) in %d processes  idle CPU %.2f s"
                      % (tag, " " if measured else "w", r["startup_ms"], r["visible_ms"],
                         r["hidden_ms"], r["startup_cpu_s"], r["pss_mib"], r["anon_mib"],
                         r["processes"], r["idle_cpu_s"]), flush=True)
                if measured:
                    results[variant].append(r)
    finally:
        service.close()
        shutil.rmtree(app, ignore_errors=True)
        if not args.keep_logs:
            shutil.rmtree(log_dir, ignore_errors=True)
        else:
            print("Logs: %s" % log_dir)

    metrics = ("startup_ms", "visible_ms", "hidden_ms", "startup_cpu_s", "pss_mib",
               "anon_mib", "idle_cpu_s")
    stats = {v: {m: benchlib.summary([r[m] for r in results[v]]) for m in metrics}
             for v in variants}
    med = {v: {m: stats[v][m]["median"] for m in metrics} for v in variants}

    print("\nMedian [min - max] of %d runs" % args.runs)
    width = max(len(v) for v in variants)
    columns = (("start-up ms", "startup_ms", 0), ("hidden pane ms", "hidden_ms", 0),
               ("start-up CPU s", "startup_cpu_s", 2), ("PSS MiB", "pss_mib", 1),
               ("PSS anon MiB", "anon_mib", 1), ("idle CPU s", "idle_cpu_s", 2))
    print("%-*s" % (width, "") + "".join("%22s" % c[0] for c in columns))
    for v in variants:
        cells = []
        for _, m, d in columns:
            s = stats[v][m]
            cells.append("%s [%s-%s]" % (benchlib.fmt(s["median"], d), benchlib.fmt(s["min"], d),
                                         benchlib.fmt(s["max"], d)))
        print("%-*s" % (width, v) + "".join("%22s" % c for c in cells))

    ratios = {}
    for base in ("floor", "floor-ours"):
        for m in ("startup_ms", "startup_cpu_s", "pss_mib", "anon_mib", "idle_cpu_s"):
            ratios["program/%s %s" % (base, m)] = benchlib.ratio(med["program"][m], med[base][m])
    for m in ("startup_ms", "startup_cpu_s", "pss_mib", "anon_mib"):
        ratios["floor-ours/floor %s" % m] = benchlib.ratio(med["floor-ours"][m], med["floor"][m])
    for v in levers:
        for base in ("floor", "floor-ours"):
            for m in ("startup_ms", "startup_cpu_s", "pss_mib", "anon_mib"):
                ratios["%s/%s %s" % (v, base, m)] = benchlib.ratio(med[v][m], med[base][m])
    ratios["program hidden/visible"] = benchlib.ratio(med["program"]["hidden_ms"],
                                                      med["program"]["visible_ms"])
    ratios["floor hidden/visible"] = benchlib.ratio(med["floor"]["hidden_ms"],
                                                    med["floor"]["visible_ms"])

    def verdict(value, limit):
        return "-" if value is None else ("ok" if value <= limit else "MISSED")

    idle_limit = {b: (med[b]["idle_cpu_s"] or 0) + args.idle_margin for b in ("floor", "floor-ours")}
    goals = []
    if GOALS_DEFAULT[args.frontend]:
        startup_goal, pss_goal = GOALS_DEFAULT[args.frontend]
        goals += [
            ("start-up vs default floor (no render node)", ratios["program/floor startup_ms"],
             startup_goal, None if gpu else True),
            ("PSS vs default floor", ratios["program/floor pss_mib"], pss_goal, True),
        ]
    startup_goal, pss_goal = GOALS_OURS[args.frontend]
    goals += [
        ("start-up vs floor with our settings", ratios["program/floor-ours startup_ms"],
         startup_goal, True),
        ("PSS vs floor with our settings", ratios["program/floor-ours pss_mib"], pss_goal, True),
    ]
    print("\nRatios of medians")
    print("  %-26s%12s%14s%8s%10s%10s" % ("", "start-up", "start-up CPU", "PSS", "PSS anon",
                                         "idle CPU"))
    pairs = [("program", "floor"), ("program", "floor-ours"), ("floor-ours", "floor")]
    pairs += [(v, b) for v in levers for b in ("floor", "floor-ours")]
    for v, b in pairs:
        print("  %-26s%12s%14s%8s%10s%10s" % (
            "%s / %s" % (v, b),
            *(benchlib.fmt(benchlib.ratio(med[v][m], med[b][m]))
              for m in ("startup_ms", "startup_cpu_s", "pss_mib", "anon_mib", "idle_cpu_s"))))

    print("\nGoals")
    for name, value, limit, applies in goals:
        print("  %-42s %6s  <= %.2f  %s" % (name, benchlib.fmt(value), limit,
                                            verdict(value, limit) if applies else "n/a (GPU)"))
    for base in ("floor", "floor-ours"):
        print("  %-42s %6s  <= %.2f  %s"
              % ("idle CPU s vs %s + %.2f s" % (base, args.idle_margin),
                 benchlib.fmt(med["program"]["idle_cpu_s"]), idle_limit[base],
                 verdict(med["program"]["idle_cpu_s"], idle_limit[base])))
    print("  %-42s %6s  (floor %s)" % ("hidden / visible pane load time, program",
                                      benchlib.fmt(ratios["program hidden/visible"]),
                                      benchlib.fmt(ratios["floor hidden/visible"])))
    if any(failures.values()):
        print("Runs that failed to load: %s" % failures)

    def rounded(key):
        return {v: {m: benchlib.rounded(stats[v][m][key]) for m in metrics} for v in variants}

    benchlib.print_json_line("BENCH", {
        "frontend": args.frontend, "program_built": not skipped, "runs": args.runs, "idle_s": args.idle, "render_node": gpu, "failures": failures,
        "median": rounded("median"), "min": rounded("min"), "max": rounded("max"),
        "ratios": {k: benchlib.rounded(x, 3) for k, x in ratios.items()},
    })
    return 1 if any(failures.values()) or skipped else 0


if __name__ == "__main__":
    sys.exit(main())

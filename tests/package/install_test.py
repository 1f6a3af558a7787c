#!/usr/bin/env python3
"""The installed package, used as a new user would use it, then purged.

As root: installs the package with apt-get, makes a user of its own, and starts
"corvalent" from PATH as that user (so with the engine's sandbox on) under an X server of
its own, against the local stand-in service (demo/service.py) on the loopback port that
the package's service home address names. The first start shows the window and writes
setInit.txt; the homepage is set through the "Set Homepage" dialog and Help opens
/usr/lib/corvalent/help.html; after File > Exit the state files are in the user's
~/.local/share/corvalent and nothing was written to /usr/lib/corvalent. The second start
asks the service for its home page and the site browser for the stored homepage, prints
nothing, and another start while it runs hands over to it and ends. Then the
package is purged, and nothing of it may be left outside the user's own folder. The
user, the packages apt brought along and every file of the run go again, whatever
happened. Root's own state files, which stay in the program's folder, go with the purge.

The package is of the front end named by --frontend. For GTK the user has a session bus
of its own, as a desktop session does; the installed program links nothing of the other
front end's toolkit or engine, "corvalent --version" names WebKitGTK, and the engine's web
processes run inside bubblewrap.

Exit status: 0 passed, 1 failed, 77 skipped (not root, or a tool missing).
"""
import argparse
import glob
import importlib.util
import os
import pwd
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

SKIP = 77
USER = "corvalent-e2e"
PROGRAM_FOLDER = "/usr/lib/corvalent"
SEARCHED = ["/usr", "/etc", "/opt", "/var"]
# Another apt run on the machine holds the lock for a while at most.
APT_LOCK_WAIT = ["-o", "DPkg::Lock::Timeout=120"]
e2e = None  # tests/e2e/e2e_program.py, loaded in main()
# What differs between the two front ends' packages.
FRONTENDS = {
    "qt": {
        # Libraries the installed program must not load (a pattern on their file names).
        "foreign_libraries": None,
        "version_names": None,
        # Chromium's own sandbox, in its zygote processes: the first start checks that the
        # engine was not started without it.
        "sandbox_process": None,
    },
    "gtk": {
        "foreign_libraries": r"libQt6(?:Widgets|Gui|WebEngine\w*|Pdf\w*|Quick\w*)\.so",
        "version_names": "WebKitGTK",
        "sandbox_process": "bwrap",
    },
}
FRONTEND = FRONTENDS["qt"]


def run(*command, check=True, timeout=300):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    p = subprocess.run(command, capture_output=True, text=True, env=env, timeout=timeout)
    if check and p.returncode != 0:
        raise e2e.Failure("%s failed (%d): %s" % (" ".join(command), p.returncode,
                                                  (p.stdout + p.stderr).strip()[-2000:]))
    return p.stdout


def installed_packages():
    out = run("dpkg-query", "-W", "-f", "${Package}:${Architecture} ${db:Status-Status}\\n")
    return {line.split()[0] for line in out.splitlines() if line.endswith(" installed")}


def is_installed(name):
    return subprocess.run(["dpkg-query", "-W", "-f", "${db:Status-Status}", name],
                          capture_output=True, text=True).stdout.strip() not in ("", "not-installed")


def paths_named_corvalent(exclude):
    found = set()
    for top in SEARCHED:
        for folder, subfolders, files in os.walk(top):
            subfolders[:] = [s for s in subfolders
                             if os.path.join(folder, s) not in exclude]
            for name in subfolders + files:
                if "corvalent" in name.lower():
                    found.add(os.path.join(folder, name))
    return found


def listing(folder):
    """Name, size and modification time of every entry of a folder."""
    try:
        return sorted((e.name, e.stat(follow_symlinks=False).st_size,
                       e.stat(follow_symlinks=False).st_mtime_ns) for e in os.scandir(folder))
    except FileNotFoundError:
        return None


class PackageRun:
    """The install test's own steps. main() joins it to the end-to-end test's Session
    (steps, artifacts, display, service and program), once that module is loaded."""

    def __init__(self, args):
        super().__init__(args, "package-")
        # A failing command or file operation fails its step, not the whole run.
        self.STEP_ERRORS = (e2e.Failure, subprocess.SubprocessError, OSError)
        self.home_address = "http://127.0.0.1:%d" % args.port
        self.homepage = self.home_address + "/site/index.html"
        self.user_made = False
        self.installed = False
        self.user_bus = None
        self.user_bus_address = ""
        self.packages_before = installed_packages()
        self.named_before = paths_named_corvalent(self.excluded())
        os.makedirs(args.artifacts, exist_ok=True)
        for old in glob.glob(os.path.join(args.artifacts, "package-*")):
            os.remove(old)
        self.tmp = tempfile.mkdtemp(prefix="corvalent-package-")
        os.chmod(self.tmp, 0o755)
        self.logs = [open(self.artifact(n), "wb") for n in ("package-xvfb.log",
                                                            "package-service.log")]

    def excluded(self):
        # The source and build folders of this run, wherever they are.
        roots = {os.path.realpath(p) for p in (self.args.package_dir, self.args.e2e,
                                               self.args.demo, self.args.artifacts)}
        return {os.path.dirname(r) for r in roots} | roots

    # --- set-up ---------------------------------------------------------------------------

    def install(self):
        self.installed = True
        run("apt-get", "install", "-y", "-q", "--no-install-recommends", *APT_LOCK_WAIT,
            self.args.deb)
        exe = os.path.join(PROGRAM_FOLDER, "corvalent")
        if os.path.realpath(shutil.which("corvalent") or "") != exe:
            raise e2e.Failure("corvalent on PATH is %r, not a link to %s"
                              % (shutil.which("corvalent"), exe))
        if sorted(os.listdir(PROGRAM_FOLDER)) != ["corvalent", "help.html"]:
            raise e2e.Failure("%s holds %r" % (PROGRAM_FOLDER, os.listdir(PROGRAM_FOLDER)))
        self.program_folder = listing(PROGRAM_FOLDER)
        if FRONTEND["foreign_libraries"]:
            libraries = run("ldd", exe)
            if "not found" in libraries:
                raise e2e.Failure("the installed program misses libraries:\n" + libraries)
            foreign = re.findall(r"\S*%s\S*" % FRONTEND["foreign_libraries"], libraries)
            if foreign:
                raise e2e.Failure("the installed program loads %s" % ", ".join(foreign))

    def check_version(self):
        """corvalent --version, as the user: status 0, the program's version and the
        engine's name, and no window or state file."""
        result = subprocess.run(self.command(bus=False) + ["--version"], capture_output=True,
                                text=True, timeout=60)
        if result.returncode != 0 or result.stderr:
            raise e2e.Failure("corvalent --version ended with %d and printed %r on stderr"
                              % (result.returncode, result.stderr))
        lines = result.stdout.splitlines()
        if not (lines and lines[0].startswith("corvalent ")
                and any(FRONTEND["version_names"] in line for line in lines[1:])):
            raise e2e.Failure("corvalent --version printed %r" % result.stdout)
        if os.path.exists(self.state):
            raise e2e.Failure("corvalent --version made %s" % self.state)

    def make_user(self):
        run("useradd", "--create-home", "--user-group", "--shell", "/bin/sh", USER)
        self.user_made = True
        self.pw = pwd.getpwnam(USER)
        self.state = os.path.join(self.pw.pw_dir, ".local", "share", "corvalent")
        # The user's session folder, and a stand-in for the desktop's opener that records
        # what Help asks it to open.
        self.runtime = os.path.join(self.tmp, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        os.chown(self.runtime, self.pw.pw_uid, self.pw.pw_gid)
        self.opened = os.path.join(self.runtime, "opened.txt")
        self.bin = os.path.join(self.tmp, "bin")
        os.makedirs(self.bin)
        opener = os.path.join(self.bin, "xdg-open")
        with open(opener, "w") as f:
            f.write("#!/bin/sh\nprintf '%%s\\n' \"$*\" >> %s\n" % shlex.quote(self.opened))
        os.chmod(opener, 0o755)

    def set_up_display(self):
        self.start_display_and_service(dict(os.environ), *self.logs)
        if e2e.FRONTEND["session_bus"]:
            self.start_user_bus()

    def start_user_bus(self):
        """The user's own session bus, which the engine's web processes look for."""
        self.user_bus = subprocess.Popen(
            ["runuser", "-u", USER, "--", "dbus-daemon", "--session", "--nofork",
             "--print-address=1"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=self.logs[0], text=True)
        ready, _, _ = select.select([self.user_bus.stdout], [], [], 20)
        self.user_bus_address = self.user_bus.stdout.readline().strip() if ready else ""
        if not self.user_bus_address:
            raise e2e.Failure("the user's session bus did not start")

    # --- the runs -------------------------------------------------------------------------

    def command(self, bus=True):
        """corvalent from PATH, as the user, in a clean environment of a desktop session."""
        env = {
            "HOME": self.pw.pw_dir, "USER": USER, "LOGNAME": USER, "SHELL": "/bin/sh",
            "PATH": self.bin + ":/usr/local/bin:/usr/bin:/bin",
            "DISPLAY": self.display.name, "XDG_RUNTIME_DIR": self.runtime,
            "LC_ALL": "C.UTF-8", **e2e.FRONTEND["environment"],
        }
        if bus and self.user_bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.user_bus_address
        command = ["runuser", "-u", USER, "--", "env", "-i"]
        return command + ["%s=%s" % item for item in env.items()] + ["corvalent"]

    def start(self, log="package-program.log"):
        self.program = e2e.Program(self.x, self.pw.pw_dir, None, self.artifact(log),
                                   self.command())
        self.program.wait_window()

    def exit_program(self):
        self.program.menu("f", "e")
        status = self.program.wait_exit()
        self.end_program()
        if status != 0:
            raise e2e.Failure("the program ended with status %d" % status)

    def state_file(self, name):
        return os.path.join(self.state, name)

    def first_start(self):
        self.start()
        expected = self.home_address.encode("ascii")
        e2e.wait_for("setInit.txt in %s" % self.state,
                     lambda: e2e.read_bytes(self.state_file("setInit.txt")) == expected)
        info = os.stat(self.state)
        if (info.st_mode & 0o777, info.st_uid) != (0o700, self.pw.pw_uid):
            raise e2e.Failure("%s has mode %o and owner %d, expected 700 and %d"
                              % (self.state, info.st_mode & 0o777, info.st_uid, self.pw.pw_uid))
        self.x.screenshot(self.artifact("package-first-start.png"))
        # Started as a user other than root, the engine keeps its sandbox.
        log = e2e.read_bytes(self.artifact("package-program.log")) or b""
        if b"no-sandbox" in log:
            raise e2e.Failure("the engine was started without its sandbox")
        e2e.set_homepage(self.x, self.program, self.homepage, "enter",
                         self.state_file("setHomepage.txt"))
        # Help finds help.html in the program's folder through the /usr/bin link.
        self.program.focus()
        self.x.key("ctrl+h")
        opened = e2e.wait_for("xdg-open to be run",
                              lambda: e2e.read_bytes(self.opened), timeout=20)
        expected_help = "file://%s/help.html" % PROGRAM_FOLDER
        if opened.decode().strip() not in (expected_help, expected_help[len("file://"):]):
            raise e2e.Failure("Help opened %r, expected %s" % (opened, expected_help))
        self.exit_program()
        self.check_files()

    def check_sandbox(self):
        """The engine's web processes run inside the sandbox's program, as the user."""
        def processes():
            out = run("ps", "-u", str(self.pw.pw_uid), "-o", "pid=,ppid=,comm=,args=")
            return [line.split(None, 3) for line in out.splitlines()]
        try:
            e2e.wait_for("a %s process of the user" % FRONTEND["sandbox_process"],
                         lambda: any(p[2] == FRONTEND["sandbox_process"]
                                     for p in processes()), timeout=30)
        except e2e.Failure as failure:
            raise e2e.Failure("%s; the user's processes: %r" % (failure, processes()))

    def check_files(self):
        for name, content in [("setInit.txt", self.home_address),
                              ("setHomepage.txt", self.homepage)]:
            path = self.state_file(name)
            if e2e.read_bytes(path) != content.encode("ascii"):
                raise e2e.Failure("%s holds %r" % (path, e2e.read_bytes(path)))
            if os.stat(path).st_uid != self.pw.pw_uid:
                raise e2e.Failure("%s is not the user's" % path)
        if listing(PROGRAM_FOLDER) != self.program_folder:
            raise e2e.Failure("%s changed: %r" % (PROGRAM_FOLDER, os.listdir(PROGRAM_FOLDER)))

    def second_start(self):
        mark = self.service.mark()
        self.start("package-second-start.log")
        self.service.wait("the service home page", lambda r: r.path == "/", mark, timeout=60)
        self.service.wait("the stored homepage",
                          lambda r: r.method == "GET" and r.path == "/site/index.html", mark)
        self.service.wait("the homepage to finish loading",
                          lambda r: r.path == e2e.LOADED_PATH + "?%2Fsite%2Findex.html", mark)
        # Pages have loaded: the engine's web processes run, inside its sandbox.
        if FRONTEND["sandbox_process"]:
            self.check_sandbox()
        time.sleep(1.0)  # the page is drawn shortly after it has loaded
        self.x.screenshot(self.artifact("package-second-start.png"))
        self.start_while_running()
        self.exit_program()
        self.check_files()
        output = e2e.read_bytes(self.artifact("package-second-start.log"))
        stray = e2e.stray_output(output, as_root=False)
        if stray:
            raise e2e.Failure("a plain start printed %r" % stray)

    def start_while_running(self):
        """Another start hands over to the running program: status 0, nothing printed, no
        second window, setInit.txt not written."""
        problems = e2e.second_start(self.x, self.pw.pw_dir,
                                    self.artifact("package-start-while-running.log"),
                                    self.program.window, self.state_file("setInit.txt"),
                                    self.command())
        if problems:
            raise e2e.Failure("a start while the program runs: " + "; ".join(problems))

    # --- taking it all away again ---------------------------------------------------------

    def purge(self):
        self.installed = False
        # Root keeps its state files in the program's folder; a purge takes them along.
        if os.path.isdir(PROGRAM_FOLDER):
            for name in ("setInit.txt", "setHomepage.txt", "pd1.txt"):
                with open(os.path.join(PROGRAM_FOLDER, name), "wb") as f:
                    f.write(b"as root's own run leaves it")
        run("apt-get", "purge", "-y", "-q", *APT_LOCK_WAIT, "corvalent")
        if is_installed("corvalent"):
            raise e2e.Failure("corvalent is still known to dpkg after the purge")
        left = sorted(paths_named_corvalent(self.excluded() | {self.pw.pw_dir})
                      - self.named_before)
        if left:
            raise e2e.Failure("left after the purge: %s" % ", ".join(left))

    def restore_packages(self):
        extra = sorted(installed_packages() - self.packages_before)
        if extra:
            print("    removing what the install brought along: %s" % " ".join(extra))
            run("apt-get", "purge", "-y", "-q", *APT_LOCK_WAIT, *extra)

    def remove_user(self):
        uid = self.pw.pw_uid if hasattr(self, "pw") else pwd.getpwnam(USER).pw_uid
        # Whatever the user's runs left behind: processes, then files outside its home.
        out = subprocess.run(["pgrep", "-u", str(uid)], capture_output=True, text=True).stdout
        for pid in out.split():
            try:
                os.kill(int(pid), signal.SIGKILL)
            except ProcessLookupError:
                pass
        for top in ("/tmp", "/var/tmp", "/dev/shm"):
            for path in glob.glob(os.path.join(top, "*")) + glob.glob(os.path.join(top, ".*")):
                try:
                    if os.lstat(path).st_uid == uid:
                        if os.path.isdir(path) and not os.path.islink(path):
                            shutil.rmtree(path, ignore_errors=True)
                        else:
                            os.remove(path)
                except OSError:
                    pass
        for attempt in range(10):
            if subprocess.run(["userdel", "--remove", USER], capture_output=True).returncode \
                    in (0, 12):  # 12: the home folder could not be removed
                break
            time.sleep(0.5)
        if os.path.exists("/home/" + USER) and self.pw.pw_dir == "/home/" + USER:
            shutil.rmtree(self.pw.pw_dir, ignore_errors=True)
        try:
            pwd.getpwnam(USER)
            raise e2e.Failure("the user %s could not be removed" % USER)
        except KeyError:
            pass

    def run(self):
        if not (self.step("install the package", self.install)
                and self.step("make a user", self.make_user)
                and self.step("display and service", self.set_up_display)):
            return
        if FRONTEND["version_names"]:
            self.step("corvalent --version", self.check_version)
        if self.step("first start as the user", self.first_start):
            if not self.step("second start", self.second_start):
                self.end_program()
        else:
            self.end_program()

    def close(self):
        self.stop_all()
        if self.user_bus:
            e2e.stop_process(self.user_bus)
        for log in self.logs:
            log.close()
        if self.installed:
            self.step("purge the package", self.purge)
        self.step("leave the packages as they were", self.restore_packages)
        if self.user_made:
            self.step("remove the user", self.remove_user)
        shutil.rmtree(self.tmp, ignore_errors=True)


def main():
    global e2e, FRONTEND
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--package-dir", required=True, help="folder holding the .deb")
    p.add_argument("--e2e", required=True, help="folder of e2e_program.py")
    p.add_argument("--demo", required=True, help="folder holding service.py")
    p.add_argument("--port", type=int, required=True, help="the package's service port")
    p.add_argument("--artifacts", required=True, help="where screenshots and logs go")
    p.add_argument("--frontend", choices=sorted(FRONTENDS), default="qt",
                   help="the front end the package was built with")
    args = p.parse_args()
    FRONTEND = FRONTENDS[args.frontend]

    if os.geteuid() != 0:
        print("SKIP: installing a package needs root")
        return SKIP
    tools = ["apt-get", "useradd", "userdel", "runuser", "pgrep", "Xvfb", "xdotool", "ldd"]
    if args.frontend == "gtk":
        tools.append("dbus-daemon")
    missing = [t for t in tools if not shutil.which(t)]
    if missing:
        print("SKIP: %s not installed" % ", ".join(missing))
        return SKIP
    sys.dont_write_bytecode = True  # the source tree stays free of byte-code caches
    spec = importlib.util.spec_from_file_location(
        "e2e_program", os.path.join(args.e2e, "e2e_program.py"))
    e2e = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(e2e)
    e2e.use_frontend(args.frontend)

    debs = glob.glob(os.path.join(args.package_dir, "corvalent_*.deb"))
    if len(debs) != 1:
        print("FAIL: expected one corvalent_*.deb in %s, found %r" % (args.package_dir, debs))
        return 1
    args.deb = os.path.realpath(debs[0])
    if is_installed("corvalent"):
        print("FAIL: corvalent is installed already; this test would remove it")
        return 1
    try:
        pwd.getpwnam(USER)
        print("FAIL: the user %s exists already (left by an earlier run?)" % USER)
        return 1
    except KeyError:
        pass
    if not e2e.port_is_free(args.port):
        print("FAIL: port %d on 127.0.0.1 is busy" % args.port)
        return 1

    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit("stopped by SIGTERM"))
    run_ = type("Run", (PackageRun, e2e.Session), {})(args)
    try:
        run_.run()
    except BaseException:
        traceback.print_exc()
        run_.failures.append("unexpected error")
    finally:
        run_.close()
    return e2e.report(run_.failures, run_.artifact("package-program.log"),
                      "all package install checks passed")


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Debian's security support for what the packaged program loads.

Takes the program out of a built corvalent_<version>_<arch>.deb and gathers the packages
it loads: the libraries of the program itself, of the engine's helper processes (the
executables of libwebkit2gtk-4.1-0) and of the sandbox's programs (bwrap, xdg-dbus-proxy),
each library by the source package it is built from. Then asks check-support-status
(debian-security-support; its data comes with the package, no network) which installed
packages have ended, ending or limited security support, and fails when any of them is
one the program loads. A limitation whose own words exclude this program's use of the
package is named in ACCEPTED with the reason, and reported but not failed. A limitation that
does touch the program and that no change of ours can lift is named in UNMET with its exact
words: it is reported on every run as not met, and the test fails when its words change
(support ended altogether, say) or when any other package the program loads is named.

Exit status: 0 passed, 1 failed, 77 skipped (a tool missing).
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
TOOLS = ["dpkg-deb", "dpkg-query", "ldd", "check-support-status"]
# Packages whose executables the program starts: the engine's helper processes (their
# names begin with WebKit) and the sandbox around them.
HELPER_PACKAGES = {"libwebkit2gtk-4.1-0": "WebKit", "bubblewrap": "", "xdg-dbus-proxy": ""}
# Source package: (the words of the limitation that must stay as they are, why they do
# not touch this program).
ACCEPTED = {
    "libsoup3": ("Only supported as a client, not as a server",
                 "the engine uses libsoup only as an HTTP client; the program serves nothing"),
}
# Source package: (the words, what they mean for the program). Debian 12 stopped backporting
# WebKitGTK in 2026 (https://lists.debian.org/debian-security-announce/2026/msg00142.html),
# as it had stopped fixing Qt WebEngine before; the README's Security section says so.
UNMET = {
    "webkit2gtk": ("Can no longer be backported to bookworm",
                   "the engine gets no more security fixes on Debian 12"),
    "rust-rav1e": ("golang-static-linking",
                   "a Rust library (an AV1 encoder the image decoder library links); Debian "
                   "fixes Rust code by rebuilds in point releases, not security updates"),
}


def run(*command, check=True):
    return subprocess.run(command, capture_output=True, text=True, check=check,
                          env=dict(os.environ, LC_ALL="C"))


def is_elf(path):
    try:
        with open(path, "rb") as f:
            return f.read(4) == b"\x7fELF"
    except OSError:
        return False


def loaded_libraries(executable):
    """The resolved paths of the shared libraries an executable loads."""
    out = run("ldd", executable).stdout
    found = re.findall(r"=>\s+(/\S+)\s+\(", out)
    missing = re.findall(r"^\s*(\S+)\s+=>\s+not found", out, re.M)
    if missing:
        raise SystemExit("FAIL: %s needs %s, not installed" % (executable, ", ".join(missing)))
    return {os.path.realpath(p) for p in found}


def packages_of(paths):
    """The binary package that ships each file (None for none), in one dpkg query. With
    merged /usr a package may list a file of /usr/lib under /lib."""
    names = {}
    for path in paths:
        names[path] = path
        if path.startswith("/usr/lib/"):
            names[path[len("/usr"):]] = path
    out = run("dpkg-query", "-S", *sorted(names), check=False).stdout
    found = {}
    for line in out.splitlines():
        packages, _, name = line.partition(": ")
        if name in names:
            found[names[name]] = packages.split(",")[0].split(":")[0].strip()
    return {path: found.get(path) for path in paths}


def source_of(package):
    out = run("dpkg-query", "-W", "-f", "${source:Package}", package).stdout.strip()
    return out or package


def helper_executables():
    found = []
    for package, prefix in HELPER_PACKAGES.items():
        listing = run("dpkg-query", "-L", package, check=False).stdout.splitlines()
        found += [p for p in listing if os.path.isfile(p) and os.access(p, os.X_OK)
                  and is_elf(p) and os.path.basename(p).startswith(prefix)
                  and not p.endswith(".so") and ".so." not in p]
    return found


def limited_sources():
    """Source package: the words check-support-status gives for it, of every kind."""
    report = run("check-support-status").stdout
    sources = {}
    for block in re.split(r"\n(?=\* Source:)", report):
        match = re.match(r"\* Source:([^\s,]+)", block)
        if match:
            details = re.search(r"Details:\s*(.*)", block)
            sources[match.group(1)] = details.group(1).strip() if details else block.strip()
    return sources, report


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--package-dir", required=True, help="folder holding the .deb")
    args = p.parse_args()
    missing = [t for t in TOOLS if not shutil.which(t)]
    if missing:
        print("SKIP: %s not installed (scripts/deps installs them)" % ", ".join(missing))
        return SKIP
    debs = glob.glob(os.path.join(args.package_dir, "corvalent_*.deb"))
    if len(debs) != 1:
        print("FAIL: expected one corvalent_*.deb in %s, found %r" % (args.package_dir, debs))
        return 1
    tmp = tempfile.mkdtemp(prefix="corvalent-support-")
    try:
        run("dpkg-deb", "-x", debs[0], tmp)
        executables = [os.path.join(tmp, "usr/lib/corvalent/corvalent")] + helper_executables()
        loaders = {}
        for executable in executables:
            for library in loaded_libraries(executable):
                loaders.setdefault(library, set()).add(os.path.basename(executable))
        users = {}
        sources = {}
        for library, package in packages_of(sorted(loaders)).items():
            if package is None:
                print("FAIL: %s (loaded by %s) belongs to no package"
                      % (library, ", ".join(sorted(loaders[library]))))
                return 1
            if package not in sources:
                sources[package] = source_of(package)
            users.setdefault(sources[package], set()).update(loaders[library])
        for package in HELPER_PACKAGES:
            users.setdefault(source_of(package), set()).add("(the engine's helpers)")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)

    sources, report = limited_sources()
    print("%d source packages loaded; check-support-status names %d installed ones"
          % (len(users), len(sources)))
    failures = []
    for source in sorted(set(sources) & set(users)):
        words = sources[source]
        accepted = ACCEPTED.get(source)
        if accepted and accepted[0] in words:
            print("accepted: %s: %s (%s)" % (source, words, accepted[1]))
            continue
        unmet = UNMET.get(source)
        if unmet and unmet[0] in words:
            print("NOT MET, known: %s, loaded by %s: %s (%s)"
                  % (source, ", ".join(sorted(users[source])), words, unmet[1]))
            continue
        failures.append("%s, loaded by %s: %s" % (source, ", ".join(sorted(users[source])),
                                                 words))
    if failures:
        print("\nsecurity support ended or limited for what the program loads:")
        for f in failures:
            print("  - " + f)
        return 1
    print("no other package the program loads has ended or limited security support")
    return 0


if __name__ == "__main__":
    sys.exit(main())

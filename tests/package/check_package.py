#!/usr/bin/env python3
"""The Debian package as Debian's tools see it.

Checks a built corvalent_<version>_<arch>.deb: its name, its control fields and
dependencies, that its file list is the package layout and nothing else (with owners and
modes), that lintian reports no error and no warning that is not overridden, that
appstreamcli validates its metainfo file, that desktop-file-validate passes its desktop
entry, and that its manual page formats without warnings; all of it for the front end the
package was built with (--frontend).

Exit status: 0 passed, 1 failed, 77 skipped (a checking tool is missing).
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SKIP = 77
TOOLS = ["dpkg-deb", "dpkg-architecture", "lintian", "appstreamcli", "desktop-file-validate", "man"]
APPSTREAM_ID = "example.corvalent.Browser"
ICON_SIZES = ["16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"]
# Regular files and their modes; the one link and its target.
FILES = {
    "usr/lib/corvalent/corvalent": 0o755,
    "usr/lib/corvalent/help.html": 0o644,
    "usr/share/applications/corvalent.desktop": 0o644,
    "usr/share/icons/hicolor/scalable/apps/corvalent.svg": 0o644,
    "usr/share/metainfo/%s.metainfo.xml" % APPSTREAM_ID: 0o644,
    "usr/share/man/man1/corvalent.1.gz": 0o644,
    "usr/share/doc/corvalent/copyright": 0o644,
    "usr/share/doc/corvalent/changelog.gz": 0o644,
    "usr/share/lintian/overrides/corvalent": 0o644,
    **{"usr/share/icons/hicolor/%s/apps/corvalent.png" % size: 0o644 for size in ICON_SIZES},
}
LINKS = {"usr/bin/corvalent": "../lib/corvalent/corvalent"}
# What differs between the two front ends' packages.
FRONTENDS = {
    "qt": {
        "engine": "Qt WebEngine",
        # Found by no library scan: the engine's helper process, its resources, the SVG
        # plugins.
        "hand_depends": ["libqt6webenginecore6-bin", "libqt6webengine6-data", "libqt6svg6"],
        # Found by the library scan of the executable.
        "scanned_depends": ["libc6", "libqt6core6", "libqt6gui6", "libqt6widgets6",
                            "libqt6webenginecore6", "libqt6webenginewidgets6"],
        "foreign_depends": [],
        # Files the engine loads at run time, and the package named by hand that holds each.
        "runtime_files": [("/usr/lib/qt6/libexec/QtWebEngineProcess",
                           "libqt6webenginecore6-bin"),
                          ("/usr/share/qt6/resources/qtwebengine_resources.pak",
                           "libqt6webengine6-data")],
        "man_words": ["QTWEBENGINE_CHROMIUM_FLAGS", "QT_QUICK_BACKEND",
                      "QT_XCB_GL_INTEGRATION", "QT_LOGGING_RULES", "Qt options"],
    },
    "gtk": {
        "engine": "WebKitGTK",
        # The sandbox of the engine's web processes: found by no library scan.
        "hand_depends": ["bubblewrap", "xdg-dbus-proxy"],
        "scanned_depends": ["libc6", "libqt6core6", "libqt6network6", "libgtk-3-0",
                            "libwebkit2gtk-4.1-0", "libglib2.0-0"],
        # The other front end's toolkit and engine: nothing of it belongs here.
        "foreign_depends": ["libqt6gui6", "libqt6widgets6", "libqt6webenginecore6",
                            "libqt6webenginewidgets6", "libqt6webenginecore6-bin",
                            "libqt6webengine6-data", "libqt6pdf6", "libqt6svg6"],
        # The engine's helper processes come with its library's package.
        "runtime_files": [("/usr/lib/%s/webkit2gtk-4.1/WebKitWebProcess",
                           "libwebkit2gtk-4.1-0"),
                          ("/usr/lib/%s/webkit2gtk-4.1/WebKitNetworkProcess",
                           "libwebkit2gtk-4.1-0"),
                          ("/usr/bin/bwrap", "bubblewrap"),
                          ("/usr/bin/xdg-dbus-proxy", "xdg-dbus-proxy")],
        "man_words": ["QT_LOGGING_RULES", "G_MESSAGES_DEBUG", "GDK_BACKEND", "--version",
                      "GTK options"],
    },
}
FRONTEND = FRONTENDS["qt"]
ARGS = None


def run(*command, check=True):
    return subprocess.run(command, capture_output=True, text=True, check=check)


def depends_names(field):
    """Package names of a Depends field, alternatives included."""
    names = []
    for group in field.split(","):
        for alternative in group.split("|"):
            alternative = alternative.strip()
            if alternative:
                names.append(re.split(r"[\s(:]", alternative, 1)[0])
    return names


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deb = ARGS.deb
        cls.tmp = tempfile.mkdtemp(prefix="corvalent-package-")
        cls.tree = os.path.join(cls.tmp, "tree")
        run("dpkg-deb", "-x", cls.deb, cls.tree)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name).stdout.strip()

    def test_file_name_is_name_version_architecture(self):
        self.assertEqual(self.field("Package"), "corvalent")
        self.assertEqual(self.field("Version"), ARGS.version)
        architecture = run("dpkg", "--print-architecture").stdout.strip()
        self.assertEqual(self.field("Architecture"), architecture)
        self.assertEqual(os.path.basename(self.deb),
                         "corvalent_%s_%s.deb" % (ARGS.version, architecture))

    def test_control_fields_are_filled_in(self):
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^@<>\s]+@[^@<>\s]+>$")
        self.assertEqual(self.field("Section"), "web")
        self.assertEqual(self.field("Priority"), "optional")
        self.assertTrue(self.field("Homepage").startswith("https://"))
        description = self.field("Description").splitlines()
        self.assertGreater(len(description), 2, "a synopsis and an extended description")
        self.assertTrue(description[-1].endswith(
            "Pages are shown by %s." % FRONTEND["engine"]), description[-1])

    def test_dependencies_hold_the_scan_and_the_engine_runtime(self):
        names = depends_names(self.field("Depends"))
        for name in FRONTEND["hand_depends"] + FRONTEND["scanned_depends"]:
            self.assertIn(name, names)
        for name in FRONTEND["foreign_depends"]:
            self.assertNotIn(name, names)
        # The packages named by hand hold what the engine loads at run time.
        multiarch = run("dpkg-architecture", "-qDEB_HOST_MULTIARCH").stdout.strip()
        for path, package in FRONTEND["runtime_files"]:
            path = path.replace("%s", multiarch)
            if os.path.exists(path):
                owner = run("dpkg", "-S", path, check=False).stdout.split(":")[0]
                self.assertEqual(owner, package, path)

    def test_file_list_is_the_layout(self):
        listing = run("dpkg-deb", "--contents", self.deb).stdout.splitlines()
        files, links, folders = {}, {}, set()
        for line in listing:
            # mode owner/group size date time path [-> target]
            parts = line.split(None, 5)
            mode, owner, path = parts[0], parts[1], parts[5]
            self.assertEqual(owner, "root/root", line)
            path = path[2:] if path.startswith("./") else path
            if mode.startswith("l"):
                name, target = path.split(" -> ", 1)
                links[name] = target
            elif mode.startswith("d"):
                folders.add(path.rstrip("/"))
                self.assertEqual(mode, "drwxr-xr-x", line)
            else:
                files[path] = mode
        self.assertEqual(sorted(files), sorted(FILES))
        self.assertEqual(links, LINKS)
        for path, expected in FILES.items():
            self.assertEqual(files[path], "-" + "".join(
                c if expected & bit else "-"
                for c, bit in zip("rwxrwxrwx", [0o400, 0o200, 0o100, 0o40, 0o20, 0o10,
                                                0o4, 0o2, 0o1])), path)
        # Every folder holds something of ours on the way to a file.
        needed = {os.path.dirname(p) for p in list(FILES) + list(LINKS)}
        for folder in list(needed):
            while folder:
                needed.add(folder)
                folder = os.path.dirname(folder)
        self.assertEqual(folders - {""}, needed)

    def test_link_resolves_to_the_program(self):
        link = os.path.join(self.tree, "usr/bin/corvalent")
        self.assertEqual(os.path.realpath(link),
                         os.path.realpath(os.path.join(self.tree, "usr/lib/corvalent/corvalent")))

    def test_lintian_reports_no_error_and_no_warning(self):
        # Overridden tags are left out of the report; what remains fails the check.
        result = run("lintian", "--fail-on", "error,warning", "--no-tag-display-limit",
                     "--display-info", self.deb, check=False)
        report = result.stdout + result.stderr
        problems = [l for l in report.splitlines() if re.match(r"^[EW]: ", l)]
        self.assertEqual(problems, [], report)
        self.assertEqual(result.returncode, 0, report)

    def test_metainfo_validates(self):
        path = os.path.join(self.tree, "usr/share/metainfo/%s.metainfo.xml" % APPSTREAM_ID)
        result = run("appstreamcli", "validate", "--no-net", "--explain", path, check=False)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # The metainfo names the desktop entry the package ships.
        with open(path, encoding="utf-8") as f:
            text = f.read()
        self.assertIn('<launchable type="desktop-id">corvalent.desktop</launchable>', text)
        for element in ("<summary>", "<description>", "<screenshot", "<content_rating",
                        "<project_license>", "<metadata_license>"):
            self.assertIn(element, text)

    def test_desktop_entry_validates_and_starts_the_command(self):
        path = os.path.join(self.tree, "usr/share/applications/corvalent.desktop")
        result = run("desktop-file-validate", path, check=False)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        with open(path, encoding="utf-8") as f:
            entry = dict(l.rstrip("\n").split("=", 1) for l in f if "=" in l)
        self.assertEqual(entry["Exec"], "corvalent")
        self.assertEqual(entry["TryExec"], "corvalent")
        self.assertEqual(entry["Name"], "Corvalent Browser")
        self.assertEqual(entry["Icon"], "corvalent")

    def test_manual_page_formats_without_warnings(self):
        path = os.path.join(self.tree, "usr/share/man/man1/corvalent.1.gz")
        env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
        result = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", path],
                                capture_output=True, text=True, env=env)
        self.assertEqual(result.stderr, "")
        page = result.stdout
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "FILES", "ENVIRONMENT",
                        "EXIT STATUS"):
            self.assertRegex(page, r"(?m)^%s$" % section)
        for word in ["setInit.txt", "setHomepage.txt", "pd1.txt", "~/.local/share/corvalent",
                     "XDG_DATA_HOME", "HOME"] + FRONTEND["man_words"]:
            self.assertIn(word, page)
        # Nothing of the other front end's page shows.
        for name, other in FRONTENDS.items():
            if other is not FRONTEND:
                for word in set(other["man_words"]) - set(FRONTEND["man_words"]):
                    self.assertNotIn(word, page)


def main():
    global ARGS, FRONTEND
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--package-dir", required=True, help="folder holding the .deb")
    parser.add_argument("--version", required=True, help="the project's version")
    parser.add_argument("--frontend", choices=sorted(FRONTENDS), default="qt",
                        help="the front end the package was built with")
    ARGS, rest = parser.parse_known_args()
    FRONTEND = FRONTENDS[ARGS.frontend]
    missing = [t for t in TOOLS if not shutil.which(t)]
    if missing:
        print("SKIP: %s not installed (scripts/deps installs them)" % ", ".join(missing))
        return SKIP
    debs = glob.glob(os.path.join(ARGS.package_dir, "corvalent_*.deb"))
    if len(debs) != 1:
        print("FAIL: expected one corvalent_*.deb in %s, found %r" % (ARGS.package_dir, debs))
        return 1
    ARGS.deb = debs[0]
    program = unittest.main(argv=[sys.argv[0], *rest], verbosity=2, exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())

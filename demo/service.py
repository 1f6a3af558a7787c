#!/usr/bin/env python3
"""A small local stand-in of the Corvalent service, for the demo and the end-to-end test.

It answers the service home page "/", "/faq.cfm", the login post
"/ca/features/logincheck.cfm" and the site queries "/ca/features/findAddNewLinks.cfm"
with simple pages that show what arrived, plus a few pages of a demo web site under
"/site/" for the site-browser pane. The login post gets a persistent session cookie, a
new one at every login. Every request is appended to the record file as one JSON object
per line: method, path, headers (a list of [name, value] pairs in the order received),
the body bytes in base64 and, for a login, the cookie set in the answer ("set_cookie").

    python3 service.py --port 0 --record requests.jsonl

prints "PORT <n>" on standard output once it listens on 127.0.0.1. Standard library only
(and openssl, for --tls-port). The pages under "/session-end/" open a dialog of the page or a
password prompt, for the session-end test; --tls-port adds an HTTPS server whose certificate
no browser trusts.
"""

import argparse
import base64
import html
import json
import os
import secrets
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HOST = "127.0.0.1"

LOGIN_PATH = "/ca/features/logincheck.cfm"
QUERY_PATH = "/ca/features/findAddNewLinks.cfm"
# Every page reports here once the browser has loaded it, so a test can wait for that.
LOADED_PATH = "/_loaded"

STYLE = """
body { font-family: sans-serif; margin: 1.5em 2em; color: #222; background: #fbfbf8; }
h1 { color: #1f4e79; font-size: 1.5em; margin-bottom: .2em; }
.note { color: #555; margin-top: 0; }
table { border-collapse: collapse; margin: .6em 0 1.2em; }
th, td { border: 1px solid #ccd; padding: .25em .6em; text-align: left; vertical-align: top; }
th { background: #e8eef6; }
pre { background: #f0f0ea; border: 1px solid #ddd; padding: .5em; white-space: pre-wrap;
      word-break: break-all; }
nav a { margin-right: 1em; }
form { margin: .5em 0 1em; }
"""


def decode_text(data):
    """Bytes as the program sends them (Windows-1252), shown as readable text."""
    try:
        return data.decode("cp1252")
    except UnicodeDecodeError:
        return data.decode("latin-1")


def shown_bytes(data):
    """The raw bytes with anything unprintable as \\xNN, so nothing is hidden."""
    out = []
    for b in data:
        if 0x20 <= b < 0x7F and b != 0x5C:
            out.append(chr(b))
        else:
            out.append("\\x%02X" % b)
    return "".join(out)


def form_fields(data):
    """The decoded fields of an application/x-www-form-urlencoded body, in order."""
    try:
        text = data.decode("latin-1")
        pairs = urllib.parse.parse_qsl(text, keep_blank_values=True, encoding="latin-1")
    except ValueError:
        return []
    return [(decode_text(k.encode("latin-1")), decode_text(v.encode("latin-1")))
            for k, v in pairs]


class Recorder:
    """Appends one JSON line per request; a line is complete once it is flushed."""

    def __init__(self, path):
        self._lock = threading.Lock()
        self._file = open(path, "a", encoding="utf-8") if path else None

    def record(self, entry):
        if self._file is None:
            return
        line = json.dumps(entry, ensure_ascii=True)
        with self._lock:
            self._file.write(line + "\n")
            self._file.flush()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "CorvalentDemo/1.0"
    # Set on the class by main().
    recorder = None
    delays = {}

    def log_message(self, fmt, *args):  # quiet: the record file is the log
        pass

    def _read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            chunks = []
            while True:
                size_line = self.rfile.readline()
                size = int(size_line.split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    break
                chunks.append(self.rfile.read(size))
                self.rfile.readline()
            return b"".join(chunks)
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def _handle(self):
        try:
            body = self._read_body()
        except (ValueError, OSError):
            self.send_error(400, "Bad request body")
            return
        path = urllib.parse.urlsplit(self.path).path
        entry = {
            "time": time.time(),
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": base64.b64encode(body).decode("ascii"),
        }
        cookie = None
        if path == LOGIN_PATH and self.command == "POST":
            cookie = "corvalent_session=%s" % secrets.token_hex(8)
            entry["set_cookie"] = cookie
        self.recorder.record(entry)
        delay = self.delays.get(path) or self.delays.get(self.path)
        if delay:
            time.sleep(delay)

        if path == "/favicon.ico":
            self._send(404, b"", "text/plain")
            return
        if path == LOADED_PATH:
            self._send(204, b"", "text/plain")
            return
        if path in SESSION_END_PAGES:
            SESSION_END_PAGES[path](self)
            return
        if path in WINDOW_PAGES:
            WINDOW_PAGES[path](self)
            return
        page = PAGES.get(path)
        if page is None and path.startswith("/site/"):
            page = site_page
        if page is None:
            status, title, intro = 404, "Page not found", (
                "The demo service has no page at this address.")
        else:
            status = 200
            title, intro = page(self)
        self._send(status, render(self, title, intro, body).encode("utf-8"),
                   "text/html; charset=utf-8", cookie)

    def _send(self, status, payload, content_type, cookie=None, headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        for name, value in headers:
            self.send_header(name, value)
        if cookie:
            # Kept for a day: the browser must still send it after a restart.
            self.send_header("Set-Cookie", cookie + "; Max-Age=86400; Path=/; HttpOnly")
        self.send_header("Content-Length", str(len(payload)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(payload)

    do_GET = _handle
    do_POST = _handle
    do_HEAD = _handle
    do_PUT = _handle


def home_page(req):
    return "Corvalent (local demo service)", (
        "This is a local stand-in of the Corvalent service, running on your own machine. "
        "Every page of it shows what your browser sent. Try the site queries: open a page "
        "in the Site Browser tab, then choose Tools &rarr; Get site info (Ctrl+S) or "
        "Get links to URL.")


def faq_page(req):
    return "Corvalent FAQ (demo)", (
        "<b>How do I log in?</b> Stored credentials are posted to the login page at every "
        "start. <b>What do the site queries send?</b> The text of the address box, as the "
        "form field <code>keyword</code>, with <code>searchType</code> 0 (site info) or 1 "
        "(links to the address).")


def login_page(req):
    return "Login received", (
        "The browser posted these credentials to the login page. The demo service accepts "
        "any user name and password.")


def query_page(req):
    return "Site query received", (
        "searchType 0 asks for information about the site, searchType 1 for the sites "
        "that link to it. The demo service only shows what it was asked.")


SITE_PAGES = {
    "/site/index.html": ("Demo site: home", "A page of a small demo web site, for the "
                         "Site Browser tab. Follow a link, then ask the service about it."),
    "/site/about.html": ("Demo site: about", "Another page of the demo web site."),
    "/site/links.html": ("Demo site: links", "A page with links, for the link queries."),
}


def site_page(req):
    path = urllib.parse.urlsplit(req.path).path
    return SITE_PAGES.get(path, ("Demo site", "A page of the demo web site."))


PAGES = {
    "/": home_page,
    "/index.html": home_page,
    "/faq.cfm": faq_page,
    LOGIN_PATH: login_page,
    QUERY_PATH: query_page,
}


# --- The session-end pages: a page's dialogs and prompts ---------------------------------
# Each page asks for SESSION_END_OPENING just before it opens its dialog, so a test knows
# that the dialog is about to open without looking for its window: an engine may draw it
# inside the page. The answer comes only after the request is recorded, and the dialog after
# the answer.
SESSION_END_OPENING = "/session-end/opening"
SESSION_END_REALM = "Session end test"


def session_end_script_page(dialog):
    def send(req):
        script = ("fetch('%s?%s',{cache:'no-store'}).catch(function(){}).then(function(){"
                  "%s('A dialog of the page, open while the session ends.')})"
                  % (SESSION_END_OPENING, dialog, dialog))
        page = ("<!DOCTYPE html><html><head><meta charset=utf-8><title>Session end: %s"
                "</title></head><body><h1>This page opens %s()</h1><script>%s</script>"
                "</body></html>" % (dialog, dialog, script))
        req._send(200, page.encode("utf-8"), "text/html; charset=utf-8")
    return send


def session_end_auth_page(req):
    """Asks for a user name and password (HTTP Basic) until it gets one."""
    if req.headers.get("Authorization"):
        req._send(200, b"<!DOCTYPE html><title>Signed in</title><p>Signed in.",
                  "text/html; charset=utf-8")
        return
    req._send(401, b"<!DOCTYPE html><title>Sign in</title><p>This page needs a password.",
              "text/html; charset=utf-8",
              headers=[("WWW-Authenticate", 'Basic realm="%s"' % SESSION_END_REALM)])


SESSION_END_PAGES = {
    SESSION_END_OPENING: lambda req: req._send(204, b"", "text/plain"),
    "/session-end/alert.html": session_end_script_page("alert"),
    "/session-end/confirm.html": session_end_script_page("confirm"),
    "/session-end/auth.html": session_end_auth_page,
}

# A second server, on --tls-port, answers the same pages over HTTPS with a self-signed
# certificate made for this run (openssl): a browser finds it untrusted. The browser ends
# the handshake itself; each handshake that fails is recorded as method "TLS", path
# TLS_REFUSED_PATH.
TLS_REFUSED_PATH = "/_tls-refused"


def make_tls_context(folder):
    cert = os.path.join(folder, "cert.pem")
    key = os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                    "-subj", "/CN=localhost", "-keyout", key, "-out", cert],
                   check=True, capture_output=True, timeout=60)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


class TlsServer(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, handler, context):
        super().__init__(address, handler)
        self.context = context

    def get_request(self):
        conn, address = self.socket.accept()
        return self.context.wrap_socket(conn, server_side=True,
                                        do_handshake_on_connect=False), address

    def finish_request(self, request, client_address):
        request.settimeout(30)
        try:
            request.do_handshake()
        except (ssl.SSLError, OSError) as e:
            Handler.recorder.record({"time": time.time(), "method": "TLS",
                                     "path": TLS_REFUSED_PATH, "headers": [], "body": "",
                                     "error": str(e)})
            return
        super().finish_request(request, client_address)


def start_tls_server(port, folder):
    """The HTTPS server, serving on a thread of its own."""
    server = TlsServer((HOST, port), Handler, make_tls_context(folder))
    threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2},
                     daemon=True).start()
    return server


def render(req, title, intro, body):
    esc = html.escape
    content_type = req.headers.get("Content-Type", "")
    rows = "".join(
        "<tr><td>%s</td><td>%s</td></tr>" % (esc(k), esc(v)) for k, v in form_fields(body))
    fields = ("<table><tr><th>field</th><th>value</th></tr>%s</table>" % rows
              if rows else "<p class=note>(no form fields)</p>")
    links = [
        ("/", "Service home"),
        ("/faq.cfm", "FAQ"),
        ("/site/index.html", "Demo site"),
        ("/site/about.html", "Demo site: about"),
        ("/site/links.html", "Demo site: links"),
    ]
    nav = "".join('<a href="%s">%s</a>' % (esc(href), esc(text)) for href, text in links)
    forms = ""
    if urllib.parse.urlsplit(req.path).path in ("/", "/index.html"):
        forms = (
            '<h2>Try the service pages by hand</h2>'
            '<form method=post action="%s">User <input name=UserLogin> Password '
            '<input name=UserPassword type=password> <button>Log in</button></form>'
            '<form method=post action="%s"><input type=hidden name=searchType value=0>'
            'Site <input name=keyword size=40> <button>Get site info</button></form>'
            % (LOGIN_PATH, QUERY_PATH))
    return (
        "<!DOCTYPE html><html><head><meta charset=utf-8><title>%s</title>"
        "<style>%s</style><script>addEventListener('pageshow',function(){fetch('%s?'+"
        "encodeURIComponent(location.pathname+location.search),{cache:'no-store'})"
        ".catch(function(){})})</script></head><body>"
        "<nav>%s</nav><h1>%s</h1><p class=note>%s</p>"
        "<h2>What the service received</h2>"
        "<table><tr><th>method</th><td>%s</td></tr><tr><th>path</th><td>%s</td></tr>"
        "<tr><th>Content-Type</th><td>%s</td></tr>"
        "<tr><th>body length</th><td>%d bytes</td></tr></table>"
        "<p>Raw body:</p><pre>%s</pre><p>Form fields:</p>%s%s"
        "</body></html>"
        % (esc(title), STYLE, LOADED_PATH, nav, esc(title), intro, esc(req.command), esc(req.path),
           esc(content_type) or "(none)", len(body), esc(shown_bytes(body)) or "(empty)",
           fields, forms))


# --- Pages for new windows, late downloads and long prints ----------------------------------
# What the end-to-end tests of kept pages drive: a page whose links open a new window and go
# on in place, a download the server answers late, a page long enough that its PDF takes a
# while, and a click-through address that sends the browser on to another site.

def _query(req, name, default=""):
    values = urllib.parse.parse_qs(urllib.parse.urlsplit(req.path).query).get(name)
    return values[0] if values else default


def _window_html(title, body, script=""):
    return (
        "<!DOCTYPE html><html><head><meta charset=utf-8><title>%s</title><style>"
        "body { margin: 0; font-family: sans-serif; } a.block { display: block; width: 600px;"
        " height: 200px; background: #e8eef6; margin-bottom: 40px; }</style><script>"
        "addEventListener('load',function(){fetch('%s?'+encodeURIComponent(location.pathname+"
        "location.search),{cache:'no-store'}).catch(function(){})});%s</script></head>"
        "<body>%s</body></html>" % (html.escape(title), LOADED_PATH, script, body))


def opener_page(req):
    """Two blocks, 200 pixels high from the page's top left: the first opens ?window= in a
    new window, the second (40 pixels below it) is a plain link. ?download= is a download
    the page starts by itself once loaded, through a link to save it."""
    esc = html.escape
    window = _query(req, "window", "/pages/opener.html")
    download = _query(req, "download")
    script = ("addEventListener('load',function(){var a=document.createElement('a');"
              "a.href=%s;a.download='';document.body.appendChild(a);a.click()})"
              % json.dumps(download) if download else "")
    body = ('<a class=block id=window target=_blank href="%s">Open in a new window</a>'
            '<a class=block id=plain href="/pages/plain.html">Go on here</a>' % esc(window))
    req._send(200, _window_html("Opener", body, script).encode("utf-8"),
              "text/html; charset=utf-8")


def plain_page(req):
    req._send(200, _window_html("Plain page", "<p>A plain page.</p>").encode("utf-8"),
              "text/html; charset=utf-8")


def late_download(req):
    """A download answered after ?wait= seconds, named ?name=, with ?size= bytes of a
    repeated pattern."""
    time.sleep(float(_query(req, "wait", "0")))
    name = _query(req, "name", "late.bin")
    size = int(_query(req, "size", "4096"))
    body = (b"0123456789abcdef" * (size // 16 + 1))[:size]
    req.send_response(200)
    req.send_header("Content-Type", "application/octet-stream")
    req.send_header("Content-Disposition", 'attachment; filename="%s"' % name.replace('"', ""))
    req.send_header("Content-Length", str(len(body)))
    req.send_header("Cache-Control", "no-store")
    req.end_headers()
    if req.command != "HEAD":
        req.wfile.write(body)


def long_page(req):
    """?sections= sections of text and tables: a page whose PDF takes the engine a while."""
    sections = int(_query(req, "sections", "200"))
    words = ("link exchange promotion member site ranking visitor keyword listing partner "
             "banner directory category ").split()
    parts = []
    for n in range(sections):
        text = " ".join(words[(n + k) % len(words)] for k in range(120))
        rows = "".join("<tr><td>%d.%d</td><td>%s</td><td>%s</td></tr>"
                       % (n, r, words[r % len(words)], words[(n * r) % len(words)])
                       for r in range(12))
        parts.append("<h2>Section %d</h2><p>%s</p><table border=1>%s</table>" % (n, text, rows))
    body = ('<a class=block id=plain href="/pages/plain.html">Go on here</a>' + "".join(parts))
    req._send(200, _window_html("Long page", body).encode("utf-8"), "text/html; charset=utf-8")


def service_links_page(req):
    """A service page listing a member site: the first block opens ?to= in a new window
    through the click-through address /pages/out, the second opens it directly."""
    esc = html.escape
    to = _query(req, "to", "/")
    body = ('<a class=block id=out target=_blank href="/pages/out?to=%s">Visit (counted)</a>'
            '<a class=block id=direct target=_blank href="%s">Visit</a>'
            % (esc(urllib.parse.quote(to, safe="")), esc(to)))
    req._send(200, _window_html("Member sites", body).encode("utf-8"),
              "text/html; charset=utf-8")


def click_through(req):
    """Counts the click, then sends the browser on to ?to=, as a link-exchange site does."""
    req.send_response(302)
    req.send_header("Location", _query(req, "to", "/"))
    req.send_header("Content-Length", "0")
    req.send_header("Cache-Control", "no-store")
    req.end_headers()


WINDOW_PAGES = {
    "/pages/opener.html": opener_page,
    "/pages/plain.html": plain_page,
    "/pages/late.bin": late_download,
    "/pages/long.html": long_page,
    "/pages/service-links.html": service_links_page,
    "/pages/out": click_through,
}

# --- end of the pages for new windows --------------------------------------------------------


def parse_args(argv):
    p = argparse.ArgumentParser(description="Local stand-in of the Corvalent service.")
    p.add_argument("--port", type=int, default=0, help="port on 127.0.0.1; 0 picks a free one")
    p.add_argument("--record", metavar="FILE", help="append every request here, as JSON lines")
    p.add_argument("--delay-path", action="append", default=[], metavar="PATH",
                   help="answer requests for this path only after --delay seconds")
    p.add_argument("--delay", type=float, default=30.0, metavar="SECONDS")
    p.add_argument("--tls-port", type=int, metavar="PORT",
                   help="also answer over HTTPS with an untrusted certificate on this port "
                        "(0 picks a free one), printed as \"TLS_PORT <n>\"; needs openssl")
    return p.parse_args(argv)


class Server(ThreadingHTTPServer):
    daemon_threads = True


def main(argv=None):
    args = parse_args(argv)
    Handler.recorder = Recorder(args.record)
    Handler.delays = {p: args.delay for p in args.delay_path}
    try:
        server = Server((HOST, args.port), Handler)
    except OSError as e:
        print("service.py: cannot listen on %s port %d: %s%s" % (
            HOST, args.port, e.strerror or e,
            " (another program is using that port)" if e.errno in (98, 48) else ""),
            file=sys.stderr, flush=True)
        return 2
    port = server.server_address[1]
    print("PORT %d" % port, flush=True)
    tls_folder = tls_server = None
    if args.tls_port is not None:
        tls_folder = tempfile.mkdtemp(prefix="corvalent-service-tls-")
        tls_server = start_tls_server(args.tls_port, tls_folder)
        print("TLS_PORT %d" % tls_server.server_address[1], flush=True)
    print("Demo service listening on http://%s:%d" % (HOST, port), file=sys.stderr, flush=True)

    def stop(signum, frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, stop)
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
        if tls_server:
            tls_server.server_close()
        if tls_folder:
            shutil.rmtree(tls_folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

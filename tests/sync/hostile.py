#!/usr/bin/python3
# A CalDAV server that misbehaves on purpose, for the sync's bounds tests.
#
#   hostile.py HOST MODE [ARG]
#
# listens on HOST with a free port, prints the port on a line of its own,
# and serves until it is killed. MODE says how it misbehaves:
#
#   principal HREF    names HREF as the principal, and HOME_HREF (default
#                     /home/) as its home; in both "{decoy}" stands for the
#                     decoy's address (its port in DECOY_PORT), "{self}" for
#                     this server's
#   endless           answers the first PROPFIND with a chunked 207 that never
#                     ends, 64 KB every 10 ms
#   flood             the same answer as fast as it can, in chunks of 1 MB
#   huge              answers it with a 207 of one terabyte, as fast as it can
#   trickle           sends one byte of a 207 every second, writing each
#                     request line to the output
#   calendars N       a home with N task lists
#   tasks N           one task list of N tasks (its listing, not their data)
#   writes STATUS     one empty task list, "list 0", that answers each PUT
#                     with STATUS, writing "PUT path" to the output
#   read-only         the same list, whose privileges allow reading only
#   big-task          the same list, holding one task of 300 KB
#   unreadable        the same list, whose tasks cannot be listed (500)
#
# In every mode a MKCALENDAR is taken (201), writing "MKCALENDAR path" to
# the output.
#   decoy             the server that must never be reached: it writes each
#                     request line and Authorization header to its output and
#                     asks for a password with 401
#
# A line "MODE [ARG]" on its standard input changes the mode; it answers
# "mode MODE" on its output once it has.
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HOST, MODE = sys.argv[1], sys.argv[2]
ARG = sys.argv[3] if len(sys.argv) > 3 else ""
DECOY = "127.0.0.2:%s" % os.environ.get("DECOY_PORT", "9")
HOME_HREF = os.environ.get("HOME_HREF", "/home/")


def placed(href):
    return href.replace("{decoy}", DECOY).replace("{self}", "%s:%d" % server.server_address[:2])


def multistatus(responses):
    return ('<?xml version="1.0"?><d:multistatus xmlns:d="DAV:" '
            'xmlns:c="urn:ietf:params:xml:ns:caldav">%s</d:multistatus>' % responses).encode()


def response(href, props):
    return ('<d:response><d:href>%s</d:href><d:propstat><d:prop>%s</d:prop>'
            '<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>' % (href, props))


CALENDAR = ('<d:resourcetype><d:collection/><c:calendar/></d:resourcetype>'
            '<c:supported-calendar-component-set><c:comp name="VTODO"/></c:supported-calendar-component-set>')


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def body(self):
        return self.rfile.read(int(self.headers.get("Content-Length") or 0))

    def send(self, status, data, headers=()):
        self.send_response(status)
        self.send_header("Content-Type", "application/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        self.answer()

    def do_PROPFIND(self):
        self.answer()

    def do_REPORT(self):
        self.answer()

    def do_MKCALENDAR(self):
        self.body()
        print("MKCALENDAR", self.path, flush=True)
        self.send(201, b"")

    def do_PUT(self):
        self.body()
        print("PUT", self.path, flush=True)
        self.send(int(ARG) if MODE == "writes" else 201, b"", [("ETag", '"new"')])

    def answer(self):
        asked = self.body()
        if MODE == "decoy":
            print(self.requestline, self.headers.get("Authorization", ""), flush=True)
            self.send(401, b"", [("WWW-Authenticate", 'Basic realm="decoy"')])
        elif MODE in ("endless", "flood"):
            self.send_response(207)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            self.wfile.write(b"6\r\n<?xml \r\n")
            chunk = b"<!-- " + b"x" * (65536 if MODE == "endless" else 1 << 20) + b" -->"
            chunk = b"%x\r\n%s\r\n" % (len(chunk), chunk)
            while True:
                self.wfile.write(chunk)
                if MODE == "endless":
                    time.sleep(0.01)
        elif MODE == "huge":
            self.send_response(207)
            self.send_header("Content-Length", str(1 << 40))
            self.end_headers()
            chunk = b" " * 65536
            while True:
                self.wfile.write(chunk)
        elif MODE == "trickle":
            print(self.requestline, flush=True)
            self.send_response(207)
            self.send_header("Content-Length", "1000000")
            self.end_headers()
            while True:
                self.wfile.write(b" ")
                self.wfile.flush()
                time.sleep(1)
        elif b"current-user-principal" in asked:
            href = placed(ARG) if MODE == "principal" else "/p/"
            self.send(207, multistatus(response(self.path, "<d:current-user-principal><d:href>%s</d:href>"
                                                            "</d:current-user-principal>" % href)))
        elif b"calendar-home-set" in asked:
            self.send(207, multistatus(response(self.path, "<c:calendar-home-set><d:href>%s</d:href>"
                                                            "</c:calendar-home-set>" % placed(HOME_HREF))))
        elif self.command == "PROPFIND":
            count = int(ARG) if MODE == "calendars" else 0 if MODE in ("principal", "decoy") else 1
            privileges = ("<d:current-user-privilege-set><d:privilege><d:read/></d:privilege>"
                          "</d:current-user-privilege-set>" if MODE == "read-only" else "")
            self.send(207, multistatus("".join(
                response("%s%d/" % (self.path, i),
                         CALENDAR + privileges + "<d:displayname>list %d</d:displayname>" % i)
                for i in range(count))))
        elif self.command == "REPORT" and MODE == "big-task" and b"calendar-multiget" in asked:
            task = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//h//EN\r\nBEGIN:VTODO\r\nUID:big\r\n"
                    "SUMMARY:" + "x" * 300000 + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n")
            self.send(207, multistatus(response(self.path + "big.ics", '<d:getetag>"1"</d:getetag>'
                                                "<c:calendar-data>%s</c:calendar-data>" % task)))
        elif self.command == "REPORT" and MODE == "big-task" and b"calendar-query" in asked:
            self.send(207, multistatus(response(self.path + "big.ics", '<d:getetag>"1"</d:getetag>')))
        elif self.command == "REPORT" and MODE == "unreadable":
            self.send(500, b"")
        elif self.command == "REPORT" and b"calendar-query" in asked and MODE != "tasks":
            self.send(207, multistatus(""))
        elif self.command == "REPORT" and MODE == "tasks":
            self.send(207, multistatus("".join(
                response("%s%08d-aaaa-bbbb-cccc-dddddddddddd.ics" % (self.path, i),
                         '<d:getetag>"%032x"</d:getetag>' % i)
                for i in range(int(ARG)))))
        else:
            self.send(404, b"")


def modes():
    global MODE, ARG
    for line in sys.stdin:
        words = line.split()
        if words:
            MODE, ARG = words[0], words[1] if len(words) > 1 else ""
            print("mode", MODE, flush=True)


server = ThreadingHTTPServer((HOST, 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
threading.Thread(target=modes, daemon=True).start()
server.serve_forever()

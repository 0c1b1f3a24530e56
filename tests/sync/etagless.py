#!/usr/bin/python3
# A loopback proxy in front of a CalDAV server that gives its collections no
# ETag, as some servers do: every request goes on to the server as it came,
# and each PROPFIND answer comes back without the getetag of any collection
# (a response that says it is one, or that is about the path asked for, with
# or without its last slash). The tasks' ETags stay.
#
#   etagless.py SERVER-URL [COMMAND ...]
#
# listens on 127.0.0.1 with a free port, prints the port on a line of its
# own, and serves until it is killed. Each request's method and path is
# written to the output as it arrives. With a COMMAND, it is run (and waited
# for) right before the first DELETE goes on to the server, as another
# device acting at that moment would.
import re
import subprocess
import sys
import urllib.parse
from http.client import HTTPConnection
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

TARGET = urllib.parse.urlsplit(sys.argv[1])
COMMAND = sys.argv[2:]
ORIGIN = "%s://%s" % (TARGET.scheme, TARGET.netloc)
# Answers are asked for uncompressed, so that they can be read here.
HOP_BY_HOP = {"accept-encoding", "connection", "keep-alive", "transfer-encoding", "content-length", "host",
              "proxy-connection", "te", "trailer", "upgrade"}

RESPONSE = re.compile(rb"<(?:[\w.-]+:)?response\b.*?</(?:[\w.-]+:)?response\s*>", re.S)
HREF = re.compile(rb"<(?:[\w.-]+:)?href\b[^>]*>\s*([^<]*?)\s*</", re.S)
COLLECTION = re.compile(rb"<(?:[\w.-]+:)?collection\s*/>")
GETETAG = re.compile(rb"<((?:[\w.-]+:)?)getetag\b[^>]*?(?:/>|>.*?</\1getetag\s*>)", re.S)


def same_path(href, path):
    def plain(p):
        return urllib.parse.unquote(urllib.parse.urlsplit(p).path).rstrip("/")
    return plain(href.decode("utf-8", "replace")) == plain(path)


def without_collection_etags(body, path):
    def strip(match):
        response = match.group(0)
        href = HREF.search(response)
        if COLLECTION.search(response) or (href and same_path(href.group(1), path)):
            return GETETAG.sub(b"", response)
        return response
    return RESPONSE.sub(strip, body)


class Proxy(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    ran = False

    def log_message(self, *args):
        pass

    def forward(self):
        print(self.command, self.path, flush=True)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else None
        if self.command == "DELETE" and COMMAND and not Proxy.ran:
            Proxy.ran = True
            subprocess.run(COMMAND, check=False)
        headers = {name: value for name, value in self.headers.items() if name.lower() not in HOP_BY_HOP}
        connection = HTTPConnection(TARGET.hostname, TARGET.port, timeout=60)
        connection.request(self.command, self.path, body=body, headers=headers)
        answer = connection.getresponse()
        # Addresses the server gives of itself (a redirection, an href) are
        # the proxy's, so that the client stays on it.
        here = "http://127.0.0.1:%d" % server.server_address[1]
        data = answer.read().replace(ORIGIN.encode(), here.encode())
        if self.command == "PROPFIND":
            data = without_collection_etags(data, self.path)
        self.send_response_only(answer.status, answer.reason)
        for name, value in answer.getheaders():
            if name.lower() not in HOP_BY_HOP:
                self.send_header(name, value.replace(ORIGIN, here))
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
        connection.close()

    def __getattr__(self, name):
        if name.startswith("do_"):
            return self.forward
        raise AttributeError(name)


server = ThreadingHTTPServer(("127.0.0.1", 0), Proxy)
print(server.server_address[1], flush=True)
server.serve_forever()

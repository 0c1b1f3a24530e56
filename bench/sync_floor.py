#!/usr/bin/python3
"""The floor for the sync benchmark: what a bare client needs to put the
same lists and tasks on a CalDAV server, on one connection (where the
server keeps it open), with nothing of its own between the requests. It logs in as the server asks: Basic, or
Digest (sabre/dav), answering the challenge once and then sending each
request with its own count, as a client that knows the server does.

    sync_floor.py URL USER PASSWORD HOME LISTS TASKS

makes LISTS task lists under HOME (MKCALENDAR, with their order), puts TASKS
tasks into each with the lines the sync writes for a new task (PUT,
If-None-Match), then lists the home
(PROPFIND, Depth 1; the second of two is timed). Prints, tab-separated on
one line: the milliseconds of all the writes, their number, and the
milliseconds of this process's own CPU during them; then waits for a line
on its standard input (the caller measures the server meanwhile), and
prints the milliseconds of the PROPFIND on a second line.
"""

import base64
import hashlib
import http.client
import os
import re
import sys
import time
import urllib.parse
import uuid


def task(uid, text, order):
    # The lines Plenwick writes for a new task, in its order.
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Plenwick//Plenwick//EN\r\nBEGIN:VTODO\r\n"
            "UID:%s\r\nCREATED:20260101T000000Z\r\nSUMMARY:%s\r\nSTATUS:NEEDS-ACTION\r\n"
            "X-APPLE-SORT-ORDER:%d\r\nDTSTAMP:20260101T000000Z\r\nLAST-MODIFIED:20260101T000000Z\r\n"
            "END:VTODO\r\nEND:VCALENDAR\r\n" % (uid, text, order)).encode()


def main():
    url, user, password, home, lists, tasks = sys.argv[1:7]
    lists, tasks = int(lists), int(tasks)
    address = urllib.parse.urlsplit(url)
    connection = http.client.HTTPConnection(address.hostname, address.port)
    basic = "Basic " + base64.b64encode(("%s:%s" % (user, password)).encode()).decode()
    digest = {}  # the server's Digest challenge, once it gave one

    def md5(text):
        return hashlib.md5(text.encode()).hexdigest()

    def authorization(verb, path):
        if not digest:
            return basic
        digest["nc"] += 1
        nc = "%08x" % digest["nc"]
        cnonce = os.urandom(8).hex()
        ha1 = md5("%s:%s:%s" % (user, digest["realm"], password))
        ha2 = md5("%s:%s" % (verb, path))
        response = md5("%s:%s:%s:%s:auth:%s" % (ha1, digest["nonce"], nc, cnonce, ha2))
        fields = ('username="%s", realm="%s", nonce="%s", uri="%s", qop=auth, nc=%s, cnonce="%s", response="%s"'
                  % (user, digest["realm"], digest["nonce"], path, nc, cnonce, response))
        if "opaque" in digest:
            fields += ', opaque="%s"' % digest["opaque"]
        return "Digest " + fields

    def send(verb, path, body, headers):
        for attempt in range(2):
            connection.request(verb, path, body=body, headers=dict(headers, Authorization=authorization(verb, path)))
            answer = connection.getresponse()
            answer.read()
            challenge = answer.getheader("WWW-Authenticate") or ""
            if answer.status == 401 and attempt == 0 and challenge.lower().startswith("digest"):
                digest.clear()
                digest.update(re.findall(r'(\w+)="?([^",]*)"?', challenge[len("digest"):]))
                digest["nc"] = 0
                continue
            if answer.status // 100 != 2:
                sys.exit("%s %s: %d" % (verb, path, answer.status))
            return

    mkcalendar = ('<?xml version="1.0"?><C:mkcalendar xmlns:D="DAV:" '
                  'xmlns:C="urn:ietf:params:xml:ns:caldav" xmlns:A="http://apple.com/ns/ical/"><D:set><D:prop>'
                  '<D:displayname>%s</D:displayname><A:calendar-order>%d</A:calendar-order>'
                  '<C:supported-calendar-component-set>'
                  '<C:comp name="VTODO"/></C:supported-calendar-component-set>'
                  '</D:prop></D:set></C:mkcalendar>')
    start = time.perf_counter()
    cpu = time.process_time()
    writes = 0
    for l in range(lists):
        collection = home.rstrip("/") + "/" + str(uuid.uuid4()) + "/"
        send("MKCALENDAR", collection, (mkcalendar % ("List %d" % l, l)).encode(),
             {"Content-Type": "application/xml; charset=utf-8"})
        writes += 1
        for t in range(tasks):
            uid = str(uuid.uuid4())
            send("PUT", collection + uid + ".ics", task(uid, "Task %d of list %d" % (t, l), t + 1),
                 {"Content-Type": "text/calendar; charset=utf-8", "If-None-Match": "*"})
            writes += 1
    written = time.perf_counter() - start
    cpu = time.process_time() - cpu
    print("%.2f\t%d\t%.2f" % (written * 1000, writes, cpu * 1000), flush=True)
    sys.stdin.readline()

    propfind = ('<?xml version="1.0"?><D:propfind xmlns:D="DAV:" '
                'xmlns:CS="http://calendarserver.org/ns/"><D:prop><D:resourcetype/>'
                '<D:displayname/><D:sync-token/></D:prop></D:propfind>').encode()
    # The first listing after the writes makes the servers work out each
    # list's token afresh, as the sync's own first listing after them does;
    # the second is the one a sync with nothing changed costs.
    headers = {"Depth": "1", "Content-Type": "application/xml; charset=utf-8"}
    send("PROPFIND", home, propfind, headers)
    start = time.perf_counter()
    send("PROPFIND", home, propfind, headers)
    listed = time.perf_counter() - start
    print("%.2f" % (listed * 1000))


if __name__ == "__main__":
    main()

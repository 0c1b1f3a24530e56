#!/usr/bin/python3
"""The floor for the sync benchmark: what a bare client needs to put the
same lists and tasks on a CalDAV server, on one connection, with nothing of
its own between the requests.

    sync_floor.py URL USER PASSWORD HOME LISTS TASKS

makes LISTS task lists under HOME (MKCALENDAR), puts TASKS tasks of the same
size as the benchmark's into each (PUT, If-None-Match), then lists the home
(PROPFIND, Depth 1; the second of two is timed). Prints, tab-separated: the
milliseconds of all the writes, their number, and the milliseconds of the
PROPFIND.
"""

import base64
import http.client
import sys
import time
import urllib.parse
import uuid


def task(uid, text):
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//floor//EN\r\nBEGIN:VTODO\r\n"
            "UID:%s\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:%s\r\nX-APPLE-SORT-ORDER:1024\r\n"
            "END:VTODO\r\nEND:VCALENDAR\r\n" % (uid, text)).encode()


def main():
    url, user, password, home, lists, tasks = sys.argv[1:7]
    lists, tasks = int(lists), int(tasks)
    address = urllib.parse.urlsplit(url)
    connection = http.client.HTTPConnection(address.hostname, address.port)
    auth = "Basic " + base64.b64encode(("%s:%s" % (user, password)).encode()).decode()

    def send(verb, path, body, headers):
        headers = dict(headers, Authorization=auth)
        connection.request(verb, path, body=body, headers=headers)
        answer = connection.getresponse()
        answer.read()
        if answer.status // 100 != 2:
            sys.exit("%s %s: %d" % (verb, path, answer.status))

    mkcalendar = ('<?xml version="1.0"?><C:mkcalendar xmlns:D="DAV:" '
                  'xmlns:C="urn:ietf:params:xml:ns:caldav"><D:set><D:prop>'
                  '<D:displayname>%s</D:displayname><C:supported-calendar-component-set>'
                  '<C:comp name="VTODO"/></C:supported-calendar-component-set>'
                  '</D:prop></D:set></C:mkcalendar>')
    start = time.perf_counter()
    writes = 0
    for l in range(lists):
        collection = home.rstrip("/") + "/" + str(uuid.uuid4()) + "/"
        send("MKCALENDAR", collection, (mkcalendar % ("List %d" % l)).encode(),
             {"Content-Type": "application/xml; charset=utf-8"})
        writes += 1
        for t in range(tasks):
            uid = str(uuid.uuid4())
            send("PUT", collection + uid + ".ics", task(uid, "Task %d of list %d" % (t, l)),
                 {"Content-Type": "text/calendar; charset=utf-8", "If-None-Match": "*"})
            writes += 1
    written = time.perf_counter() - start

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
    print("%.2f\t%d\t%.2f" % (written * 1000, writes, listed * 1000))


if __name__ == "__main__":
    main()

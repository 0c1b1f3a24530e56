#!/usr/bin/python3
"""The phone in the sync tests: a CalDAV client that this project did not
write (the caldav library), changing the server the way a phone app would.

    phone.py URL USER PASSWORD list
    phone.py URL USER PASSWORD add LIST SUMMARY [SORT-ORDER] [NAME:VALUE ...]
    phone.py URL USER PASSWORD edit LIST SUMMARY NEW-SUMMARY
    phone.py URL USER PASSWORD complete LIST SUMMARY
    phone.py URL USER PASSWORD reopen LIST SUMMARY
    phone.py URL USER PASSWORD delete LIST SUMMARY
    phone.py URL USER PASSWORD reorder LIST SUMMARY SORT-ORDER
    phone.py URL USER PASSWORD make-list NAME
    phone.py URL USER PASSWORD make-calendar NAME   (events only, no tasks)
    phone.py URL USER PASSWORD add-event LIST SUMMARY
    phone.py URL USER PASSWORD events LIST
    phone.py URL USER PASSWORD rename-list NAME NEW-NAME
    phone.py URL USER PASSWORD delete-list NAME

list prints every task list and its tasks as JSON (with each task's due
date, description, priority and categories, as a phone shows them), events
the summaries of the events in a list's calendar (where it takes events
too) as JSON; the others change one thing and print nothing. add writes each NAME:VALUE
argument as a line of the new VTODO (DUE;VALUE=DATE:20270401, say). A list
or task that is not there is an error.
"""
import json
import sys
import uuid

import caldav
import requests
import urllib3
from caldav.elements import dav

SORT = "X-APPLE-SORT-ORDER"


def todo_of(resource):
    for component in resource.icalendar_instance.walk("VTODO"):
        return component
    return None


def task_lists(principal):
    for calendar in principal.calendars():
        comps = calendar.get_supported_components()
        if "VTODO" in comps:
            yield calendar


def find_list(principal, name):
    for calendar in task_lists(principal):
        if calendar.name == name:
            return calendar
    sys.exit(f"no task list named {name!r}")


def find_task(calendar, summary):
    for resource in calendar.todos(include_completed=True):
        todo = todo_of(resource)
        if todo is not None and str(todo.get("SUMMARY", "")) == summary:
            return resource, todo
    sys.exit(f"no task {summary!r} in {calendar.name!r}")


def categories(todo):
    found = todo.get("CATEGORIES")
    if found is None:
        return []
    names = []
    for each in found if isinstance(found, list) else [found]:
        names += [str(name) for name in each.cats]
    return names


def listing(principal):
    out = []
    for calendar in task_lists(principal):
        tasks = []
        for resource in calendar.todos(include_completed=True):
            todo = todo_of(resource)
            if todo is None:
                continue
            sort = todo.get(SORT)
            tasks.append({
                "uid": str(todo.get("UID", "")),
                "summary": str(todo.get("SUMMARY", "")),
                "status": str(todo.get("STATUS", "NEEDS-ACTION")),
                "percent": int(todo.get("PERCENT-COMPLETE", 0)),
                "completed": "COMPLETED" in todo,
                "sort": int(str(sort)) if sort is not None else None,
                "href": str(resource.url.path),
                "due": todo["DUE"].to_ical().decode() if "DUE" in todo else None,
                "description": str(todo["DESCRIPTION"]) if "DESCRIPTION" in todo else None,
                "priority": int(todo["PRIORITY"]) if "PRIORITY" in todo else None,
                "categories": categories(todo),
            })
        out.append({"name": calendar.name, "url": str(calendar.url.path), "tasks": tasks})
    print(json.dumps(out, ensure_ascii=False))


def connect(url, user, password):
    """A client that logs in as the server wants it. The caldav library
    sends the password only when a request is refused; a server that
    answers a request without one as for an anonymous visitor (Cyrus) gets
    it with the first request instead, as Basic authentication."""
    client = caldav.DAVClient(url, username=user, password=password)
    # A server that is short of workers for a moment (SOGo) drops a
    # connection before it reads the request: that request is sent again.
    again = requests.adapters.HTTPAdapter(max_retries=urllib3.util.Retry(
        total=3, connect=3, read=3, status=0, other=3, allowed_methods=None, backoff_factor=0.2))
    client.session.mount("http://", again)
    asked = client.session.request(
        "PROPFIND", url, headers={"Depth": "0", "Content-Type": "application/xml"}, timeout=60,
        data='<propfind xmlns="DAV:"><prop><current-user-principal/></prop></propfind>')
    if asked.status_code == 207 and "unauthenticated" in asked.text:
        client.auth = requests.auth.HTTPBasicAuth(user, password)
    return client


def event(summary):
    return "\r\n".join([
        "BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//phone test//EN", "BEGIN:VEVENT",
        f"UID:{uuid.uuid4()}", "DTSTAMP:20260101T000000Z", "DTSTART:20260102T100000Z",
        f"SUMMARY:{summary}", "END:VEVENT", "END:VCALENDAR", ""])


def main():
    url, user, password, command, *args = sys.argv[1:]
    client = connect(url, user, password)
    principal = client.principal()
    if command == "list":
        listing(principal)
    elif command == "add":
        calendar = find_list(principal, args[0])
        lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//phone test//EN", "BEGIN:VTODO",
                 f"UID:{uuid.uuid4()}", "DTSTAMP:20260101T000000Z", f"SUMMARY:{args[1]}",
                 "STATUS:NEEDS-ACTION"]
        for extra in args[2:]:
            lines.append(extra if ":" in extra else f"{SORT}:{extra}")
        lines += ["END:VTODO", "END:VCALENDAR", ""]
        calendar.save_todo("\r\n".join(lines))
    elif command in ("edit", "complete", "reopen", "delete", "reorder"):
        resource, todo = find_task(find_list(principal, args[0]), args[1])
        if command == "delete":
            resource.delete()
            return
        if command == "edit":
            todo["SUMMARY"] = args[2]
        elif command == "complete":
            todo["STATUS"] = "COMPLETED"
            todo["PERCENT-COMPLETE"] = 100
        elif command == "reopen":
            for done in ("COMPLETED", "PERCENT-COMPLETE"):
                if done in todo:
                    del todo[done]
            todo["STATUS"] = "NEEDS-ACTION"
        else:
            if SORT in todo:
                del todo[SORT]
            todo.add(SORT, args[2])
        resource.save()
    elif command == "make-list":
        principal.make_calendar(name=args[0], supported_calendar_component_set=["VTODO"])
    elif command == "make-calendar":
        calendar = principal.make_calendar(name=args[0], supported_calendar_component_set=["VEVENT"])
        calendar.save_event(event("meeting"))
    elif command == "add-event":
        find_list(principal, args[0]).save_event(event(args[1]))
    elif command == "events":
        print(json.dumps([str(resource.icalendar_instance.walk("VEVENT")[0].get("SUMMARY", ""))
                          for resource in find_list(principal, args[0]).events()]))
    elif command == "rename-list":
        find_list(principal, args[0]).set_properties([dav.DisplayName(args[1])])
    elif command == "delete-list":
        find_list(principal, args[0]).delete()
    else:
        sys.exit(f"unknown command {command!r}")


if __name__ == "__main__":
    main()

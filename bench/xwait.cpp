// Starts a program and waits, as an X client of its own, until a top-level
// window with the given name is mapped and exposed (viewable, and asked to
// paint); then ends the program and reports the times and its peak memory.
//
//   xwait NAME SETTLE_MS -- COMMAND ARGS...
//
// Prints one line: "map_ms=... viewable_ms=... maxrss_kb=..." with times
// from just before the exec. Peak memory is the kernel's ru_maxrss of the
// program, the figure /usr/bin/time -v reports.

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Milliseconds on a clock that changes to the wall time do not move; its zero means nothing, so
// only differences between two calls are used.
double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Waits for the server's reply. The 0 asks the server to make the atom if nobody has yet, so the
// name can be looked up before the program starts.
xcb_atom_t Atom(xcb_connection_t *c, const char *name) {
    auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Reads at most 1024 four-byte units, that is 4096 bytes, of whatever type the property has. A
// property that is not set, or a failed request, gives an empty string.
std::string Property(xcb_connection_t *c, xcb_window_t w, xcb_atom_t property) {
    auto *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::string value;
    if (reply) {
        value.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                     xcb_get_property_value_length(reply));
        std::free(reply);
    }
    return value;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
        std::fprintf(stderr, "usage: xwait NAME SETTLE_MS -- COMMAND ARGS...\n");
        return 2;
    }
    const std::string wanted = argv[1];
    const int settle = std::atoi(argv[2]);

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "xwait: cannot open the display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t netName = Atom(c, "_NET_WM_NAME");
    const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootMask);
    // Sent before the fork, so that the server already reports new children of the root when the
    // program makes its first window.
    xcb_flush(c);

    const double start = Now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[4], argv + 4);
        std::perror("xwait: exec");
        // Ends the child without running the exit handlers or flushing the stdio buffers it shares
        // by copy with the parent.
        _exit(127);
    }

    std::vector<xcb_window_t> watched;
    xcb_window_t match = XCB_WINDOW_NONE;
    double mapped = -1, viewable = -1;
    // The first window to bear the name under either property is kept for good. Events that arrive
    // while this waits for its replies stay in xcb's queue for the loop below.
    const auto check = [&](xcb_window_t w) {
        if (match == XCB_WINDOW_NONE &&
            (Property(c, w, XCB_ATOM_WM_NAME) == wanted || Property(c, w, netName) == wanted))
            match = w;
    };
    pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (viewable < 0 && Now() - start < 30000) {
        xcb_generic_event_t *e = xcb_poll_for_event(c);
        if (!e) {
            if (xcb_connection_has_error(c))
                break;
            // Reached only once xcb's own queue is empty, since events already read no longer make
            // the socket readable. The 100 ms limit lets the loop look at its 30 s deadline again.
            poll(&pfd, 1, 100);
            continue;
        }
        // Taken before the handling, so that the round trips in check do not add to this event's
        // time.
        const double t = Now();
        // The top bit only marks events sent by another client.
        switch (e->response_type & 0x7F) {
        case XCB_CREATE_NOTIFY: {
            const auto *ev = reinterpret_cast<xcb_create_notify_event_t *>(e);
            if (ev->parent == root) {
                // Watch it before reading its name, so that no later change is missed.
                const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                      XCB_EVENT_MASK_VISIBILITY_CHANGE |
                                      XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(c, ev->window, XCB_CW_EVENT_MASK, &mask);
                watched.push_back(ev->window);
                check(ev->window);
            }
            break;
        }
        // A name may be set, or changed to the wanted one, after the window was made.
        case XCB_PROPERTY_NOTIFY: {
            const auto *ev = reinterpret_cast<xcb_property_notify_event_t *>(e);
            if (ev->atom == XCB_ATOM_WM_NAME || ev->atom == netName)
                check(ev->window);
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto *ev = reinterpret_cast<xcb_map_notify_event_t *>(e);
            check(ev->window);
            // Both the root's mask and the window's own report a map, so the first time is kept.
            if (ev->window == match && mapped < 0)
                mapped = t - start;
            break;
        }
        case XCB_EXPOSE: {
            const auto *ev = reinterpret_cast<xcb_expose_event_t *>(e);
            // Counts only after the map. Whichever comes first, this or the visibility event
            // below, ends the loop: mapped at 80 and exposed at 95 gives viewable 95.
            if (ev->window == match && mapped >= 0)
                viewable = t - start;
            break;
        }
        case XCB_VISIBILITY_NOTIFY: {
            const auto *ev = reinterpret_cast<xcb_visibility_notify_event_t *>(e);
            if (ev->window == match && mapped >= 0 && ev->state != XCB_VISIBILITY_FULLY_OBSCURED)
                viewable = t - start;
            break;
        }
        default:
            break;
        }
        std::free(e);
    }

    // Lets the program run on, so that its peak memory takes in what it does after the first
    // paint.
    usleep(static_cast<useconds_t>(settle) * 1000);
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    const double waitStart = Now();
    pid_t done = 0;
    // Zero means still running; usage is filled in when the child is reaped.
    while ((done = wait4(pid, &status, WNOHANG, &usage)) == 0 && Now() - waitStart < 5000)
        usleep(10000);
    if (done == 0) {
        // This signal cannot be caught, so the wait after it may block.
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
    }
    xcb_disconnect(c);
    // Tested after the program has been ended and reaped, so a failed run leaves no child behind.
    // Past this point mapped is set too, as viewable needs it.
    if (viewable < 0) {
        std::fprintf(stderr, "xwait: no viewable window named '%s'\n", wanted.c_str());
        return 1;
    }
    std::printf("map_ms=%.2f viewable_ms=%.2f maxrss_kb=%ld\n", mapped, viewable, usage.ru_maxrss);
    return 0;
}

/*
 * Talks to the X server over Qt's own xcb connection, to ask the window manager for a state change
 * or to read what it and the server have recorded. A call that concerns a window first gets the
 * connection and the native window, and gives up with an empty or false answer when either is
 * absent. Names become atoms through one shared cache. Property reads wait for the server's reply
 * and use its data only after checking type and format. xcb allocates replies with malloc, so each
 * is held by a unique_ptr that calls free.
 */
#include "WindowManagerHints.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QHash>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Null when there is no QGuiApplication yet or Qt runs on a platform other than X11. The
// connection belongs to Qt and must not be closed here.
xcb_connection_t *Connection() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The native window in use now: the widget's own winId() can name an old one
// until Qt next updates it.
xcb_window_t NativeWindow(const QWindow *window) {
    // handle() is tested first because winId() would create a native window for a QWindow that has
    // none yet.
    if (!window || !window->handle())
        return XCB_WINDOW_NONE;
    return static_cast<xcb_window_t>(window->winId());
}

// Atoms stay the same for the X server's life: each name is asked for once
// (property changes of the window are checked often).
xcb_atom_t Atom(xcb_connection_t *connection, const char *name) {
    static QHash<QByteArray, xcb_atom_t> known;
    const auto found = known.constFind(name);
    if (found != known.cend())
        return *found;
    // The 0 (only_if_exists) makes the server create an atom for a name nobody has used, so
    // XCB_ATOM_NONE here means that the request failed.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr),
        &std::free);
    if (!reply)
        return XCB_ATOM_NONE;
    // Only an answer is remembered; after a failure the next call asks again.
    known.insert(name, reply->atom);
    return reply->atom;
}

using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

// The length is counted in 32-bit units whatever the property's format. A property that is not set
// still gives a reply, with type and format 0, and one of another type gives its real type without
// data. A non-null reply is therefore not enough, and callers check both fields.
PropertyReply Property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                       xcb_atom_t type, uint32_t longs) {
    return PropertyReply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, type, 0, longs), nullptr),
        &std::free);
}

} // namespace

namespace WindowManagerHints {

void SendState(const QWindow *window, const char *state, bool on) {
    xcb_connection_t *connection = Connection();
    const xcb_window_t target = NativeWindow(window);
    if (!connection || target == XCB_WINDOW_NONE)
        return;
    const xcb_atom_t netWmState = Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t which = Atom(connection, state);
    if (netWmState == XCB_ATOM_NONE || which == XCB_ATOM_NONE)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = target;
    message.type = netWmState;
    message.data.data32[0] = on ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
    message.data.data32[1] = which;
    // No second state is changed by this message.
    message.data.data32[2] = 0;
    message.data.data32[3] = 1; // from an ordinary application
    // The event goes to the root window with the two substructure masks because that is where a
    // window manager listens; the window concerned is named inside the message.
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    // xcb only queues the request; without a flush it could wait until something else is sent.
    xcb_flush(connection);
}

std::optional<bool> ListHas(const QWindow *window, const char *property, const char *atom) {
    xcb_connection_t *connection = Connection();
    const xcb_window_t target = NativeWindow(window);
    if (!connection || target == XCB_WINDOW_NONE)
        return std::nullopt;
    const xcb_atom_t list = Atom(connection, property);
    const xcb_atom_t wanted = Atom(connection, atom);
    if (list == XCB_ATOM_NONE || wanted == XCB_ATOM_NONE)
        return std::nullopt;
    // Far more atoms than any window manager lists.
    constexpr uint32_t MaxAtoms = 1024;
    const PropertyReply reply = Property(connection, target, list, XCB_ATOM_ATOM, MaxAtoms);
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return std::nullopt;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    // The length is in bytes, so 12 bytes are 3 atoms. A list that exists but is empty gives 0 and
    // ends in false, not nullopt.
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == wanted)
            return true;
    }
    return false;
}

std::optional<QMargins> FrameExtents(const QWindow *window) {
    xcb_connection_t *connection = Connection();
    const xcb_window_t target = NativeWindow(window);
    if (!connection || target == XCB_WINDOW_NONE)
        return std::nullopt;
    const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE)
        return std::nullopt;
    const PropertyReply reply = Property(connection, target, extents, XCB_ATOM_CARDINAL, 4);
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) != 4 * int(sizeof(uint32_t)))
        return std::nullopt;
    // Left, right, top, bottom.
    const auto *side = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    // The property's order differs from that of QMargins, which takes left, top, right, bottom: 4,
    // 4, 28, 6 becomes QMargins(4, 28, 4, 6). The values are X pixels, with no device pixel ratio
    // applied.
    return QMargins(int(side[0]), int(side[2]), int(side[1]), int(side[3]));
}

std::optional<QRect> ClientGeometry(const QWindow *window) {
    xcb_connection_t *connection = Connection();
    const xcb_window_t target = NativeWindow(window);
    if (!connection || target == XCB_WINDOW_NONE)
        return std::nullopt;
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> size(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, target), nullptr),
        &std::free);
    if (!size)
        return std::nullopt;
    // The geometry reply gives a position relative to the parent, which is usually the window
    // manager's frame. Translating the window's own (0, 0) to the root gives the place on the
    // screen, so only the size is taken from the first reply.
    const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> place(
        xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, target, size->root, 0, 0), nullptr),
        &std::free);
    if (!place)
        return std::nullopt;
    return QRect(place->dst_x, place->dst_y, size->width, size->height);
}

QByteArray WindowManagerName() {
    xcb_connection_t *connection = Connection();
    if (!connection)
        return {};
    const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t name = Atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = Atom(connection, "UTF8_STRING");
    if (check == XCB_ATOM_NONE || name == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
        return {};
    // The root window's property holds the id of a small window that the manager owns, and the
    // name is read from that window in a second request.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const PropertyReply supporting = Property(connection, root, check, XCB_ATOM_WINDOW, 1);
    if (!supporting || supporting->type != XCB_ATOM_WINDOW || supporting->format != 32 ||
        xcb_get_property_value_length(supporting.get()) != int(sizeof(xcb_window_t)))
        return {};
    const xcb_window_t wm =
        *static_cast<const xcb_window_t *>(xcb_get_property_value(supporting.get()));
    // A name is a few words; 64 longs hold 256 bytes.
    const PropertyReply reply = Property(connection, wm, name, utf8, 64);
    if (!reply || reply->type != utf8 || reply->format != 8)
        return {};
    // Format 8 makes the length a count of characters in bytes. QByteArray copies them, since the
    // reply is freed on return.
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// xfwm4 hides ("minimises") a window only when it is not kept out of the
// taskbar: its title bar then shows no minimise button, its window menu
// greys the item and its key does nothing.
bool MinimizesOnlyListedWindows() {
    // Asked afresh at each call, so a change of window manager is noticed. An unknown name is
    // empty and gives false.
    return WindowManagerName().compare("Xfwm4", Qt::CaseInsensitive) == 0;
}

bool IsPropertyChange(const void *xcbEvent, const QWindow *window, const char *property) {
    const auto *event = static_cast<const xcb_generic_event_t *>(xcbEvent);
    // The top bit of response_type marks events sent by another client with SendEvent; it is
    // masked off so that the type compares equal either way.
    if (!event || (event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *change = static_cast<const xcb_property_notify_event_t *>(xcbEvent);
    xcb_connection_t *connection = Connection();
    const xcb_window_t target = NativeWindow(window);
    // The atom is looked up last, so events of other windows cost no request to the server.
    return connection && target != XCB_WINDOW_NONE && change->window == target &&
           change->atom == Atom(connection, property);
}

} // namespace WindowManagerHints

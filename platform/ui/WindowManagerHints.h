#pragma once

#include <QByteArray>
#include <QMargins>
#include <QRect>

#include <optional>

class QWindow;

// The few EWMH requests and reports that the forms exchange with an X11
// window manager about a window of theirs. Off X11, or before the window
// has a native window, each does nothing and knows nothing.
namespace WindowManagerHints {

// Asks the window manager to add or remove one _NET_WM_STATE_* state of a
// mapped window: a client message to the root window, which it carries out.
void SendState(const QWindow *window, const char *state, bool on);

// Whether a list of atoms that the window manager keeps on the window
// (_NET_WM_STATE, _NET_WM_ALLOWED_ACTIONS) holds this one; nothing when it
// keeps no such list on it.
std::optional<bool> ListHas(const QWindow *window, const char *property, const char *atom);

// The frame the window manager has around the window now, as it last wrote
// it (_NET_FRAME_EXTENTS); nothing when it keeps none on the window. Qt's own
// copy is updated only as it works through its queue of reports, so it can
// still be an earlier frame (one of a maximise already undone).
std::optional<QMargins> FrameExtents(const QWindow *window);

// Where the window's own area is on the screen now, as the X server has it;
// Qt's copy lags behind its queue of reports and takes a size it asked for
// as done before the window manager has given it.
std::optional<QRect> ClientGeometry(const QWindow *window);

// The running window manager's name (_NET_WM_NAME of the window that
// _NET_SUPPORTING_WM_CHECK names), e.g. "Xfwm4"; empty when none is known.
QByteArray WindowManagerName();

// Whether the running window manager minimises only windows that are in its
// taskbar, while it still lists minimising among the allowed actions of one
// that is not (so its answer cannot tell).
bool MinimizesOnlyListedWindows();

// Whether an event from Qt's xcb connection reports that this property of
// the window changed.
bool IsPropertyChange(const void *xcbEvent, const QWindow *window, const char *property);

} // namespace WindowManagerHints

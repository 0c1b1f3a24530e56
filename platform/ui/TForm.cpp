#include "TForm.h"

#include "Dispatch.h"
#include "WindowManagerHints.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHideEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>

TForm::TForm(QWidget *parent) : QMainWindow(parent) {
    FBounds = QRect(0, 0, width(), height());
    FNormalBounds = FBounds;
    FNormalTimer = new QTimer(this);
    FNormalTimer->setSingleShot(true);
    FNormalTimer->setInterval(250);
    FRestoreTimer = new QTimer(this);
    FRestoreTimer->setInterval(100);
    connect(FRestoreTimer, &QTimer::timeout, this, &TForm::CheckRestored);
    connect(FNormalTimer, &QTimer::timeout, this, [this] {
        if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
            !WindowManagerKeepsLarge())
            FNormalBounds = FNormalCandidate;
    });
}

TForm::~TForm() {
    if (FWatched)
        FWatched->removeEventFilter(this);
}

QSize TForm::ClampedSize(QSize size) const {
    const auto clamp = [](int value, int low, int high) {
        if (low > 0 && value < low)
            value = low;
        if (high > 0 && value > high)
            value = high;
        return value;
    };
    return {clamp(size.width(), FConstraints.MinWidth, FConstraints.MaxWidth),
            clamp(size.height(), FConstraints.MinHeight, FConstraints.MaxHeight)};
}

void TForm::SetLeft(int value) {
    SetBounds(value, Top(), Width(), Height());
}
void TForm::SetTop(int value) {
    SetBounds(Left(), value, Width(), Height());
}
void TForm::SetWidth(int value) {
    SetBounds(Left(), Top(), value, Height());
}
void TForm::SetHeight(int value) {
    SetBounds(Left(), Top(), Width(), value);
}

void TForm::SetBounds(int left, int top, int width, int height) {
    const auto edge = [](int value) {
        return std::clamp(value, -CoordinateLimit, CoordinateLimit);
    };
    const auto size = [](int value) { return std::clamp(value, 0, QWIDGETSIZE_MAX); };
    FBounds = QRect(QPoint(edge(left), edge(top)), ClampedSize(QSize(size(width), size(height))));
    FNormalBounds = FBounds;
    FNormalTimer->stop();
    FSettleTries = SettleTries;
    ApplyBounds();
}

void TForm::SetConstraints(const TSizeConstraints &constraints) {
    FConstraints = constraints;
    FBounds = Bounds();
    FBounds.setSize(ClampedSize(FBounds.size()));
    ApplyBounds();
}

// While the window manager has not yet put the shown window where it was
// asked to, its geometry says nothing about the bounds: they are the ones
// asked for.
QRect TForm::Bounds() const {
    // The window manager's state is asked for as well: Qt learns of a
    // maximise only once it has worked through the reports before it.
    if ((windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) ||
        (isVisible() && WindowManagerKeepsLarge()))
        return FNormalBounds;
    return isVisible() && FSettleTries == 0 ? frameGeometry() : FBounds;
}

// The frame as the window manager has it now. Qt's copy lags behind while
// reports wait in its queue: taken for the bounds right after a maximise was
// undone, it was still the maximised frame (openbox's, with no borders), and
// the window came back a border's width off and too tall.
QMargins TForm::FrameMargins() const {
    const QWindow *window = windowHandle();
    const QMargins margins = WindowManagerHints::FrameExtents(window).value_or(
        window ? window->frameMargins() : QMargins());
    // Shown again after it was hidden, a window has no frame until the
    // window manager frames it anew; until then it is taken to keep its own.
    if (margins.isNull() && window && !window->isExposed())
        return FFrame;
    return margins;
}

// Qt's size limits and sizes are those of the client area: the outer ones
// less the frame, which is known once the window manager has framed it.
void TForm::ApplyConstraints() {
    const int fw = FFrame.left() + FFrame.right();
    const int fh = FFrame.top() + FFrame.bottom();
    setMinimumSize(qMax(0, FConstraints.MinWidth - fw), qMax(0, FConstraints.MinHeight - fh));
    setMaximumSize(FConstraints.MaxWidth > 0 ? FConstraints.MaxWidth - fw : QWIDGETSIZE_MAX,
                   FConstraints.MaxHeight > 0 ? FConstraints.MaxHeight - fh : QWIDGETSIZE_MAX);
}

void TForm::ApplyBounds() {
    FFrame = FrameMargins();
    ApplyConstraints();
    const QSize client(FBounds.width() - FFrame.left() - FFrame.right(),
                       FBounds.height() - FFrame.top() - FFrame.bottom());
    if (!testAttribute(Qt::WA_WState_Created)) {
        // No native window yet: Qt takes the position as the frame's when
        // it makes one.
        move(FBounds.topLeft());
        resize(client);
        return;
    }
    // Qt sends a widget's move or resize as a request for the whole
    // rectangle, taking the part that did not change from the window
    // system's last report; with an earlier request still on its way, that
    // undoes it (on kwin the window came back a title bar's height too high
    // or too tall). So the native window is asked for the whole rectangle.
    const QRect rect(FBounds.topLeft() + QPoint(FFrame.left(), FFrame.top()), client);
    setGeometry(rect);
    if (QWindow *window = windowHandle())
        window->setGeometry(rect);
}

// When the window manager frames the window, the frame's size becomes known
// and the outer bounds asked for are applied again with it. The window
// manager may also place the window its own way before it knows the frame
// (keeping it inside the screen, say): until the window's own reports show
// the outer bounds asked for, they are asked for again, a few times at most,
// so that a window manager that will not have them is not fought for ever.
// A report that matches settles the window; its later moves and resizes are
// the user's.
void TForm::TrackFrame(bool reported) {
    const bool frameChanged = FrameMargins() != FFrame;
    const bool settling = reported && FSettleTries > 0 && isVisible();
    if ((frameChanged || settling) && (FRestoreTimer->isActive() || WindowManagerKeepsLarge())) {
        // Nothing is asked for until the window manager has the window in
        // its normal state again, and a maximise undone is followed up by
        // its own checks (see CheckRestored).
    } else if (frameChanged) {
        FSettleTries = SettleTries;
        ApplyBounds();
    } else if (settling) {
        if (OuterGeometry() == FBounds) {
            FSettleTries = 0;
        } else {
            --FSettleTries;
            ApplyBounds();
        }
    }
    NoteNormalBounds();
    if (isVisible() && OnBoundsChanged)
        Dispatch([this] { OnBoundsChanged(this); });
}

// While the window manager still has the window maximised, its frame and
// geometry are the maximised ones (openbox drops the borders), and openbox
// keeps a size asked for then as the one to go back to.
bool TForm::WindowManagerKeepsLarge() const {
    using WindowManagerHints::ListHas;
    const QWindow *window = windowHandle();
    for (const char *state : {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
                              "_NET_WM_STATE_FULLSCREEN"})
        if (ListHas(window, "_NET_WM_STATE", state).value_or(false))
            return true;
    return false;
}

QRect TForm::OuterGeometry() const {
    return WindowManagerHints::ClientGeometry(windowHandle())
        .value_or(geometry())
        .marginsAdded(FrameMargins());
}

void TForm::NoteNormalBounds() {
    if (!isVisible() || FSettleTries > 0 ||
        (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) ||
        WindowManagerKeepsLarge())
        return;
    FNormalCandidate = OuterGeometry();
    FNormalTimer->start();
}

// The window has no maximise, but a window manager may maximise it anyway
// (openbox ignores the request to offer none): it is put back at once where
// it was, so that neither the screen nor the store sees odd bounds.
void TForm::LeaveMaximized() {
    constexpr Qt::WindowStates large = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (!isVisible() || !(windowState() & large))
        return;
    FNormalTimer->stop();
    const QRect normal = FNormalBounds;
    setWindowState(windowState() & ~large);
    // Asked for with the maximised frame, the bounds would come back a
    // border's width off and too tall: they are applied once the window
    // manager has the window normal again, the frame with it. Whatever order
    // its state, frame and moves are reported in (some in no report at all),
    // the window is checked where the X server has it until it is back.
    FBounds = normal;
    FSettleTries = SettleTries;
    FRestoreChecks = RestoreChecks;
    FRestoreSeen = QRect();
    FRestoreTimer->start();
}

// The window manager writes its state, its frame and the window's place one
// after the other, and a frame read in between is the old one (openbox
// writes the normal state first): only what stayed the same from one check
// to the next is acted on.
void TForm::CheckRestored() {
    if (!isVisible() || --FRestoreChecks <= 0) {
        FRestoreTimer->stop();
        return;
    }
    const QRect outer = WindowManagerKeepsLarge() ? QRect() : OuterGeometry();
    const QMargins frame = FrameMargins();
    const bool steady = outer.isValid() && outer == FRestoreSeen && frame == FRestoreFrame;
    FRestoreSeen = outer;
    FRestoreFrame = frame;
    if (!steady)
        return;
    if (outer == FBounds) {
        FRestoreTimer->stop();
        FSettleTries = 0;
        return;
    }
    ApplyBounds();
    FRestoreSeen = QRect();
}

// The native window is kept and the window manager moves it in or out of
// the topmost band. Qt would make a new native window for the change of
// flags; one made right after the window manager had framed the first (a
// start whose stored style differs) made GNOME Shell 43 end itself with an
// X error.
void TForm::SetFormStyle(TFormStyle style) {
    if (style == FFormStyle)
        return;
    FFormStyle = style;
    const Qt::WindowFlags flags =
        windowFlags().setFlag(Qt::WindowStaysOnTopHint, style == fsStayOnTop);
    QWindow *window = windowHandle();
    if (!window) {
        setWindowFlags(flags);
        return;
    }
    overrideWindowFlags(flags);
    window->setFlags(flags);
    if (isVisible() && !FSkipTaskbarPending)
        SendWindowStates();
}

void TForm::Show() {
    FSettleTries = SettleTries;
    ApplyBounds();
    // A window that was minimised comes back in its normal state. Leaving
    // that state maps the window at once, so on X11 it is shown first: Qt
    // writes the window's states (stay on top) only when it shows it.
    const bool minimized = windowState() & Qt::WindowMinimized;
    show();
    if (minimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void TForm::Close() {
    close();
}

bool TForm::event(QEvent *event) {
    if (event->type() == QEvent::WindowActivate && !FActivated) {
        FActivated = true;
        const bool result = QMainWindow::event(event);
        if (OnActivate)
            Dispatch([this] { OnActivate(this); });
        return result;
    }
    return QMainWindow::event(event);
}

void TForm::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    FSkipTaskbarPending = true;
    WatchNativeWindow();
    if (event->spontaneous())
        return;
    if (OnShow)
        Dispatch([this] { OnShow(this); });
}

void TForm::closeEvent(QCloseEvent *event) {
    TCloseAction action = caHide;
    if (OnClose && !Dispatch([&] { OnClose(this, action); }))
        action = caNone;
    if (action == caNone) {
        event->ignore();
        return;
    }
    event->accept();
    if (IsMainForm())
        QCoreApplication::quit();
}

void TForm::hideEvent(QHideEvent *event) {
    // Shown again, the window comes back where it was; one not yet placed
    // as asked keeps the bounds asked for.
    if (FSettleTries == 0)
        FBounds = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen) ? FNormalBounds
                                                                                : frameGeometry();
    QMainWindow::hideEvent(event);
}

// Spontaneous events are the window system's reports of where the window is.
void TForm::moveEvent(QMoveEvent *event) {
    QMainWindow::moveEvent(event);
    TrackFrame(event->spontaneous());
}

void TForm::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    TrackFrame(event->spontaneous());
}

void TForm::SetSkipTaskbar(bool skip) {
    FSkipTaskbar = skip;
    // Once the window manager has taken the shown window in, it takes the
    // change at once, also while the window is minimised.
    if (isVisible() && !FSkipTaskbarPending)
        SendWindowStates();
    else
        FSkipTaskbarPending = true;
}

// The native window may be new (Qt makes one when the window is shown after
// it was destroyed), so the one in use now is watched for the moment it is
// on screen.
void TForm::WatchNativeWindow() {
    QWindow *window = windowHandle();
    if (!window || window == FWatched)
        return;
    if (FWatched)
        FWatched->removeEventFilter(this);
    FWatched = window;
    window->installEventFilter(this);
}

bool TForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == FWatched && event->type() == QEvent::Expose && windowHandle() &&
        windowHandle()->isExposed()) {
        // The frame can change without the window moving: check it here too.
        TrackFrame(true);
        if (FSkipTaskbarPending) {
            FSkipTaskbarPending = false;
            SendWindowStates();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// The window manager carries the states out on the mapped window.
void TForm::SendWindowStates() {
    const QWindow *window = windowHandle();
    // Where the window manager is known to minimise only listed windows,
    // the window is listed from the start (see CheckMinimizeAllowed).
    if (FSkipTaskbar && !FListedToMinimize && (windowFlags() & Qt::WindowMinimizeButtonHint) &&
        WindowManagerHints::MinimizesOnlyListedWindows())
        FListedToMinimize = true;
    WindowManagerHints::SendState(window, "_NET_WM_STATE_SKIP_TASKBAR",
                                  FSkipTaskbar && !FListedToMinimize);
    // A window shown again after it was withdrawn can be taken in by the
    // window manager before Qt has written its stay-on-top state.
    WindowManagerHints::SendState(window, "_NET_WM_STATE_ABOVE", FFormStyle == fsStayOnTop);
}

bool TForm::nativeEvent(const QByteArray &eventType, void *message, qintptr *result) {
    using WindowManagerHints::IsPropertyChange;
    if (eventType == "xcb_generic_event_t" &&
        IsPropertyChange(message, windowHandle(), "_NET_WM_ALLOWED_ACTIONS"))
        CheckMinimizeAllowed();
    // A maximise undone ends with the window manager's state and frame
    // written, which need not come with a move or resize of the window: the
    // bounds are checked again then, once Qt has taken the change in.
    if (eventType == "xcb_generic_event_t" &&
        (IsPropertyChange(message, windowHandle(), "_NET_WM_STATE") ||
         IsPropertyChange(message, windowHandle(), "_NET_FRAME_EXTENTS")))
        QMetaObject::invokeMethod(this, [this] { TrackFrame(true); }, Qt::QueuedConnection);
    return QMainWindow::nativeEvent(eventType, message, result);
}

// GNOME's window manager offers no minimise for a window kept out of the
// taskbar (no button, no menu item, no key), so the minimise to the tray
// could never be asked for. Where the window manager takes the minimise
// away from the window on screen as soon as it has the skip-taskbar state,
// the window stays listed while it is on screen, for the rest of the run;
// hidden, it has no entry anyway. (A minimised window has no minimise
// either: Xfce's takes it away for that while.) Xfce's has the same rule but
// keeps offering the minimise in its answer: it is known by its name.
void TForm::CheckMinimizeAllowed() {
    if (!FSkipTaskbar || FListedToMinimize || !(windowFlags() & Qt::WindowMinimizeButtonHint) ||
        !isVisible() || (windowState() & Qt::WindowMinimized))
        return;
    using WindowManagerHints::ListHas;
    const QWindow *window = windowHandle();
    if (ListHas(window, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MINIMIZE").value_or(true) ||
        !ListHas(window, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR").value_or(false) ||
        ListHas(window, "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN").value_or(true))
        return;
    FListedToMinimize = true;
    SendWindowStates();
}

// On X11 the window manager minimises the window itself and Qt only reports
// the new state; that report becomes the SC_MINIMIZE command. The main
// window coming back from a minimise the ordinary way restores the
// application. Both are handled once the state change is over.
void TForm::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isVisible())
        return;
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        FNormalTimer->stop();
        if (!(windowFlags() & Qt::WindowMaximizeButtonHint))
            QMetaObject::invokeMethod(this, &TForm::LeaveMaximized, Qt::QueuedConnection);
    }
    const bool was = change->oldState() & Qt::WindowMinimized;
    const bool now = windowState() & Qt::WindowMinimized;
    const bool main = IsMainForm();
    // The application's own minimise and restore are no requests.
    if (main && FOwner->IsMinimized() == now)
        return;
    QPointer<TForm> self(this);
    if (!was && now) {
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self || !self->isVisible())
                    return;
                TWMSysCommand message;
                message.CmdType = SC_MINIMIZE;
                Dispatch([&] { self->WMSyscommand(message); });
            },
            Qt::QueuedConnection);
    } else if (was && !now && main) {
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self && self->FOwner)
                    Dispatch([&] { self->FOwner->Restore(); });
            },
            Qt::QueuedConnection);
    }
}

void TForm::WMSyscommand(TWMSysCommand &Message) {
    switch (Message.CmdType & 0xFFF0) {
    case SC_MINIMIZE:
        // The main window takes the application down with it.
        if (IsMainForm())
            FOwner->Minimize();
        else if (!(windowState() & Qt::WindowMinimized))
            showMinimized();
        break;
    case SC_RESTORE:
        if (IsMainForm())
            FOwner->Restore();
        else
            showNormal();
        break;
    case SC_CLOSE:
        Close();
        break;
    default:
        break;
    }
}

#pragma once

#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QWindow>

class QTimer;

#include "Windows.h"

#include <functional>

using TObject = QObject;
using TNotifyEvent = std::function<void(TObject *Sender)>;

enum TFormStyle { fsNormal, fsStayOnTop };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject *Sender, TCloseAction &Action)>;

// Limits on the form's outer size; 0 means no limit.
struct TSizeConstraints {
    int MinWidth = 0;
    int MaxWidth = 0;
    int MinHeight = 0;
    int MaxHeight = 0;
};

// The side of the program that a main form hands its window state to: the
// application object, which takes the whole program down to the tray and
// back. A form without an owner minimises and restores only itself.
class TMainFormOwner {
public:
    virtual bool IsMinimized() const = 0;
    virtual void Minimize() = 0;
    virtual void Restore() = 0;

protected:
    ~TMainFormOwner() = default;
};

// A top-level window with the events and settings that the program's forms
// use. Its bounds are the outer rectangle, frame included, in screen pixels,
// so that saved bounds bring a window back exactly where it was.
class TForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm(QWidget *parent = nullptr);
    ~TForm() override;

    int Left() const { return Bounds().left(); }
    int Top() const { return Bounds().top(); }
    int Width() const { return Bounds().width(); }
    int Height() const { return Bounds().height(); }
    // The outer rectangle: where the window is while shown, else where it
    // will be shown. A window is never kept maximised or full screen (see
    // changeEvent): meanwhile its bounds are those it had before.
    QRect Bounds() const;
    void SetLeft(int value);
    void SetTop(int value);
    void SetWidth(int value);
    void SetHeight(int value);
    // Edges beyond CoordinateLimit and sizes beyond QWIDGETSIZE_MAX are taken
    // at the limit: no screen reaches that far, and the window's right and
    // bottom edges stay within the integers.
    void SetBounds(int left, int top, int width, int height);
    static constexpr int CoordinateLimit = 1 << 24;

    const TSizeConstraints &Constraints() const { return FConstraints; }
    void SetConstraints(const TSizeConstraints &constraints);

    TFormStyle FormStyle() const { return FFormStyle; }
    // Moves the window in or out of the topmost band, with everything in it,
    // its place and its taskbar state unchanged.
    void SetFormStyle(TFormStyle style);

    void Show();
    // Closes the window as its close button does: OnClose, then the close.
    void Close();

    // Whether the window manager is asked to leave the window out of the
    // taskbar (on X11 the EWMH state _NET_WM_STATE_SKIP_TASKBAR). Qt rewrites
    // that state whenever it maps the window, so it is asked again each time
    // the window is shown, once it is on screen. A window manager that takes
    // the minimise away from such a window (GNOME's) is not asked again, so
    // that the window can still be minimised there.
    bool SkipTaskbar() const { return FSkipTaskbar; }
    void SetSkipTaskbar(bool skip);

    // Makes this the program's main form: its close ends the event loop and
    // its minimise and restore are the owner's.
    void SetMainFormOwner(TMainFormOwner *owner) { FOwner = owner; }
    bool IsMainForm() const { return FOwner != nullptr; }

    // The window's system commands. A minimise request of any kind (title
    // bar button, window menu, the window manager's keys) arrives here as
    // SC_MINIMIZE. The default carries out each command as usual.
    virtual void WMSyscommand(TWMSysCommand &Message);

    // Raised each time the window is shown.
    TNotifyEvent OnShow;
    // Raised once in a run, when the window first becomes active.
    TNotifyEvent OnActivate;
    // Raised when the window is about to close; caNone keeps it open, and so
    // does a handler that fails.
    TCloseEvent OnClose;
    // Raised when the shown window moved or changed its size.
    TNotifyEvent OnBoundsChanged;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QSize ClampedSize(QSize size) const;
    QMargins FrameMargins() const;
    // Where the window is with its frame now, by the window manager's frame.
    QRect OuterGeometry() const;
    void ApplyBounds();
    void TrackFrame(bool reported);
    void ApplyConstraints();
    void WatchNativeWindow();
    void SendWindowStates();
    void CheckMinimizeAllowed();
    bool WindowManagerKeepsLarge() const;
    void NoteNormalBounds();
    void LeaveMaximized();
    void CheckRestored();

    QRect FBounds;
    // The bounds a maximise is undone to: the last ones the window kept for
    // a moment in its normal state (a window manager reports the maximised
    // size before or after the maximised state, so a report is taken only
    // once no state change followed it).
    QRect FNormalBounds;
    QRect FNormalCandidate;
    QTimer *FNormalTimer = nullptr;
    // After a maximise is undone, how many more times the window is checked
    // for its bounds, a tenth of a second apart (a few seconds in all, for a
    // window manager slowed down by a busy machine).
    static constexpr int RestoreChecks = 50;
    int FRestoreChecks = 0;
    QRect FRestoreSeen;
    QMargins FRestoreFrame;
    QTimer *FRestoreTimer = nullptr;
    QMargins FFrame;
    // How many more times the bounds are asked for while the window manager
    // has not yet placed the shown window as asked; 0 once it has.
    static constexpr int SettleTries = 4;
    int FSettleTries = 0;
    TSizeConstraints FConstraints;
    TFormStyle FFormStyle = fsNormal;
    bool FActivated = false;
    bool FSkipTaskbar = false;
    bool FSkipTaskbarPending = false;
    // The window manager minimises only windows in its taskbar: the window
    // stays in it while on screen.
    bool FListedToMinimize = false;
    QPointer<QWindow> FWatched;
    TMainFormOwner *FOwner = nullptr;
};

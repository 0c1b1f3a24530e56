/*
 * Keeps a window's outer rectangle, frame included, and turns it into the client-area size and
 * limits that Qt takes. The setters clamp and store the rectangle, then ApplyBounds hands it to Qt
 * less the frame margins known at that moment. Move and resize events come back through
 * TrackFrame, which applies it again once the margins differ. Show, activation and close events
 * reach the program's handlers through Dispatch.
 */
#include "TForm.h"

#include "TApplication.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHideEvent>
#include <QWindow>

TForm::TForm(QWidget *parent) : QMainWindow(parent) {
    FBounds = QRect(0, 0, width(), height());
}

QSize TForm::ClampedSize(QSize size) const {
    // A limit of 0 or less means no limit. The upper one is tested last and wins a conflict: with
    // limits 300 and 200, a width of 250 becomes 300, then 200.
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

void TForm::SetLeft(int value) { SetBounds(value, Top(), Width(), Height()); }
void TForm::SetTop(int value) { SetBounds(Left(), value, Width(), Height()); }
void TForm::SetWidth(int value) { SetBounds(Left(), Top(), value, Height()); }
void TForm::SetHeight(int value) { SetBounds(Left(), Top(), Width(), value); }

void TForm::SetBounds(int left, int top, int width, int height) {
    FBounds = QRect(QPoint(left, top), ClampedSize(QSize(width, height)));
    ApplyBounds();
}

void TForm::SetConstraints(const TSizeConstraints &constraints) {
    FConstraints = constraints;
    // For a visible window this takes up where it really stands, so that new limits change its
    // size but leave its top left corner in place.
    FBounds = Bounds();
    FBounds.setSize(ClampedSize(FBounds.size()));
    ApplyBounds();
}

QRect TForm::Bounds() const { return isVisible() ? frameGeometry() : FBounds; }

QMargins TForm::FrameMargins() const {
    // Without a native window there is no frame yet, so outer and client sizes are taken as equal.
    return windowHandle() ? windowHandle()->frameMargins() : QMargins();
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
    // The margins come first because both the limits and the size subtract them, and the limits
    // precede resize() because Qt clips a new size to those in force.
    FFrame = FrameMargins();
    ApplyConstraints();
    move(FBounds.topLeft());
    resize(FBounds.width() - FFrame.left() - FFrame.right(),
           FBounds.height() - FFrame.top() - FFrame.bottom());
}

// When the window manager frames the window, the frame's size becomes known
// and the outer bounds asked for are applied again with it.
void TForm::TrackFrame() {
    // ApplyBounds stores the new margins before it moves anything, so the events it causes find
    // them equal and do not apply the bounds again.
    if (FrameMargins() != FFrame)
        ApplyBounds();
    if (isVisible() && OnBoundsChanged)
        Dispatch([this] { OnBoundsChanged(this); });
}

void TForm::SetFormStyle(TFormStyle style) {
    if (style == FFormStyle)
        return;
    FFormStyle = style;
    // Read beforehand, because Qt hides a window when its flags change.
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, style == fsStayOnTop);
    if (wasVisible)
        Show();
}

void TForm::Show() {
    ApplyBounds();
    show();
    raise();
    activateWindow();
}

void TForm::Close() { close(); }

bool TForm::event(QEvent *event) {
    if (event->type() == QEvent::WindowActivate && !FActivated) {
        // Set before the handler runs, so that a dialog opened there cannot raise OnActivate a
        // second time when it closes.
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
    // A spontaneous event comes from the window system, as when a minimized window is restored,
    // and does not raise OnShow.
    if (event->spontaneous())
        return;
    if (OnShow)
        Dispatch([this] { OnShow(this); });
}

void TForm::closeEvent(QCloseEvent *event) {
    TCloseAction action = caHide;
    // A handler that throws keeps the window open, whatever action it had chosen.
    if (OnClose && !Dispatch([&] { OnClose(this, action); }))
        action = caNone;
    if (action == caNone) {
        event->ignore();
        return;
    }
    event->accept();
    if (Application && Application->MainForm() == this)
        QCoreApplication::quit();
}

void TForm::hideEvent(QHideEvent *event) {
    // Shown again, the window comes back where it was.
    FBounds = frameGeometry();
    QMainWindow::hideEvent(event);
}

void TForm::moveEvent(QMoveEvent *event) {
    QMainWindow::moveEvent(event);
    TrackFrame();
}

void TForm::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    TrackFrame();
}

#include "TDialog.h"

#include "Dialogs.h"
#include "Exception.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

TDialog::TDialog(QWidget *parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Modal for the whole program it would block the tray icon's window too:
    // a box opened from the tray could then never be asked for again.
    setWindowModality(Qt::WindowModal);
}

int TDialog::ShowModal() {
    if (isVisible())
        throw Exception(
            QCoreApplication::translate("TDialog", "Cannot make a visible window modal"));
    if (!FPlaced) {
        const QWidget *active = QApplication::activeWindow();
        const QWidget *near = active ? active : DialogOwner();
        FCentreOn = (near ? near->screen() : QGuiApplication::primaryScreen())->geometry();
        // The frame is known once the window manager has framed the box;
        // until then the owner's frame, made by the same window manager, is
        // the best guess of it.
        const QWindow *owner = DialogOwner() ? DialogOwner()->windowHandle() : nullptr;
        Centre(owner ? owner->frameMargins() : QMargins());
        FCentring = true;
        FPlaced = true;
    }
    const int result = ExecOwned(*this);
    FCentring = false;
    return result;
}

// The first position centres the outer frame: half of the screen's size
// less the window's outer size, never less than 0.
void TDialog::Centre(const QMargins &frame) {
    FCentredWith = frame;
    const int outerWidth = width() + frame.left() + frame.right();
    const int outerHeight = height() + frame.top() + frame.bottom();
    move(FCentreOn.left() + qMax(0, (FCentreOn.width() - outerWidth) / 2),
         FCentreOn.top() + qMax(0, (FCentreOn.height() - outerHeight) / 2));
}

void TDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (QWindow *window = windowHandle())
        window->installEventFilter(this);
}

// Some window managers offer to minimise or maximise any dialog (openbox
// does, and minimises the window it belongs to with it): a modal box out of
// sight would leave that window taking no input, so it comes back as it was.
void TDialog::changeEvent(QEvent *event) {
    QDialog::changeEvent(event);
    constexpr Qt::WindowStates odd =
        Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    if (event->type() != QEvent::WindowStateChange || !isVisible() || !(windowState() & odd))
        return;
    QMetaObject::invokeMethod(
        this,
        [this, odd] {
            if (!isVisible() || !(windowState() & odd))
                return;
            setWindowState(windowState() & ~odd);
            raise();
            activateWindow();
        },
        Qt::QueuedConnection);
}

// Once framed, a box being centred for the first time is centred again if
// its frame turned out other than guessed.
bool TDialog::eventFilter(QObject *watched, QEvent *event) {
    if (FCentring && watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        const QMargins frame = windowHandle()->frameMargins();
        if (!frame.isNull() || FCentredWith.isNull()) {
            FCentring = false;
            if (frame != FCentredWith)
                Centre(frame);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

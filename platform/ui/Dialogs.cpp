/*
 * Turns message box requests into modal boxes and hands the focus back to the window behind them.
 * ShowErrorDialog fills in a request for ShowMessageBox, which gives it to the hook if one is set,
 * or else builds a TMessageBox and runs it through ExecOwned. The hook is the only state kept
 * here.
 */
#include "Dialogs.h"

#include "TApplication.h"
#include "TForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>

namespace {
// A message box that may be centred on its screen: Qt puts a box over the
// window it belongs to when it shows it, so it is moved once it has its
// size, before it is on the screen.
class TMessageBox : public QMessageBox {
public:
    TMessageBox(const TMessageBoxRequest &request, QWidget *owner)
        : QMessageBox(request.Icon, request.Caption, request.Text, request.Buttons, owner),
          FScreenCentred(request.ScreenCentred) {}

protected:
    void showEvent(QShowEvent *event) override {
        QMessageBox::showEvent(event);
        // A spontaneous show comes from the window system, as after a restore; the box then stays
        // where the user left it.
        if (!FScreenCentred || event->spontaneous())
            return;
        QRect outer = frameGeometry();
        outer.moveCenter(screen()->availableGeometry().center());
        move(outer.topLeft());
    }

private:
    bool FScreenCentred;
};

TMessageBoxHook &Hook() {
    static TMessageBoxHook hook;
    return hook;
}
} // namespace

QWidget *DialogOwner() {
    return Application ? Application->MainForm() : nullptr;
}

int ExecOwned(QDialog &dialog) {
    // The dialog runs its own event loop, in which the owner may be deleted; the QPointer then
    // turns null. window() is taken because a parent may be a child widget, and only a top-level
    // window can be raised.
    QPointer<QWidget> owner = dialog.parentWidget() ? dialog.parentWidget()->window() : DialogOwner();
    const int result = dialog.exec();
    if (owner && owner->isVisible()) {
        owner->raise();
        owner->activateWindow();
    }
    return result;
}

bool BringOpenDialogForward() {
    QWidget *open = QApplication::activeModalWidget();
    if (!open)
        return false;
    open->setWindowState(open->windowState() & ~Qt::WindowMinimized);
    open->raise();
    open->activateWindow();
    return true;
}

void SetMessageBoxHook(TMessageBoxHook hook) {
    Hook() = std::move(hook);
}

QMessageBox::StandardButton ShowMessageBox(const TMessageBoxRequest &request) {
    // The hook sees the request as given, so Owner may still be null here.
    if (Hook())
        return Hook()(request);
    TMessageBox box(request, request.Owner ? request.Owner : DialogOwner());
    box.setDefaultButton(request.DefaultButton);
    box.setEscapeButton(request.EscapeButton);
    return static_cast<QMessageBox::StandardButton>(ExecOwned(box));
}

void ShowErrorDialog(const QString &text) {
    TMessageBoxRequest request{QCoreApplication::translate("Dialogs", "Error"), text,
                               QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok,
                               QMessageBox::Ok};
    request.ScreenCentred = true;
    ShowMessageBox(request);
}

#include "Dialogs.h"

#include "TApplication.h"
#include "TForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QPointer>

namespace {
TMessageBoxHook &Hook() {
    static TMessageBoxHook hook;
    return hook;
}
} // namespace

QWidget *DialogOwner() {
    return Application ? Application->MainForm() : nullptr;
}

int ExecOwned(QDialog &dialog) {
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
    if (Hook())
        return Hook()(request);
    QMessageBox box(request.Icon, request.Caption, request.Text, request.Buttons,
                    request.Owner ? request.Owner : DialogOwner());
    box.setDefaultButton(request.DefaultButton);
    box.setEscapeButton(request.EscapeButton);
    return static_cast<QMessageBox::StandardButton>(ExecOwned(box));
}

void ShowErrorDialog(const QString &text) {
    ShowMessageBox({QCoreApplication::translate("Dialogs", "Error"), text, QMessageBox::Critical,
                    QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
}

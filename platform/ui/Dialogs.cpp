#include "Dialogs.h"

namespace {
TMessageBoxHook &Hook() {
    static TMessageBoxHook hook;
    return hook;
}
} // namespace

void SetMessageBoxHook(TMessageBoxHook hook) {
    Hook() = std::move(hook);
}

QMessageBox::StandardButton ShowMessageBox(const TMessageBoxRequest &request) {
    if (Hook())
        return Hook()(request);
    QMessageBox box(request.Icon, request.Caption, request.Text, request.Buttons);
    box.setDefaultButton(request.DefaultButton);
    box.setEscapeButton(request.EscapeButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void ShowErrorDialog(const QString &text) {
    ShowMessageBox({QStringLiteral("Error"), text, QMessageBox::Critical, QMessageBox::Ok,
                    QMessageBox::Ok, QMessageBox::Ok});
}

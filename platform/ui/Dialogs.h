#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

// A modal message box: caption, text, icon and buttons.
struct TMessageBoxRequest {
    QString Caption;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::Critical;
    QMessageBox::StandardButtons Buttons = QMessageBox::Ok;
    QMessageBox::StandardButton DefaultButton = QMessageBox::Ok;
    QMessageBox::StandardButton EscapeButton = QMessageBox::Ok;
};

// Shows the box modally and returns the button that closed it.
QMessageBox::StandardButton ShowMessageBox(const TMessageBoxRequest &request);

// The message dialog with the caption "Error", the error icon and one OK
// button that Enter and Esc both press.
void ShowErrorDialog(const QString &text);

// Test seam: while a hook is set, every box goes to it instead of the screen
// and the hook's answer is returned as the pressed button.
using TMessageBoxHook = std::function<QMessageBox::StandardButton(const TMessageBoxRequest &)>;
void SetMessageBoxHook(TMessageBoxHook hook);

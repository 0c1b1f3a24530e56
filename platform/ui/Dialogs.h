#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// The window that every dialog of the program belongs to: the main window.
// Owned, a dialog stays above it (also while it stays on top), opens on its
// screen, and gives it the focus back when it closes.
QWidget *DialogOwner();

// Runs an owned dialog modally and returns its result; once it has closed,
// the window it belongs to (the main window unless it has a parent), when on
// screen, is active again with the focus where it was, so that keys reach it
// without a click.
int ExecOwned(QDialog &dialog);

// When the main window comes back, a dialog still open for it comes back in
// front of it with the focus, or the window would take no input with nothing
// in sight to say why. Returns false when no dialog is open.
bool BringOpenDialogForward();

// A modal message box: caption, text, icon and buttons.
struct TMessageBoxRequest {
    QString Caption;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::Critical;
    QMessageBox::StandardButtons Buttons = QMessageBox::Ok;
    QMessageBox::StandardButton DefaultButton = QMessageBox::Ok;
    QMessageBox::StandardButton EscapeButton = QMessageBox::Ok;
    // The window the box belongs to: the main window when none is given.
    QWidget *Owner = nullptr;
    // Centred on the owner's screen instead of over the owner.
    bool ScreenCentred = false;
};

// Shows the box modally and returns the button that closed it.
QMessageBox::StandardButton ShowMessageBox(const TMessageBoxRequest &request);

// The message dialog with the caption "Error", the error icon and one OK
// button that Enter and Esc both press, centred on the screen.
void ShowErrorDialog(const QString &text);

// Test seam: while a hook is set, every box goes to it instead of the screen
// and the hook's answer is returned as the pressed button.
using TMessageBoxHook = std::function<QMessageBox::StandardButton(const TMessageBoxRequest &)>;
void SetMessageBoxHook(TMessageBoxHook hook);

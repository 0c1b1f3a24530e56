/*
 * Holds the program-wide state: title, icon, main form, and the flags for minimised and for a
 * visible application window. Minimize, Restore and HideWindow only change the flags and let
 * PresentMainForm bring the form in line. SetMainForm has to come before Run, which otherwise
 * returns at once without an event loop.
 */
#include "TApplication.h"

#include "Dialogs.h"
#include "Dispatch.h"
#include "Exception.h"
#include "Graphics.h"

#include <QApplication>
#include <QDebug>

TApplication *Application = nullptr;

TApplication::TApplication()
    : FIcon(std::make_unique<TIcon>(QIcon(QStringLiteral(":/plenwick/plenwick-16.png")))) {
    Application = this;
    // The program's icon is every window's unless a window has its own.
    QApplication::setWindowIcon(FIcon->Picture());
    // Only the main form's close ends the program: hiding it to the tray or
    // closing the About box must not.
    QApplication::setQuitOnLastWindowClosed(false);
    SetExceptionHandler([this](const std::exception &e) { ShowException(e); });
}

TApplication::~TApplication() {
    if (FMainForm)
        FMainForm->SetMainFormOwner(nullptr);
    // The handler captures this, so it must go too. If a later TApplication has taken over the
    // global pointer, the handler is that one's and stays.
    if (Application == this) {
        Application = nullptr;
        SetExceptionHandler(nullptr);
    }
}

void TApplication::SetTitle(const QString &title) {
    FTitle = title;
}

void TApplication::SetMainForm(TForm *form) {
    // The first form set stays the main form; later calls are ignored.
    if (FMainForm || !form)
        return;
    FMainForm = form;
    form->SetMainFormOwner(this);
}

int TApplication::Run() {
    if (!FMainForm)
        return 0;
    // Showing the main form shows the application window too, unless the
    // program has hidden it.
    FWindowVisible = true;
    FMainForm->SetSkipTaskbar(false);
    FMainForm->Show();
    return QApplication::exec();
}

void TApplication::Minimize() {
    if (FMinimized)
        return;
    FMinimized = true;
    FWindowVisible = true;
    PresentMainForm();
}

void TApplication::Restore() {
    if (!FMinimized)
        return;
    FMinimized = false;
    FWindowVisible = true;
    PresentMainForm();
    // Runs after the form has been presented, and only when there was a minimised state to leave.
    if (OnRestore)
        OnRestore(nullptr);
}

void TApplication::HideWindow() {
    FWindowVisible = false;
    PresentMainForm();
}

void TApplication::PresentMainForm() {
    if (!FMainForm)
        return;
    // The visible flag alone governs the taskbar entry. It hides the form only together with
    // FMinimized: HideWindow on a form that is not minimised leaves it on screen without an entry.
    FMainForm->SetSkipTaskbar(!FWindowVisible);
    if (FMinimized) {
        if (!FWindowVisible)
            FMainForm->hide();
        else if (!FMainForm->isMinimized())
            FMainForm->showMinimized();
    } else if (!FMainForm->isVisible()) {
        FMainForm->Show();
    } else if (FMainForm->isMinimized()) {
        FMainForm->setWindowState(FMainForm->windowState() & ~Qt::WindowMinimized);
    }
}

QString TApplication::MessageWithStop(const QString &message) {
    // Compares character codes: "Disk full" ends in a letter, which lies above the full stop, and
    // gains one; a text ending in "." or "!" stays as it is.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void TApplication::ShowException(const std::exception &e) {
    // The program's own exceptions carry their text as a QString; what() of others is read in the
    // local 8-bit encoding.
    const auto *own = dynamic_cast<const Exception *>(&e);
    const QString message = own ? own->Message() : QString::fromLocal8Bit(e.what());
    ShowMessageBox({FTitle, MessageWithStop(message), QMessageBox::Critical, QMessageBox::Ok,
                    QMessageBox::Ok, QMessageBox::Ok});
}

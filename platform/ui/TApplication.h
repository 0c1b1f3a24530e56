#pragma once

#include "Dispatch.h"
#include "TForm.h"

#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QObject;
using TNotifyEvent = std::function<void(QObject *Sender)>;

class TIcon;

// The application object: its title, its error box, and the loop that runs
// until the main form closes.
class TApplication final : public TMainFormOwner {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    const QString &Title() const { return FTitle; }
    // The program's icon, 16 by 16.
    TIcon *Icon() const { return FIcon.get(); }
    void SetTitle(const QString &title);

    // The first form handed in becomes the main form; its close ends Run().
    void SetMainForm(TForm *form);
    TForm *MainForm() const { return FMainForm; }

    // Shows the main form and runs the event loop until it closes.
    int Run();

    // The application window is what carries the program's taskbar entry.
    // Here it is no window of its own: its state decides how the main form
    // appears. Minimised and visible: the main form is minimised with a
    // taskbar entry; minimised and hidden: the main form is hidden; not
    // minimised: the main form is on screen, with a taskbar entry only
    // while the application window is visible.
    bool IsMinimized() const override { return FMinimized; }
    bool WindowVisible() const { return FWindowVisible; }
    // Nothing when already minimised; otherwise minimises the application,
    // which shows its window (a taskbar entry) and takes the main form down.
    void Minimize() override;
    // Nothing unless minimised; otherwise brings the main form back in its
    // place, active, and raises OnRestore.
    void Restore() override;
    // Hides the application window: no taskbar entry; a minimised
    // application stays minimised and its main form goes out of sight.
    void HideWindow();

    TNotifyEvent OnRestore;

    // The error box for an exception no handler caught: the title as caption,
    // the error icon, one OK button, and a full stop appended when the
    // message's last character sorts after ".".
    void ShowException(const std::exception &e);
    static QString MessageWithStop(const QString &message);

private:
    QString FTitle;
    std::unique_ptr<TIcon> FIcon;
    QPointer<TForm> FMainForm;
    bool FMinimized = false;
    bool FWindowVisible = false;

    void PresentMainForm();
};

extern TApplication *Application;

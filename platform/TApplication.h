#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <memory>

class TForm;
class TIcon;

// The application object: its title, its error box, and the loop that runs
// until the main form closes.
class TApplication {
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

    // The error box for an exception no handler caught: the title as caption,
    // the error icon, one OK button, and a full stop appended when the
    // message's last character sorts after ".".
    void ShowException(const std::exception &e);
    static QString MessageWithStop(const QString &message);

private:
    QString FTitle;
    std::unique_ptr<TIcon> FIcon;
    TForm *FMainForm = nullptr;
};

extern TApplication *Application;

// The one way from Qt's events into the program's handlers: runs the handler
// and sends anything it throws to the application's error box, so that no
// exception crosses into Qt's event loop. Returns false when it threw.
bool Dispatch(const std::function<void()> &handler);

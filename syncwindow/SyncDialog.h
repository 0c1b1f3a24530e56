#pragma once

#include "SyncEngine.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// File > "Synchronise…": the account of the CalDAV server that the lists
// are kept in step with, a test of it, the last sync's outcome, and the
// way to stop synchronising.
class TSyncDialog : public QDialog {
    Q_OBJECT
public:
    // The dialog's result when the user chose "Stop synchronising" and said yes.
    static constexpr int Stopped = 2;

    // The dialog's "Test": Sync::TestAccount, or a test's stand-in.
    // Cancel is set when the dialog goes: the test must then end soon.
    using Tester = std::function<Sync::Probe(const Sync::Account &, const std::atomic<bool> *Cancel)>;

    explicit TSyncDialog(Tester Test, QWidget *parent = nullptr);
    // Cancels a test still running: the program never waits for it.
    ~TSyncDialog() override;

    // Empty when the address may be used; otherwise what is wrong with it.
    // A password crosses a network only encrypted: https://, or http:// to
    // this machine.
    static QString AddressProblem(const QString &Address);

    void SetAccount(const Sync::Account &Account);
    Sync::Account Account() const;
    // What the dialog tells of the sync.
    struct Status {
        QDateTime LastSync;  // when the last sync that ended well ended
        QString LastError;
        QString PasswordNote; // where the password is kept, when worth a note
        // What the last sync changed, when known (a sync of this run of
        // the program); how far the running sync is, while one runs.
        std::optional<Sync::Changes> LastChanges;
        std::optional<Sync::Progress> Running;
        // "Synchronise now" may start a sync: an account is kept and no
        // sync runs.
        bool CanSyncNow = false;
    };
    void SetStatus(const Status &Status);
    // The last sync's time and error, and a note on where the password is kept.
    void SetStatus(const QDateTime &LastSync, const QString &LastError,
                   const QString &PasswordNote);

    // The texts the dialog and the tray icon's tooltip share.
    static QString ProgressText(const Sync::Progress &Progress);
    // "3 tasks from the server, 1 list sent", or "nothing changed".
    static QString ChangesText(const Sync::Changes &Changes);
    // A time of today as a time, of another day with its date.
    static QString WhenText(const QDateTime &When);

signals:
    // "Synchronise now" was pressed.
    void SyncNowRequested();

public:

    // OK: only with a usable address, a user name and a password.
    void accept() override;

protected:
    // Enter and Return press OK wherever the focus is: some desktops
    // (GNOME's and Xfce's button order) let them press the focused button,
    // and after "Test" that could be "Stop synchronising".
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RunTest();
    void RunSyncNow();
    // A button that is disabled hands the focus on to the next one ("Stop
    // synchronising" in some button orders): it waits on the dialog
    // instead, where Enter still means OK, and comes back afterwards.
    bool Disable(QPushButton *Button);
    void Enable(QPushButton *Button, bool &Parked);
    void ShowTestResult(const Sync::Probe &Probe);
    void AskToStop();
    // Shows a line under Test; the dialog grows until all of it is seen.
    void ShowResult(const QString &Text);
    void FitText();
    // Why the account cannot be used as typed; empty when it can.
    QString AccountProblem() const;

    Tester FTest;
    std::shared_ptr<std::atomic<bool>> FCancelTest;
    QLineEdit *FServer;
    QLineEdit *FUser;
    QLineEdit *FPassword;
    QPushButton *FTestButton;
    QPushButton *FSyncNow;
    QPushButton *FOk;
    QPushButton *FStop;
    QLabel *FTestResult;
    QLabel *FStatus;
    // The kept account's server, named when asked whether to stop.
    QString FKeptServer;
    // The focus waits on the dialog while Test runs.
    bool FFocusParked = false;
    bool FSyncNowParked = false;
};

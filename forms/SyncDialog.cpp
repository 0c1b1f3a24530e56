/*
 * Asks for the server address, user name and password of a synchronisation account and can try
 * them out before they are kept. SetAccount and SetStatus fill the dialog, and Account() reads the
 * fields back. OK and the Test button share one check, AccountProblem, so neither goes ahead with
 * input that the other would refuse. A test works on copies in a pool thread and comes back to the
 * GUI thread through a queued call, which leaves the widgets to the GUI thread alone.
 */
#include "SyncDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

TSyncDialog::TSyncDialog(Tester Test, QWidget *parent)
    : QDialog(parent), FTest(std::move(Test)) {
    setObjectName(QStringLiteral("SyncDialog"));
    setWindowTitle(tr("Synchronise"));

    FServer = new QLineEdit(this);
    FServer->setObjectName(QStringLiteral("Server"));
    FServer->setPlaceholderText(QStringLiteral("https://cloud.example.org/remote.php/dav"));
    FUser = new QLineEdit(this);
    FUser->setObjectName(QStringLiteral("User"));
    FPassword = new QLineEdit(this);
    FPassword->setObjectName(QStringLiteral("Password"));
    FPassword->setEchoMode(QLineEdit::Password);

    FTestButton = new QPushButton(tr("Test"), this);
    FTestButton->setObjectName(QStringLiteral("Test"));
    // Push buttons in a dialog are auto-default and may answer the Enter key; with this off, Enter
    // typed in a field does not start a test.
    FTestButton->setAutoDefault(false);
    FTestResult = new QLabel(this);
    FTestResult->setObjectName(QStringLiteral("TestResult"));
    FTestResult->setWordWrap(true);
    FStatus = new QLabel(this);
    FStatus->setObjectName(QStringLiteral("Status"));
    FStatus->setWordWrap(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // A button with DestructiveRole emits neither accepted nor rejected, so it has its own
    // connection below. That one ends the dialog with the result Stopped and skips the check in
    // accept(), so it works with empty fields too.
    QPushButton *stop =
        buttons->addButton(tr("Stop synchronising"), QDialogButtonBox::DestructiveRole);
    stop->setObjectName(QStringLiteral("Stop"));
    stop->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(tr("Server address:"), FServer);
    form->addRow(tr("User name:"), FUser);
    form->addRow(tr("Password:"), FPassword);
    form->addRow(FTestButton, FTestResult);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(FStatus);
    layout->addWidget(buttons);
    setMinimumWidth(380);

    connect(FTestButton, &QPushButton::clicked, this, &TSyncDialog::RunTest);
    connect(buttons, &QDialogButtonBox::accepted, this, &TSyncDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TSyncDialog::reject);
    connect(stop, &QPushButton::clicked, this, [this] { done(Stopped); });
}

// Returns an empty string for a usable address, otherwise the message to show.
QString TSyncDialog::AddressProblem(const QString &Address) {
    const QString text = Address.trimmed();
    if (text.isEmpty())
        return tr("Give the server's address.");
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return tr("That is not a server address. Give it in full, for example "
                  "https://cloud.example.org/remote.php/dav");
    if (!url.userInfo().isEmpty())
        return tr("Give the user name and password in their own fields, not in "
                  "the address.");
    if (scheme == QLatin1String("https"))
        return {};
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") ||
        host == QLatin1String("::1"))
        return {};
    return tr("Plenwick sends your password only encrypted: the address must "
              "begin with https://. Plain http:// is accepted only for a server on "
              "this computer (localhost, 127.0.0.1, ::1).");
}

void TSyncDialog::SetAccount(const Sync::Account &Account) {
    FServer->setText(Account.Server.toString());
    FUser->setText(Account.User);
    FPassword->setText(Account.Password);
}

Sync::Account TSyncDialog::Account() const {
    // Parsed just as in AddressProblem, so an address that passed there gives the same URL here.
    // The password is not trimmed, as spaces may belong to it.
    return {QUrl(FServer->text().trimmed(), QUrl::StrictMode), FUser->text().trimmed(),
            FPassword->text()};
}

void TSyncDialog::SetStatus(const QDateTime &LastSync, const QString &LastError,
                            const QString &PasswordNote) {
    // An invalid LastSync stands for no synchronisation so far; empty notes add no line.
    QStringList lines;
    lines << (LastSync.isValid()
                  ? tr("Last synchronised: %1")
                        .arg(QLocale().toString(LastSync.toLocalTime(), QLocale::ShortFormat))
                  : tr("Not synchronised yet."));
    if (!LastError.isEmpty())
        lines << tr("Last error: %1").arg(LastError);
    if (!PasswordNote.isEmpty())
        lines << PasswordNote;
    FStatus->setText(lines.join(QLatin1Char('\n')));
}

// Reports only the first problem, in the order of the fields; empty means that all three will do.
QString TSyncDialog::AccountProblem() const {
    if (const QString problem = AddressProblem(FServer->text()); !problem.isEmpty())
        return problem;
    if (FUser->text().trimmed().isEmpty())
        return tr("Give your user name on the server.");
    if (FPassword->text().isEmpty())
        return tr("Give your password on the server.");
    return {};
}

void TSyncDialog::accept() {
    // Returning without calling the base class keeps the dialog open, with the problem shown
    // beside the Test button.
    if (const QString problem = AccountProblem(); !problem.isEmpty()) {
        FTestResult->setText(problem);
        return;
    }
    QDialog::accept();
}

// The test talks to the server off the GUI thread; its answer comes back
// here unless the dialog has closed meanwhile.
void TSyncDialog::RunTest() {
    if (const QString problem = AccountProblem(); !problem.isEmpty()) {
        FTestResult->setText(problem);
        return;
    }
    // Stays disabled until ShowTestResult, so a dialog runs one test at a time.
    FTestButton->setEnabled(false);
    FTestResult->setText(tr("Testing…"));
    QPointer<TSyncDialog> self(this);
    // The fields are read here, before the thread starts; the worker only passes self on and never
    // looks through it.
    QThreadPool::globalInstance()->start([self, test = FTest, account = Account()] {
        Sync::Probe probe;
        try {
            probe = test(account);
        } catch (const std::exception &e) {
            probe.Error = QString::fromUtf8(e.what());
        }
        // The call is addressed to qApp because the dialog may be destroyed while the test runs.
        // The lambda then runs on the GUI thread, where widgets are also deleted, so self cannot
        // vanish between the check and its use.
        QMetaObject::invokeMethod(
            qApp,
            [self, probe] {
                if (self)
                    self->ShowTestResult(probe);
            },
            Qt::QueuedConnection);
    });
}

void TSyncDialog::ShowTestResult(const Sync::Probe &Probe) {
    FTestButton->setEnabled(true);
    // An account without task lists still counts as a success and gets its own text.
    if (!Probe.Ok)
        FTestResult->setText(tr("Failed: %1").arg(Probe.Error));
    else if (Probe.TaskLists == 0)
        FTestResult->setText(tr("Connected. The account has no task lists yet: "
                                "Plenwick creates one for each of your lists."));
    else
        FTestResult->setText(
            Probe.TaskLists == 1
                ? tr("Connected. The account has 1 task list.")
                : tr("Connected. The account has %1 task lists.").arg(Probe.TaskLists));
}

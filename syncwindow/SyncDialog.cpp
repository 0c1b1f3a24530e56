/*
 * Lets a person type, test and confirm the account of a sync server, and shows how the sync
 * stands. SetAccount fills the fields and Account reads them back. RunTest and accept both pass
 * the fields through AccountProblem first, and only then does a test go to a pool thread or the
 * dialog close with OK. Sync runs are not started here: RunSyncNow emits a signal, and SetStatus
 * brings the outcome back and decides whether the button works again. Disable and Enable work as a
 * pair that parks the focus on the dialog, with one flag for each button. Widgets are touched on
 * the GUI thread only.
 */
#include "SyncDialog.h"

#include "Dialogs.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWindow>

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
    FTestButton->setAutoDefault(false);
    FTestResult = new QLabel(this);
    FTestResult->setObjectName(QStringLiteral("TestResult"));
    FTestResult->setWordWrap(true);
    // The label's accessible name is its text; a screen reader also hears
    // it as the description of Test, where the focus is after a test.
    FTestResult->setAccessibleDescription(tr("Result of the test"));
    FTestResult->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    FStatus = new QLabel(this);
    FStatus->setObjectName(QStringLiteral("Status"));
    FStatus->setWordWrap(true);
    FStatus->setAccessibleDescription(tr("State of the synchronisation"));
    FStatus->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    FSyncNow = new QPushButton(tr("Synchronise now"), this);
    FSyncNow->setObjectName(QStringLiteral("SyncNow"));
    // Stays off until a SetStatus call says CanSyncNow.
    FSyncNow->setEnabled(false);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    FOk = buttons->button(QDialogButtonBox::Ok);
    FOk->setDefault(true);
    FStop =
        buttons->addButton(tr("Stop synchronising"), QDialogButtonBox::DestructiveRole);
    FStop->setObjectName(QStringLiteral("Stop"));
    // Only a kept account can be stopped.
    FStop->setEnabled(false);
    // OK stays the default button: a button that took the focus must not
    // become it.
    for (QPushButton *button :
         {FTestButton, FSyncNow, FStop, buttons->button(QDialogButtonBox::Cancel)})
        button->setAutoDefault(false);
    // OK is filtered too, so Enter acts the same on all five buttons. The line edits need no
    // filter: QDialog itself gives their Enter to the default button.
    for (QPushButton *button :
         {FTestButton, FSyncNow, FOk, FStop, buttons->button(QDialogButtonBox::Cancel)})
        button->installEventFilter(this);

    auto *form = new QFormLayout;
    form->addRow(tr("Server address:"), FServer);
    form->addRow(tr("User name:"), FUser);
    form->addRow(tr("Password:"), FPassword);
    form->addRow(FTestButton, FTestResult);
    form->addRow(FSyncNow, FStatus);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(380);

    connect(FTestButton, &QPushButton::clicked, this, &TSyncDialog::RunTest);
    connect(FSyncNow, &QPushButton::clicked, this, &TSyncDialog::RunSyncNow);
    connect(buttons, &QDialogButtonBox::accepted, this, &TSyncDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TSyncDialog::reject);
    // A button with DestructiveRole makes the button box emit neither accepted nor rejected, so it
    // needs its own connection.
    connect(FStop, &QPushButton::clicked, this, &TSyncDialog::AskToStop);
}

bool TSyncDialog::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress && qobject_cast<QPushButton *>(watched)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The Enter of the numeric keypad carries KeypadModifier, which is masked out here. With
        // Ctrl, Alt or Shift held the key goes on to the normal handling.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (FOk->isEnabled())
                FOk->click();
            // Swallowed even while OK is disabled, or the focused button could still be pressed by
            // it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Forgetting the account removes its state and its password: asked first,
// with "No" as the answer that Enter and Escape give.
void TSyncDialog::AskToStop() {
    TMessageBoxRequest question{
        windowTitle(),
        tr("Stop synchronising with %1? Your lists stay here and on the server.").arg(FKeptServer),
        QMessageBox::Question,
        QMessageBox::Yes | QMessageBox::No,
        QMessageBox::No,
        QMessageBox::No};
    question.Owner = this;
    // done() closes the dialog without going through accept(), so fields left half edited cannot
    // block stopping. Nothing is removed here: the result code alone tells the caller.
    if (ShowMessageBox(question) == QMessageBox::Yes)
        done(Stopped);
}

QString TSyncDialog::AddressProblem(const QString &Address) {
    const QString text = Address.trimmed();
    if (text.isEmpty())
        return tr("Give the server's address.");
    // StrictMode reports a malformed address instead of repairing it. Text without a scheme, such
    // as cloud.example.org, parses as a mere path, so its host is empty and it is refused below.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return tr("That is not a server address. Give it in full, for example "
                  "https://cloud.example.org/remote.php/dav");
    // The address is shown in plain sight, while the password field hides what is typed.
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
    const QUrl &server = Account.Server;
    FKeptServer = server.port() > 0 ? QStringLiteral("%1:%2").arg(server.host()).arg(server.port())
                                    : server.host();
    // An account without a server leaves the name empty, and there is then nothing to stop.
    FStop->setEnabled(!FKeptServer.isEmpty());
    FServer->setText(Account.Server.toString());
    FUser->setText(Account.User);
    FPassword->setText(Account.Password);
}

// Checks nothing itself; callers that need a usable account ask AccountProblem first. Address and
// user name are trimmed as they are there, but spaces in a password may belong to it and stay.
Sync::Account TSyncDialog::Account() const {
    return {QUrl(FServer->text().trimmed(), QUrl::StrictMode), FUser->text().trimmed(),
            FPassword->text()};
}

void TSyncDialog::SetStatus(const QDateTime &LastSync, const QString &LastError,
                            const QString &PasswordNote) {
    // CanSyncNow is false here, so this overload also switches "Synchronise now" off.
    SetStatus(Status{LastSync, LastError, PasswordNote, {}, {}, false});
}

void TSyncDialog::SetStatus(const Status &Status) {
    QStringList lines;
    if (Status.Running)
        lines << ProgressText(*Status.Running);
    else if (Status.LastSync.isValid() && Status.LastChanges)
        lines << tr("Last synchronised at %1: %2.")
                     .arg(WhenText(Status.LastSync), ChangesText(*Status.LastChanges));
    else if (Status.LastSync.isValid())
        lines << tr("Last synchronised: %1")
                     .arg(QLocale().toString(Status.LastSync.toLocalTime(), QLocale::ShortFormat));
    else
        lines << tr("Not synchronised yet.");
    // While a sync runs, the error of an earlier one is left out.
    if (!Status.LastError.isEmpty() && !Status.Running)
        lines << tr("Last error: %1").arg(Status.LastError);
    if (!Status.PasswordNote.isEmpty())
        lines << Status.PasswordNote;
    const QString text = lines.join(QLatin1Char('\n'));
    // Progress may arrive often; the same text again leaves the label, the description and the
    // window's size alone.
    if (text != FStatus->text()) {
        FStatus->setText(text);
        // Read out with "Synchronise now", as a test's result is with Test.
        FSyncNow->setAccessibleDescription(text);
        FitText();
    }
    // Disable stands first so that it is carried out even when the flag is already set; the other
    // way round, || would skip it. A button that RunSyncNow has switched off does not come here,
    // and its parked focus stays noted.
    if (!Status.CanSyncNow && FSyncNow->isEnabled())
        FSyncNowParked = Disable(FSyncNow) || FSyncNowParked;
    else if (Status.CanSyncNow && !FSyncNow->isEnabled())
        Enable(FSyncNow, FSyncNowParked);
}

// tr() fills %Ln with the total and picks the plural form by it, then arg() fills %L1: Done 3 and
// Total 12 read "Reading 3 of 12" lists.
QString TSyncDialog::ProgressText(const Sync::Progress &Progress) {
    switch (Progress.What) {
    case Sync::Progress::Reading:
        return tr("Reading %L1 of %Ln list(s)…", nullptr, Progress.Total).arg(Progress.Done);
    case Sync::Progress::Sending:
        return tr("Sending %L1 of %Ln task(s)…", nullptr, Progress.Total).arg(Progress.Done);
    case Sync::Progress::Looking:
        break;
    }
    return tr("Looking for your lists on the server…");
}

// What went away from the window first: the person looks for it.
QString TSyncDialog::ChangesText(const Sync::Changes &Changes) {
    QStringList parts;
    const Sync::Changes &c = Changes;
    // Counts of zero are left out: with CompletedElsewhere 2, TasksOut 1 and the rest 0, two parts
    // are joined.
    if (c.CompletedElsewhere > 0)
        parts << tr("%Ln task(s) completed elsewhere", nullptr, c.CompletedElsewhere);
    if (c.DeletedElsewhere > 0)
        parts << tr("%Ln task(s) deleted elsewhere", nullptr, c.DeletedElsewhere);
    if (c.ListsDeletedElsewhere > 0)
        parts << tr("%Ln list(s) deleted elsewhere", nullptr, c.ListsDeletedElsewhere);
    if (c.TasksIn > 0)
        parts << tr("%Ln task(s) from the server", nullptr, c.TasksIn);
    if (c.ListsIn > 0)
        parts << tr("%Ln list(s) from the server", nullptr, c.ListsIn);
    if (c.TasksOut > 0)
        parts << tr("%Ln task(s) sent", nullptr, c.TasksOut);
    if (c.ListsOut > 0)
        parts << tr("%Ln list(s) sent", nullptr, c.ListsOut);
    return parts.isEmpty() ? tr("nothing changed") : parts.join(tr(", ", "between the parts of what a sync changed"));
}

QString TSyncDialog::WhenText(const QDateTime &When) {
    // Converted before the dates are compared: 23:30 UTC yesterday is 01:30 today at UTC+2, and so
    // is shown as a time alone.
    const QDateTime local = When.toLocalTime();
    return local.date() == QDate::currentDate()
               ? QLocale().toString(local.time(), QLocale::ShortFormat)
               : QLocale().toString(local, QLocale::ShortFormat);
}

void TSyncDialog::RunSyncNow() {
    // Before the signal, because a slot may call SetStatus at once. Disabling afterwards would
    // undo an answer that had just enabled the button again.
    FSyncNowParked = Disable(FSyncNow);
    emit SyncNowRequested();
}

bool TSyncDialog::Disable(QPushButton *Button) {
    // Read, and the focus moved, before the button goes off: Qt hands on the focus of a widget as
    // it is disabled.
    const bool parked = Button->hasFocus();
    if (parked)
        setFocus(Qt::OtherFocusReason);
    Button->setEnabled(false);
    return parked;
}

void TSyncDialog::Enable(QPushButton *Button, bool &Parked) {
    // Comes first, as a disabled widget cannot take the focus.
    Button->setEnabled(true);
    // Only when the focus still waits on the dialog. If the person has gone to a field meanwhile,
    // it stays there.
    if (Parked && focusWidget() == this)
        Button->setFocus(Qt::OtherFocusReason);
    Parked = false;
}

// A result or a problem with the account is read out with Test, which has
// the focus after a test.
void TSyncDialog::ShowResult(const QString &Text) {
    FTestResult->setText(Text);
    FTestButton->setAccessibleDescription(Text);
    FitText();
}

// A window's layout does not make the window taller for a label that wraps
// onto more lines, so a longer message would be cut off: the dialog grows
// until all of it shows, wider too where the screen is too short for it.
void TSyncDialog::FitText() {
    if (!isVisible())
        return; // the first showing sizes the dialog to its texts
    // Makes the layout take in the new text now, so that heightForWidth below does not measure the
    // old one.
    layout()->activate();
    const QRect room = screen()->availableGeometry();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const int roomHeight = room.height() - frame.top() - frame.bottom();
    const int roomWidth = room.width() - frame.left() - frame.right();
    int w = width();
    // Widens by a quarter at a time, for example 380, 475, 593, 741. qMin ends the loop at the
    // room's width even if the text never fits.
    while (heightForWidth(w) > roomHeight && w < roomWidth)
        w = qMin(roomWidth, w + w / 4);
    // The height never shrinks, so a short message after a long one does not make the window jump.
    const QSize wanted(w, qMax(height(), heightForWidth(w)));
    if (wanted == size())
        return;
    resize(wanted);
    // Grown past the screen's edge, it moves back onto the screen.
    QRect outer = frameGeometry();
    if (outer.bottom() > room.bottom())
        outer.moveBottom(room.bottom());
    if (outer.right() > room.right())
        outer.moveRight(room.right());
    // Applied last, so that for a window larger than the room the top left corner wins and the
    // title bar stays within reach.
    outer.moveTopLeft(QPoint(qMax(outer.left(), room.left()), qMax(outer.top(), room.top())));
    move(outer.topLeft());
}

// Names the first problem only, in the order of the fields.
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
    if (const QString problem = AccountProblem(); !problem.isEmpty()) {
        // The dialog stays open, with the reason under Test.
        ShowResult(problem);
        return;
    }
    QDialog::accept();
}

// The test talks to the server off the GUI thread; its answer comes back
// here unless the dialog has closed meanwhile.
void TSyncDialog::RunTest() {
    if (const QString problem = AccountProblem(); !problem.isEmpty()) {
        ShowResult(problem);
        return;
    }
    // Test stays off until ShowTestResult, so one dialog has one test under way at a time.
    FFocusParked = Disable(FTestButton);
    ShowResult(tr("Testing…"));
    QPointer<TSyncDialog> self(this);
    // One flag per test, so that a test the dialog no longer waits for
    // ends soon even when another has started since.
    if (FCancelTest)
        FCancelTest->store(true);
    FCancelTest = std::make_shared<std::atomic<bool>>(false);
    // The thread gets copies, and the fields are read here, before it starts. Its share of the
    // flag keeps the pointer given to the test valid after the dialog has gone.
    QThreadPool::globalInstance()->start([self, test = FTest, account = Account(), cancel = FCancelTest] {
        Sync::Probe probe;
        try {
            probe = test(account, cancel.get());
        } catch (const std::exception &e) {
            // An exception must not leave a pool thread; its text is shown as the test's error
            // instead.
            probe.Error = QString::fromUtf8(e.what());
        }
        // Posted to qApp, which outlives the dialog, and not to the dialog, which may be destroyed
        // at any moment as seen from this thread.
        QMetaObject::invokeMethod(
            qApp,
            [self, probe] {
                // Checked on the thread that also destroys the dialog, so it cannot vanish between
                // the check and the call.
                if (self)
                    self->ShowTestResult(probe);
            },
            Qt::QueuedConnection);
    });
}

TSyncDialog::~TSyncDialog() {
    // The application waits for the threads of the global pool as it ends.
    if (FCancelTest)
        FCancelTest->store(true);
}

void TSyncDialog::ShowTestResult(const Sync::Probe &Probe) {
    // Before the outcome is looked at, so that a failed test can be repeated as well.
    Enable(FTestButton, FFocusParked);
    if (!Probe.Ok)
        ShowResult(tr("Failed: %1").arg(Probe.Error));
    else if (Probe.TaskLists == 0)
        ShowResult(tr("Connected. The account has no task lists yet: "
                      "Plenwick creates one for each of your lists."));
    else
        ShowResult(tr("Connected. The account has %n task list(s).", nullptr, Probe.TaskLists));
}

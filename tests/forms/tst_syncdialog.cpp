#include "Dialogs.h"
#include "SyncDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QSemaphore>
#include <QStyleFactory>
#include <QTest>
#include <QScreen>
#include <QThreadPool>

Q_DECLARE_METATYPE(Sync::Changes)

// File > "Synchronise…": which addresses it takes, and what "Test" says.
class TestSyncDialog : public QObject {
    Q_OBJECT
private slots:
    void addresses_data();
    void addresses();
    void okKeepsTheDialogOpenUntilTheAccountIsUsable();
    void testSaysWhatItFound_data();
    void testSaysWhatItFound();
    void stopAsksFirst_data();
    void stopAsksFirst();
    void enterMeansOk_data();
    void enterMeansOk();
    void messagesShowWhole_data();
    void messagesShowWhole();
    void progressTexts_data();
    void progressTexts();
    void changesTexts_data();
    void changesTexts();
    void syncNowFollowsTheSync();
};

namespace {
QString Text(const TSyncDialog &dialog, const char *name) {
    if (auto *label = dialog.findChild<QLabel *>(QLatin1String(name)))
        return label->text();
    return dialog.findChild<QLineEdit *>(QLatin1String(name))->text();
}
void Fill(TSyncDialog &dialog, const QString &server, const QString &user, const QString &pw) {
    dialog.findChild<QLineEdit *>(QStringLiteral("Server"))->setText(server);
    dialog.findChild<QLineEdit *>(QStringLiteral("User"))->setText(user);
    dialog.findChild<QLineEdit *>(QStringLiteral("Password"))->setText(pw);
}
QPushButton *Button(const TSyncDialog &dialog, QDialogButtonBox::StandardButton which) {
    return dialog.findChild<QDialogButtonBox *>()->button(which);
}
const Sync::Account Kept{QUrl(QStringLiteral("https://dav.example.org:8443/dav/")),
                         QStringLiteral("me"), QStringLiteral("pw")};

// The order of a dialog's buttons that the desktop's platform theme picks.
class ButtonOrder : public QProxyStyle {
public:
    explicit ButtonOrder(int layout)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), FLayout(layout) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *data) const override {
        if (hint == SH_DialogButtonLayout)
            return FLayout;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

private:
    int FLayout;
};

// Message boxes answered with a given button and recorded instead of shown.
struct Answers {
    explicit Answers(QMessageBox::StandardButton answer) {
        SetMessageBoxHook([this, answer](const TMessageBoxRequest &request) {
            asked.push_back(request);
            return answer;
        });
    }
    ~Answers() { SetMessageBoxHook({}); }
    std::vector<TMessageBoxRequest> asked;
};
} // namespace

void TestSyncDialog::addresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("says");
    QTest::newRow("https") << "https://cloud.example.org/remote.php/dav" << true << "";
    QTest::newRow("https, upper case") << "HTTPS://dav.example.org:8443/" << true << "";
    QTest::newRow("http to localhost") << "http://localhost:5232/" << true << "";
    QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:5232/user/" << true << "";
    QTest::newRow("http to ::1") << "http://[::1]:5232/" << true << "";
    QTest::newRow("surrounding spaces") << "  https://dav.example.org/  " << true << "";
    QTest::newRow("http elsewhere") << "http://example.org/dav" << false << "https://";
    QTest::newRow("http to a local network") << "http://192.168.1.5/dav" << false << "https://";
    QTest::newRow("http to a name like localhost")
        << "http://localhost.example.org/" << false << "https://";
    QTest::newRow("no scheme") << "cloud.example.org" << false << "not a server address";
    QTest::newRow("garbage") << "::not a url::" << false << "not a server address";
    QTest::newRow("another scheme") << "ftp://example.org/" << false << "not a server address";
    QTest::newRow("empty") << "" << false << "Give the server's address";
    QTest::newRow("password in an address of another scheme")
        << "ftp://me:secret@example.org/" << false << "not a server address";
    QTest::newRow("password in the address")
        << "https://me:secret@example.org/" << false << "their own fields";
}

void TestSyncDialog::addresses() {
    QFETCH(QString, address);
    QFETCH(bool, accepted);
    QFETCH(QString, says);
    const QString problem = TSyncDialog::AddressProblem(address);
    QCOMPARE(problem.isEmpty(), accepted);
    QVERIFY2(problem.contains(says), qPrintable(problem));
    // What is refused never echoes a password given in the address.
    QVERIFY(!problem.contains(QLatin1String("secret")));
}

void TestSyncDialog::okKeepsTheDialogOpenUntilTheAccountIsUsable() {
    TSyncDialog dialog({});
    dialog.show();
    Fill(dialog, QStringLiteral("http://example.org/"), QStringLiteral("me"), QStringLiteral("pw"));
    dialog.accept();
    QVERIFY(dialog.isVisible());
    QVERIFY(Text(dialog, "TestResult").contains(QLatin1String("https://")));
    Fill(dialog, QStringLiteral("https://example.org/"), QString(), QStringLiteral("pw"));
    dialog.accept();
    QVERIFY(dialog.isVisible());
    QVERIFY(Text(dialog, "TestResult").contains(QLatin1String("user name")));
    Fill(dialog, QStringLiteral("https://example.org/"), QStringLiteral("me"), QString());
    dialog.accept();
    QVERIFY(dialog.isVisible());
    Fill(dialog, QStringLiteral(" https://example.org/ "), QStringLiteral("me"),
         QStringLiteral(" pw "));
    dialog.accept();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const Sync::Account account = dialog.Account();
    QCOMPARE(account.Server, QUrl(QStringLiteral("https://example.org/")));
    QCOMPARE(account.User, QStringLiteral("me"));
    // A password is taken as typed, spaces and all.
    QCOMPARE(account.Password, QStringLiteral(" pw "));
}

void TestSyncDialog::testSaysWhatItFound_data() {
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("lists");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("says");
    QTest::newRow("three task lists") << true << 3 << "" << "3 task lists";
    QTest::newRow("one task list") << true << 1 << "" << "1 task list.";
    QTest::newRow("none yet") << true << 0 << "" << "no task lists yet";
    QTest::newRow("wrong password")
        << false << 0 << "The server refused the user name or password (401)"
        << "Failed: The server refused the user name or password (401)";
}

// The test runs off the GUI thread with the account as typed, and its
// answer is shown in the dialog.
void TestSyncDialog::testSaysWhatItFound() {
    QFETCH(bool, ok);
    QFETCH(int, lists);
    QFETCH(QString, error);
    QFETCH(QString, says);
    Sync::Account tested;
    bool offTheGuiThread = false;
    TSyncDialog dialog([&](const Sync::Account &account, const std::atomic<bool> *) {
        tested = account;
        offTheGuiThread = QThread::currentThread() != qApp->thread();
        return Sync::Probe{ok, error, lists};
    });
    dialog.show();
    Fill(dialog, QStringLiteral("https://dav.example.org/"), QStringLiteral("me"),
         QStringLiteral("pw"));
    auto *test = dialog.findChild<QPushButton *>(QStringLiteral("Test"));
    QTest::mouseClick(test, Qt::LeftButton);
    QTRY_VERIFY2(Text(dialog, "TestResult").contains(says), qPrintable(Text(dialog, "TestResult")));
    QVERIFY(test->isEnabled());
    QVERIFY(offTheGuiThread);
    QCOMPARE(tested.Server, QUrl(QStringLiteral("https://dav.example.org/")));
    QCOMPARE(tested.User, QStringLiteral("me"));
    QCOMPARE(tested.Password, QStringLiteral("pw"));
}

void TestSyncDialog::stopAsksFirst_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("stopped");
    QTest::newRow("yes: the account is forgotten") << int(QMessageBox::Yes) << true;
    QTest::newRow("no: the dialog stays open") << int(QMessageBox::No) << false;
}

// "Stop synchronising" forgets the account, so it is asked first, naming
// the server; Enter and Escape say no.
void TestSyncDialog::stopAsksFirst() {
    QFETCH(int, answer);
    QFETCH(bool, stopped);
    Answers answers{QMessageBox::StandardButton(answer)};
    TSyncDialog dialog({});
    auto *stop = dialog.findChild<QPushButton *>(QStringLiteral("Stop"));
    QVERIFY2(!stop->isEnabled(), "nothing to stop without an account");
    dialog.SetAccount(Kept);
    dialog.SetStatus(QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC),
                     QStringLiteral("Host not found"), {});
    QVERIFY(Text(dialog, "Status").contains(QLatin1String("Last error: Host not found")));
    QVERIFY(Text(dialog, "Status").contains(QLatin1String("Last synchronised")));
    dialog.show();
    // The question is about the kept account, whatever was typed since.
    Fill(dialog, QStringLiteral("https://other.example.org/"), QStringLiteral("you"), {});
    QTest::mouseClick(stop, Qt::LeftButton);
    QCOMPARE(answers.asked.size(), size_t(1));
    const TMessageBoxRequest &question = answers.asked.front();
    QCOMPARE(question.Text, QStringLiteral("Stop synchronising with dav.example.org:8443? Your "
                                           "lists stay here and on the server."));
    QCOMPARE(question.DefaultButton, QMessageBox::No);
    QCOMPARE(question.EscapeButton, QMessageBox::No);
    QCOMPARE(question.Owner, static_cast<QWidget *>(&dialog));
    QCOMPARE(dialog.isVisible(), !stopped);
    if (stopped)
        QCOMPARE(dialog.result(), TSyncDialog::Stopped);
}

void TestSyncDialog::enterMeansOk_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("focus");
    const std::pair<const char *, int> orders[] = {{"generic", QDialogButtonBox::WinLayout},
                                                   {"KDE", QDialogButtonBox::KdeLayout},
                                                   {"GNOME", QDialogButtonBox::GnomeLayout}};
    for (const auto &[name, layout] : orders)
        for (const char *focus : {"after Test", "while Test runs", "SyncNow", "while a sync runs",
                                  "Stop", "Cancel", "Password"})
            QTest::addRow("%s order, %s", name, focus) << layout << QString::fromLatin1(focus);
}

// Enter in the dialog is OK wherever the focus is, in every button order:
// the account is kept, and never stopped. After a test the focus is on
// Test again.
void TestSyncDialog::enterMeansOk() {
    QFETCH(int, layout);
    QFETCH(QString, focus);
    QApplication::setStyle(new ButtonOrder(layout));
    Answers answers(QMessageBox::Yes);
    QSemaphore testing;
    TSyncDialog dialog([&](const Sync::Account &, const std::atomic<bool> *) {
        testing.acquire();
        return Sync::Probe{true, {}, 2};
    });
    dialog.SetAccount(Kept);
    TSyncDialog::Status idle;
    idle.CanSyncNow = true;
    dialog.SetStatus(idle);
    int syncs = 0;
    connect(&dialog, &TSyncDialog::SyncNowRequested, [&] { ++syncs; });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QPushButton *ok = Button(dialog, QDialogButtonBox::Ok);
    QPushButton *cancel = Button(dialog, QDialogButtonBox::Cancel);
    // The order asked for is the one shown.
    QCOMPARE(ok->x() > cancel->x(), layout == QDialogButtonBox::GnomeLayout);
    auto *test = dialog.findChild<QPushButton *>(QStringLiteral("Test"));
    if (focus.contains(QLatin1String("Test"))) {
        QTest::mouseClick(test, Qt::LeftButton);
        QVERIFY(!test->isEnabled());
        QVERIFY(QApplication::focusWidget() != dialog.findChild<QPushButton *>(QStringLiteral("Stop")));
        if (focus == QLatin1String("after Test")) {
            testing.release();
            QTRY_VERIFY(Text(dialog, "TestResult").contains(QLatin1String("2 task lists")));
            QCOMPARE(QApplication::focusWidget(), test);
        }
    } else if (focus == QLatin1String("while a sync runs")) {
        auto *now = dialog.findChild<QPushButton *>(QStringLiteral("SyncNow"));
        now->setFocus();
        QTest::keyClick(now, Qt::Key_Space);
        QCOMPARE(syncs, 1);
        QVERIFY(!now->isEnabled());
        QVERIFY(QApplication::focusWidget() != dialog.findChild<QPushButton *>(QStringLiteral("Stop")));
        TSyncDialog::Status running;
        running.Running = Sync::Progress{Sync::Progress::Sending, 2, 9};
        dialog.SetStatus(running);
        --syncs;
    } else {
        QWidget *target =
            focus == QLatin1String("Cancel") ? cancel : dialog.findChild<QWidget *>(focus);
        target->setFocus();
    }
    QWidget *focused = QApplication::focusWidget() ? QApplication::focusWidget() : &dialog;
    QTest::keyClick(focused, Qt::Key_Return);
    testing.release();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(answers.asked.empty());
    QCOMPARE(syncs, 0);
    QThreadPool::globalInstance()->waitForDone();
    QApplication::setStyle(QStringLiteral("Fusion"));
}

void TestSyncDialog::messagesShowWhole_data() {
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("server");
    QTest::newRow("refused address, default font") << 0 << "http://192.168.1.20:5232/";
    QTest::newRow("refused address, 16 pt") << 16 << "http://192.168.1.20:5232/";
    QTest::newRow("a long failure, 16 pt") << 16 << "https://dav.example.org/";
}

// A message under Test is seen whole: the dialog grows for it.
void TestSyncDialog::messagesShowWhole() {
    QFETCH(int, points);
    QFETCH(QString, server);
    const QString failure = QStringLiteral(
        "The secure connection to dav.example.org failed: The certificate is self-signed, and "
        "untrusted. If you run this server yourself, add its certificate to the system's "
        "trusted certificates; otherwise ask whoever runs it.");
    TSyncDialog dialog([&](const Sync::Account &, const std::atomic<bool> *) { return Sync::Probe{false, failure, 0}; });
    if (points > 0) {
        QFont font = dialog.font();
        font.setPointSize(points);
        dialog.setFont(font);
    }
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QSize before = dialog.size();
    Fill(dialog, server, QStringLiteral("me"), QStringLiteral("pw"));
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("Test")), Qt::LeftButton);
    auto *result = dialog.findChild<QLabel *>(QStringLiteral("TestResult"));
    QTRY_VERIFY(!result->text().contains(QLatin1String("Testing")));
    QVERIFY(result->text().size() > 100);
    QVERIFY(dialog.height() > before.height());
    QVERIFY2(result->height() >= result->heightForWidth(result->width()),
             qPrintable(QStringLiteral("%1 high, needs %2")
                            .arg(result->height())
                            .arg(result->heightForWidth(result->width()))));
    QVERIFY2(dialog.screen()->availableGeometry().contains(dialog.geometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(dialog.x())
                            .arg(dialog.y())
                            .arg(dialog.width())
                            .arg(dialog.height())));
}

void TestSyncDialog::progressTexts_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("stage");
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("text");
    QTest::newRow("looking") << "en_GB" << int(Sync::Progress::Looking) << 0 << 0
                             << "Looking for your lists on the server…";
    QTest::newRow("reading") << "en_GB" << int(Sync::Progress::Reading) << 3 << 12
                             << "Reading 3 of 12 lists…";
    QTest::newRow("reading the one list") << "en_GB" << int(Sync::Progress::Reading) << 1 << 1
                                          << "Reading 1 of 1 list…";
    QTest::newRow("sending thousands") << "en_GB" << int(Sync::Progress::Sending) << 340 << 10000
                                       << "Sending 340 of 10,000 tasks…";
    QTest::newRow("numbers as in Germany") << "de_DE" << int(Sync::Progress::Sending) << 2500
                                           << 10000 << "Sending 2.500 of 10.000 tasks…";
}

// Numbers in the person's locale, plural forms as English has them.
void TestSyncDialog::progressTexts() {
    QFETCH(QString, locale);
    QFETCH(int, stage);
    QFETCH(int, done);
    QFETCH(int, total);
    QFETCH(QString, text);
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    const QString shown =
        TSyncDialog::ProgressText({Sync::Progress::Stage(stage), done, total});
    QLocale::setDefault(before);
    QCOMPARE(shown, text);
}

void TestSyncDialog::changesTexts_data() {
    QTest::addColumn<Sync::Changes>("changes");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << Sync::Changes{} << "nothing changed";
    QTest::newRow("both ways") << Sync::Changes{3, 0, 0, 1, 0, 0, 0}
                               << "3 tasks from the server, 1 list sent";
    QTest::newRow("gone elsewhere, told first")
        << Sync::Changes{1, 1, 12000, 0, 2, 1, 1}
        << "2 tasks completed elsewhere, 1 task deleted elsewhere, 1 list deleted elsewhere, "
           "1 task from the server, 1 list from the server, 12,000 tasks sent";
}

void TestSyncDialog::changesTexts() {
    QFETCH(Sync::Changes, changes);
    QFETCH(QString, text);
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const QString shown = TSyncDialog::ChangesText(changes);
    QLocale::setDefault(before);
    QCOMPARE(shown, text);
}

// "Synchronise now" asks for a sync only with a kept account and none
// running; the status says how far the sync is, then what it changed, and
// a screen reader hears it with the button.
void TestSyncDialog::syncNowFollowsTheSync() {
    TSyncDialog dialog({});
    auto *now = dialog.findChild<QPushButton *>(QStringLiteral("SyncNow"));
    int asked = 0;
    connect(&dialog, &TSyncDialog::SyncNowRequested, [&] { ++asked; });
    QVERIFY2(!now->isEnabled(), "nothing to sync without an account");
    dialog.SetAccount(Kept);
    TSyncDialog::Status status;
    status.CanSyncNow = true;
    dialog.SetStatus(status);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(now, Qt::LeftButton);
    QCOMPARE(asked, 1);
    // Pressed again before the window answered: still one.
    QTest::mouseClick(now, Qt::LeftButton);
    QCOMPARE(asked, 1);
    status.CanSyncNow = false;
    status.Running = Sync::Progress{Sync::Progress::Reading, 3, 12};
    dialog.SetStatus(status);
    QVERIFY(!now->isEnabled());
    QCOMPARE(Text(dialog, "Status"), QStringLiteral("Reading 3 of 12 lists…"));
    QCOMPARE(now->accessibleDescription(), Text(dialog, "Status"));
    status.Running.reset();
    status.CanSyncNow = true;
    status.LastSync = QDateTime::currentDateTimeUtc();
    status.LastChanges = Sync::Changes{0, 0, 0, 0, 2, 0, 0};
    dialog.SetStatus(status);
    QVERIFY(now->isEnabled());
    const QString summary = QStringLiteral("Last synchronised at %1: 2 tasks completed elsewhere.")
                                .arg(TSyncDialog::WhenText(status.LastSync));
    QCOMPARE(Text(dialog, "Status"), summary);
    QCOMPARE(now->accessibleDescription(), summary);
    // An error after it is told beside it; a sync running hides it.
    status.LastError = QStringLiteral("Host not found");
    dialog.SetStatus(status);
    QCOMPARE(Text(dialog, "Status"), summary + QStringLiteral("\nLast error: Host not found"));
}

QTEST_MAIN(TestSyncDialog)
#include "tst_syncdialog.moc"

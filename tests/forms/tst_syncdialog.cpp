#include "SyncDialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// File > "Synchronise…": which addresses it takes, and what "Test" says.
class TestSyncDialog : public QObject {
    Q_OBJECT
private slots:
    void addresses_data();
    void addresses();
    void okKeepsTheDialogOpenUntilTheAccountIsUsable();
    void testSaysWhatItFound_data();
    void testSaysWhatItFound();
    void stopHasAResultOfItsOwn();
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
    TSyncDialog dialog([&](const Sync::Account &account) {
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

void TestSyncDialog::stopHasAResultOfItsOwn() {
    TSyncDialog dialog({});
    dialog.SetAccount({QUrl(QStringLiteral("https://dav.example.org/")), QStringLiteral("me"),
                       QStringLiteral("pw")});
    dialog.SetStatus(QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC),
                     QStringLiteral("Host not found"), {});
    QVERIFY(Text(dialog, "Status").contains(QLatin1String("Last error: Host not found")));
    QVERIFY(Text(dialog, "Status").contains(QLatin1String("Last synchronised")));
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("Stop")), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), TSyncDialog::Stopped);
}

QTEST_MAIN(TestSyncDialog)
#include "tst_syncdialog.moc"

// The parts of the sync that need no server: which addresses may carry a
// password, and tasks read from and written to iCalendar.

#include "CalDavClient.h"
#include "ICalTask.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThreadPool>

using namespace Sync;

class tst_SyncUnits : public QObject {
    Q_OBJECT

private slots:
    void addresses_data();
    void addresses();
    void refusedWithoutRequest();
    void failuresSayWhat_data();
    void failuresSayWhat();
    void certificateFailuresSayWhatToDo_data();
    void certificateFailuresSayWhatToDo();
    void readTask_data();
    void readTask();
    void newTaskReadsBack();
    void changeKeepsOtherProperties();
    void completeKeepsOtherProperties();
};

void tst_SyncUnits::addresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https anywhere") << "https://dav.example.org/remote.php/dav" << true;
    QTest::newRow("http to localhost") << "http://localhost:5232/" << true;
    QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:5232/" << true;
    QTest::newRow("http to ::1") << "http://[::1]:5232/" << true;
    QTest::newRow("http to another machine") << "http://dav.example.org/" << false;
    QTest::newRow("http to a local network address") << "http://192.168.1.5/" << false;
    QTest::newRow("http to a name that starts like localhost") << "http://localhost.example.org/" << false;
    QTest::newRow("another scheme") << "ftp://127.0.0.1/" << false;
    QTest::newRow("no host") << "https:///calendars" << false;
}

void tst_SyncUnits::addresses() {
    QFETCH(QString, address);
    QFETCH(bool, allowed);
    QCOMPARE(RefuseAddress(QUrl(address)).isEmpty(), allowed);
}

// A refused address never gets a request, so the password never leaves.
void tst_SyncUnits::refusedWithoutRequest() {
    const Account Plain{QUrl("http://dav.example.org/"), "user", "secret"};
    const Result Out = SyncOnce(Plain, {}, {});
    QVERIFY(!Out.Ok);
    QCOMPARE(Out.Requests, 0);
    QVERIFY(Out.Error.contains(u"https://"));
    QVERIFY(!Out.Error.contains(u"secret"));
    const Probe Found = TestAccount(Plain);
    QVERIFY(!Found.Ok);
    QCOMPARE(Found.Error, Out.Error);
}

void tst_SyncUnits::failuresSayWhat_data() {
    QTest::addColumn<QByteArray>("answer"); // empty: nothing listens
    QTest::addColumn<QString>("error");
    QTest::newRow("nothing listens") << QByteArray() << "127.0.0.1:%1 refused the connection.";
    QTest::newRow("a web server, not WebDAV")
        << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
        << "http://127.0.0.1:%1/ is not a CalDAV server: it names no calendar home.";
    QTest::newRow("redirected to another host")
        << QByteArray("HTTP/1.1 301 Moved\r\nLocation: https://elsewhere.example.org/dav/\r\nContent-Length: 0\r\n\r\n")
        << "The server sent PROPFIND / to another address (https://elsewhere.example.org/dav/); it is not followed.";
    QTest::newRow("redirected down to plain http on another port")
        << QByteArray("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/\r\nContent-Length: 0\r\n\r\n")
        << "The server sent PROPFIND / to another address (http://127.0.0.1:1/); it is not followed.";
    QTest::newRow("redirected in a circle")
        << QByteArray("HTTP/1.1 301 Moved\r\nLocation: /\r\nContent-Length: 0\r\n\r\n")
        << "Too many redirections for PROPFIND /: the server keeps sending the request on to "
           "other addresses. Check the server address: give the one your server's documentation "
           "names for CalDAV (for Nextcloud, https://…/remote.php/dav).";
    QTest::newRow("closes the connection")
        << QByteArray("close") << "The connection to 127.0.0.1:%1 was lost during PROPFIND /.";
    // Waits out the whole time limit.
    QTest::newRow("never answers")
        << QByteArray("silent") << "127.0.0.1:%1 did not answer within 30 seconds (PROPFIND /).";
}

// What failed, said exactly: a one-answer server on this machine.
void tst_SyncUnits::failuresSayWhat() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, error);
    QTcpServer Server;
    QVERIFY(Server.listen(QHostAddress::LocalHost, 0));
    const quint16 Port = Server.serverPort();
    if (answer.isEmpty())
        Server.close();
    QObject::connect(&Server, &QTcpServer::newConnection, [&] {
        QTcpSocket *Socket = Server.nextPendingConnection();
        QObject::connect(Socket, &QTcpSocket::readyRead, Socket, [Socket, answer] {
            Socket->readAll();
            if (answer == "silent")
                return;
            if (answer != "close")
                Socket->write(answer);
            Socket->disconnectFromHost();
        });
    });
    std::atomic<bool> Done = false;
    Probe Found;
    QThreadPool Pool;
    Pool.start([&] {
        Found = TestAccount(Account{QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(Port)), "user", "secret"});
        Done = true;
    });
    // The server answers on this thread while the sync waits on its own.
    QTRY_VERIFY_WITH_TIMEOUT(Done, 60000);
    QVERIFY(!Found.Ok);
    QCOMPARE(Found.Error, error.contains(u"%1") ? error.arg(Port) : error);
}

void tst_SyncUnits::certificateFailuresSayWhatToDo_data() {
    QTest::addColumn<QList<QSslError>>("errors");
    QTest::addColumn<bool>("advice");
    QTest::newRow("self-signed") << QList<QSslError>{QSslError(QSslError::SelfSignedCertificate)}
                                 << true;
    QTest::newRow("unknown authority, and expired")
        << QList<QSslError>{QSslError(QSslError::UnableToGetLocalIssuerCertificate),
                            QSslError(QSslError::CertificateExpired)}
        << true;
    QTest::newRow("expired only") << QList<QSslError>{QSslError(QSslError::CertificateExpired)}
                                  << false;
}

// A certificate that nobody vouches for gets what to do about it; every
// failure is named.
void tst_SyncUnits::certificateFailuresSayWhatToDo() {
    QFETCH(QList<QSslError>, errors);
    QFETCH(bool, advice);
    const QString said = TlsFailure(QStringLiteral("dav.example.org:8443"), errors);
    QVERIFY2(said.startsWith(QLatin1String("The secure connection to dav.example.org:8443 failed: ")),
             qPrintable(said));
    for (const QSslError &error : errors)
        QVERIFY(said.contains(error.errorString()));
    QCOMPARE(said.contains(QLatin1String("update-ca-certificates")), advice);
    QCOMPARE(said.contains(QLatin1String("whoever runs it")), advice);
}

void tst_SyncUnits::readTask_data() {
    QTest::addColumn<QByteArray>("ics");
    QTest::addColumn<bool>("isTask");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("open");
    QTest::addColumn<qint64>("sort"); // -1: none
    const QByteArray Head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n";
    const QByteArray Tail = "END:VCALENDAR\r\n";
    QTest::newRow("open with sort order")
        << Head + "BEGIN:VTODO\r\nUID:1\r\nSUMMARY:buy milk\r\nX-APPLE-SORT-ORDER:42\r\nEND:VTODO\r\n" + Tail
        << true << "buy milk" << true << qint64(42);
    QTest::newRow("escaped text, folded line")
        << Head + "BEGIN:VTODO\r\nUID:2\r\nSUMMARY:a\\, b\\; c\\\\ d\\nnext and a very long line that is fol\r\n ded\r\nEND:VTODO\r\n" + Tail
        << true << "a, b; c\\ d\nnext and a very long line that is folded" << true << qint64(-1);
    QTest::newRow("completed") << Head + "BEGIN:VTODO\r\nUID:3\r\nSUMMARY:x\r\nSTATUS:COMPLETED\r\nEND:VTODO\r\n" + Tail
                               << true << "x" << false << qint64(-1);
    QTest::newRow("cancelled") << Head + "BEGIN:VTODO\r\nUID:4\r\nSUMMARY:x\r\nSTATUS:CANCELLED\r\nEND:VTODO\r\n" + Tail
                               << true << "x" << false << qint64(-1);
    QTest::newRow("completed date only")
        << Head + "BEGIN:VTODO\r\nUID:5\r\nSUMMARY:x\r\nCOMPLETED:20260101T100000Z\r\nEND:VTODO\r\n" + Tail << true
        << "x" << false << qint64(-1);
    QTest::newRow("a repeating task's master, not its occurrence")
        << Head + "BEGIN:VTODO\r\nUID:6\r\nRECURRENCE-ID:20260102T100000Z\r\nSUMMARY:once\r\nEND:VTODO\r\n"
                  "BEGIN:VTODO\r\nUID:6\r\nSUMMARY:every day\r\nRRULE:FREQ=DAILY\r\nEND:VTODO\r\n" + Tail
        << true << "every day" << true << qint64(-1);
    QTest::newRow("an event") << Head + "BEGIN:VEVENT\r\nUID:7\r\nSUMMARY:meeting\r\nEND:VEVENT\r\n" + Tail << false
                              << "" << false << qint64(-1);
    QTest::newRow("not iCalendar") << QByteArray("<html>hello</html>") << false << "" << false << qint64(-1);
}

void tst_SyncUnits::readTask() {
    QFETCH(QByteArray, ics);
    QFETCH(bool, isTask);
    QFETCH(QString, summary);
    QFETCH(bool, open);
    QFETCH(qint64, sort);
    const std::optional<RemoteTask> Task = ReadTask(ics);
    QCOMPARE(Task.has_value(), isTask);
    if (!Task)
        return;
    QCOMPARE(Task->Summary, summary);
    QCOMPARE(Task->Open, open);
    QCOMPARE(Task->SortOrder.value_or(-1), sort);
}

void tst_SyncUnits::newTaskReadsBack() {
    const QString Text = QString::fromUtf8("Grüße, Ämter; \\ und \"mehr\"");
    const QByteArray Ics = NewTask("abc-1", Text, -7, QDateTime::currentDateTimeUtc());
    const std::optional<RemoteTask> Task = ReadTask(Ics);
    QVERIFY(Task);
    QCOMPARE(Task->Uid, QStringLiteral("abc-1"));
    QCOMPARE(Task->Summary, Text);
    QCOMPARE(Task->SortOrder, std::optional<qint64>(-7));
    QVERIFY(Task->Open);
}

const QByteArray Foreign = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VTODO\r\nUID:f-1\r\n"
                           "SUMMARY:old\r\nDUE:20270101T090000Z\r\nPRIORITY:1\r\nCATEGORIES:home\r\n"
                           "X-APPLE-SORT-ORDER:5\r\nX-OTHER-APP:keep me\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";

void tst_SyncUnits::changeKeepsOtherProperties() {
    const QByteArray Changed = ChangeTask(Foreign, "new text", 9, QDateTime::currentDateTimeUtc());
    const std::optional<RemoteTask> Task = ReadTask(Changed);
    QVERIFY(Task);
    QCOMPARE(Task->Uid, QStringLiteral("f-1"));
    QCOMPARE(Task->Summary, QStringLiteral("new text"));
    QCOMPARE(Task->SortOrder, std::optional<qint64>(9));
    QCOMPARE(Changed.count("X-APPLE-SORT-ORDER"), 1);
    for (const char *Kept : {"DUE:20270101T090000Z", "PRIORITY:1", "CATEGORIES:home", "X-OTHER-APP:keep me"})
        QVERIFY2(Changed.contains(Kept), Kept);
}

void tst_SyncUnits::completeKeepsOtherProperties() {
    const QDateTime Now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    const QByteArray Done = CompleteTask(Foreign, Now);
    const std::optional<RemoteTask> Task = ReadTask(Done);
    QVERIFY(Task);
    QVERIFY(!Task->Open);
    QCOMPARE(Task->Summary, QStringLiteral("old"));
    for (const char *Wanted : {"STATUS:COMPLETED", "COMPLETED:20260304T050607Z", "PERCENT-COMPLETE:100",
                               "DUE:20270101T090000Z", "PRIORITY:1", "X-OTHER-APP:keep me", "X-APPLE-SORT-ORDER:5"})
        QVERIFY2(Done.contains(Wanted), Wanted);
    QVERIFY_THROWS_EXCEPTION(Exception, CompleteTask("not a calendar", Now));
}

QTEST_GUILESS_MAIN(tst_SyncUnits)
#include "tst_sync_units.moc"

// The parts of the sync that need no server: which addresses may carry a
// password, one spelling per path, and tasks read from and written to
// iCalendar.

#include "CalDavClient.h"
#include "ICalTask.h"
#include "TaskText.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThreadPool>
#include <QXmlStreamReader>

#include <memory>

using namespace Sync;

// Checks the sync's parts in two ways. Table tests hand fixed input straight to a function and
// compare its result; Qt Test runs the slot ending in _data first, then its namesake once per row,
// with QFETCH taking columns by name. Socket tests run a small QTcpServer on the test's thread and
// the client on a pool thread. The client's call returns only once it has an answer, so the test
// thread has to keep its event loop turning until an atomic flag says the work is done. Results
// are compared only after that.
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
    void canonicalPaths_data();
    void canonicalPaths();
    void collectionListedTwice();
    void tokensOfAnOpenSecond_data();
    void tokensOfAnOpenSecond();
    void orderRefusedListStillMade();
    void readTask_data();
    void readTask();
    void answersWithForbiddenCharacters_data();
    void answersWithForbiddenCharacters();
    void newTaskReadsBack();
    void textsComeBackByteForByte_data();
    void textsComeBackByteForByte();
    void changesOnlyItsOwnLines_data();
    void changesOnlyItsOwnLines();
};

void tst_SyncUnits::tokensOfAnOpenSecond_data() {
    QTest::addColumn<QString>("token");
    // Seconds the window reaches back from the answer's second. With lag 1 a token one second old
    // still counts as open and one two seconds old does not; with lag 0 only the answer's second
    // and later ones do.
    QTest::addColumn<qint64>("lag");
    QTest::addColumn<bool>("open");
    // The same second as Date in the test, without its fraction. The two literals have to change
    // together, or the rows next to the limit test something else.
    const QString Now = QString::number(QDateTime::fromString(QStringLiteral("2026-12-18T08:24:06Z"), Qt::ISODate)
                                            .toSecsSinceEpoch());
    const auto Plus = [&Now](qint64 Seconds) { return QString::number(Now.toLongLong() + Seconds); };
    QTest::newRow("the answer's own second") << Now << qint64(0) << true;
    QTest::newRow("a later second") << Plus(1) << qint64(0) << true;
    QTest::newRow("the second before") << Plus(-1) << qint64(0) << false;
    QTest::newRow("the second before, which shows again") << Plus(-1) << qint64(1) << true;
    QTest::newRow("two seconds before") << Plus(-2) << qint64(1) << false;
    // A plain number like the open ones, so only its value, far before the answer's second, makes
    // it closed.
    QTest::newRow("an empty list's") << QStringLiteral("-1") << qint64(1) << false;
    // Both URL rows end in the very digits that count as open in the first row. A check that
    // looked only at a token's last digits would wrongly report them open.
    QTest::newRow("a URL") << QStringLiteral("http://radicale.org/ns/sync/%1").arg(Now) << qint64(0) << false;
    QTest::newRow("a URL ending in a counter") << QStringLiteral("data:,%1").arg(Now) << qint64(0) << false;
    QTest::newRow("none") << QString() << qint64(0) << false;
}

// A token that counts seconds, of the second the server answered in, may
// still take changes; other tokens (URLs, hashes, counters) never look so.
void tst_SyncUnits::tokensOfAnOpenSecond() {
    QFETCH(QString, token);
    QFETCH(qint64, lag);
    QFETCH(bool, open);
    // The 900 milliseconds matter: tokens hold whole seconds, so the fraction has to be dropped.
    // Rounded up, the answer's second would be one later, and the first row's token would fall
    // before it at lag 0.
    const QDateTime Date = QDateTime::fromString(QStringLiteral("2026-12-18T08:24:06.900Z"), Qt::ISODate);
    QCOMPARE(OpenSecond(token, Date, lag), open);
    QVERIFY(!OpenSecond(token, QDateTime(), lag)); // a server that gives no Date
}

void tst_SyncUnits::addresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https anywhere") << "https://dav.example.org/remote.php/dav" << true;
    QTest::newRow("http to localhost") << "http://localhost:5232/" << true;
    QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:5232/" << true;
    QTest::newRow("http to ::1") << "http://[::1]:5232/" << true;
    // Plain http is allowed only to this machine. The next two rows keep that narrow: a private
    // network address is still another machine, and a host has to be compared whole, not by how it
    // begins.
    QTest::newRow("http to another machine") << "http://dav.example.org/" << false;
    QTest::newRow("http to a local network address") << "http://192.168.1.5/" << false;
    QTest::newRow("http to a name that starts like localhost") << "http://localhost.example.org/" << false;
    // The loopback exception belongs to http alone; another scheme is refused even to 127.0.0.1.
    QTest::newRow("another scheme") << "ftp://127.0.0.1/" << false;
    // Three slashes leave the host empty, so the https scheme by itself is not enough to pass.
    QTest::newRow("no host") << "https:///calendars" << false;
}

void tst_SyncUnits::addresses() {
    QFETCH(QString, address);
    QFETCH(bool, allowed);
    // RefuseAddress returns the reason for refusing, so an empty string means the address may be
    // used.
    QCOMPARE(RefuseAddress(QUrl(address)).isEmpty(), allowed);
}

// A refused address never gets a request, so the password never leaves.
void tst_SyncUnits::refusedWithoutRequest() {
    const Account Plain{QUrl("http://dav.example.org/"), "user", "secret"};
    const Result Out = SyncOnce(Plain, {}, {});
    QVERIFY(!Out.Ok);
    // Requests is the count SyncOnce reports for itself. Checking the error alone would not show
    // that the refusal came before the first request.
    QCOMPARE(Out.Requests, 0);
    QVERIFY(Out.Error.contains(u"https://"));
    // An error text gets shown to people, so it must not carry the password from the account.
    QVERIFY(!Out.Error.contains(u"secret"));
    const Probe Found = TestAccount(Plain);
    QVERIFY(!Found.Ok);
    // Testing an account and syncing it must refuse the same address in the same words.
    QCOMPARE(Found.Error, Out.Error);
}

void tst_SyncUnits::failuresSayWhat_data() {
    QTest::addColumn<QByteArray>("answer"); // empty: nothing listens
    // A %1 in the expected text stands for the server's port, which is known only once the test
    // has started listening.
    QTest::addColumn<QString>("error");
    QTest::newRow("nothing listens") << QByteArray() << "127.0.0.1:%1 refused the connection.";
    QTest::newRow("a web server, not WebDAV")
        << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
        << "http://127.0.0.1:%1/ is not a CalDAV server: it names no calendar home.";
    QTest::newRow("redirected to another host")
        << QByteArray("HTTP/1.1 301 Moved\r\nLocation: https://elsewhere.example.org/dav/\r\nContent-Length: 0\r\n\r\n")
        << "The server sent PROPFIND / to another address (https://elsewhere.example.org/dav/); it is not followed.";
    // The host is the same here and only the port differs, which already makes it another address:
    // the redirect is reported, not followed.
    QTest::newRow("redirected down to plain http on another port")
        << QByteArray("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/\r\nContent-Length: 0\r\n\r\n")
        << "The server sent PROPFIND / to another address (http://127.0.0.1:1/); it is not followed.";
    // A Location of / stays on the same server, so this one is followed, unlike the two rows
    // before. Each new request gets the same answer until the client gives up.
    QTest::newRow("redirected in a circle")
        << QByteArray("HTTP/1.1 301 Moved\r\nLocation: /\r\nContent-Length: 0\r\n\r\n")
        << "Too many redirections for PROPFIND /: the server keeps sending the request on to "
           "other addresses. Check the server address: give the one your server's documentation "
           "names for CalDAV (for Nextcloud, https://…/remote.php/dav).";
    // The answers close and silent are orders to the test's server, not bytes it sends.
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
    // Port 0 lets the system choose a free port, so runs side by side do not collide.
    QVERIFY(Server.listen(QHostAddress::LocalHost, 0));
    // Has to be read before the server may be closed below: a QTcpServer that is not listening
    // reports port 0.
    const quint16 Port = Server.serverPort();
    if (answer.isEmpty())
        Server.close();
    // Runs for each connection, not just the first. A followed redirect comes back on a new
    // connection and meets the same answer, which is what makes the circle.
    QObject::connect(&Server, &QTcpServer::newConnection, [&] {
        QTcpSocket *Socket = Server.nextPendingConnection();
        QObject::connect(Socket, &QTcpSocket::readyRead, Socket, [Socket, answer] {
            Socket->readAll();
            if (answer == "silent")
                return;
            if (answer != "close")
                Socket->write(answer);
            // Closes only after what was written has gone out, so an answer arrives whole. For
            // close nothing was written, and the client sees the connection end without an answer.
            Socket->disconnectFromHost();
        });
    });
    // Set after Found is filled and read before Found is looked at; being atomic, it also makes
    // Found visible to this thread. The 60 seconds waited for it below must stay above the 30
    // seconds the silent row uses up.
    std::atomic<bool> Done = false;
    Probe Found;
    // Declared after Found and Done, so it is destroyed before them. Its destructor waits for the
    // running work; if a check fails and returns early, that work still writes to living
    // variables.
    QThreadPool Pool;
    Pool.start([&] {
        Found = TestAccount(Account{QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(Port)), "user", "secret"});
        Done = true;
    });
    // The server answers on this thread while the sync waits on its own.
    QTRY_VERIFY_WITH_TIMEOUT(Done, 60000);
    QVERIFY(!Found.Ok);
    // QString::arg warns when a text has no place for its argument, so errors that do not name the
    // port are compared as they are.
    QCOMPARE(Found.Error, error.contains(u"%1") ? error.arg(Port) : error);
}

void tst_SyncUnits::certificateFailuresSayWhatToDo_data() {
    QTest::addColumn<QList<QSslError>>("errors");
    QTest::addColumn<bool>("advice");
    QTest::newRow("self-signed") << QList<QSslError>{QSslError(QSslError::SelfSignedCertificate)}
                                 << true;
    // One error about the issuer among several is enough for the advice to appear.
    QTest::newRow("unknown authority, and expired")
        << QList<QSslError>{QSslError(QSslError::UnableToGetLocalIssuerCertificate),
                            QSslError(QSslError::CertificateExpired)}
        << true;
    // Trusting another authority does not make an expired certificate valid, so that advice would
    // mislead here.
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
    // Looks for each error's own text, so a message that named just the first of several would
    // fail.
    for (const QSslError &error : errors)
        QVERIFY(said.contains(error.errorString()));
    // The two pieces of advice go together: both appear or neither does.
    QCOMPARE(said.contains(QLatin1String("update-ca-certificates")), advice);
    QCOMPARE(said.contains(QLatin1String("whoever runs it")), advice);
}

void tst_SyncUnits::canonicalPaths_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("canonical");
    QTest::newRow("plain") << "/user/tasks/" << "/user/tasks/";
    // %74 is t and %31 is 1. Letters and digits never need encoding in a path, so the decoded
    // spelling is the one kept.
    QTest::newRow("encoded letters and digits") << "/user/%74asks%31/" << "/user/tasks1/";
    QTest::newRow("hex in small letters") << "/user/caf%c3%a9/" << "/user/caf%C3%A9/";
    // Characters outside ASCII become the percent codes of their UTF-8 bytes, é as %C3%A9, and a
    // space becomes %20. This meets the result of the row before, which starts from the encoded
    // spelling.
    QTest::newRow("not encoded") << QString::fromUtf8("/user/café list/") << "/user/caf%C3%A9%20list/";
    QTest::newRow("at sign either way") << "/user/a%40b.ics" << "/user/a@b.ics";
    // Decoding %2f would turn one name, a/b, into two path segments and so point somewhere else.
    // Only its hex digits are changed to capitals.
    QTest::newRow("an encoded slash stays part of the name") << "/user/a%2fb/" << "/user/a%2Fb/";
    QTest::newRow("an encoded percent stays one") << "/user/100%25/" << "/user/100%25/";
    // A % without two hex digits after it cannot be a code, so it is taken as the character itself
    // and written %25.
    QTest::newRow("a percent sign without digits") << "/user/50%/" << "/user/50%25/";
}

// Two spellings of one path give one: a collection or task the server
// spells differently from one answer to the next is the same one.
void tst_SyncUnits::canonicalPaths() {
    QFETCH(QString, path);
    QFETCH(QString, canonical);
    QCOMPARE(CanonicalPath(path), canonical);
    // A canonical path must come out unchanged, so it does no harm to pass a path through more
    // than once. Encoding the % of %25 again, to %2525, would break this.
    QCOMPARE(CanonicalPath(canonical), canonical);
}

// A server that lists one collection under several spellings of its path
// (with and without the trailing slash, encoded or not) has one list.
void tst_SyncUnits::collectionListedTwice() {
    const auto Entry = [](const char *Href) {
        return QByteArray("<d:response><d:href>") + Href +
               "</d:href><d:propstat><d:prop><d:resourcetype><d:collection/><c:calendar/></d:resourcetype>"
               "<d:displayname>Home</d:displayname></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
               "</d:response>";
    };
    // The entries stand for two lists: /home/ is the collection being asked about and is left out,
    // even though it is marked as a calendar here; /home/list, /home/list/ and /home/l%69st/ are
    // one, as %69 is i; /home/other/ is the second.
    const QByteArray Body = "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\" "
                            "xmlns:c=\"urn:ietf:params:xml:ns:caldav\">" +
                            Entry("/home/") + Entry("/home/list") + Entry("/home/list/") + Entry("/home/l%69st/") +
                            Entry("/home/other/") + "</d:multistatus>";
    const QByteArray Answer = "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nContent-Length: " +
                              QByteArray::number(Body.size()) + "\r\n\r\n" + Body;
    QTcpServer Server;
    QVERIFY(Server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&Server, &QTcpServer::newConnection, [&] {
        QTcpSocket *Socket = Server.nextPendingConnection();
        // Only data that begins with the verb is answered, so a request body arriving separately
        // does not draw a second answer. The connection stays open; Content-Length tells the
        // client where the answer ends.
        QObject::connect(Socket, &QTcpSocket::readyRead, Socket, [Socket, Answer] {
            if (Socket->readAll().startsWith("PROPFIND"))
                Socket->write(Answer);
        });
    });
    std::atomic<bool> Done = false;
    QStringList Urls;
    QThreadPool Pool;
    Pool.start([&] {
        CalDavClient Client(Account{QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(Server.serverPort())), "u", "p"},
                            nullptr);
        for (const DavCollection &Collection : Client.Collections(QStringLiteral("/home/")))
            Urls << Collection.Url;
        Done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(Done, 60000);
    // Order counts as well as content. The first entry for the list had no trailing slash, yet the
    // result carries one.
    QCOMPARE(Urls, (QStringList{"/home/list/", "/home/other/"}));
}

void tst_SyncUnits::readTask_data() {
    QTest::addColumn<QByteArray>("ics");
    QTest::addColumn<bool>("isTask");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("open");
    QTest::addColumn<qint64>("sort"); // -1: none
    QTest::addColumn<QByteArray>("text"); // the bytes for the window; empty: SUMMARY's
    const QByteArray Head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n";
    const QByteArray Tail = "END:VCALENDAR\r\n";
    // The text with two spaces at each end, in base64 as X-PLENWICK-TEXT holds it. SUMMARY cannot
    // keep those spaces, which is why the copy exists.
    const QByteArray Spaced = QByteArray("  two spaces  ").toBase64();
    QTest::newRow("open with sort order")
        << Head + "BEGIN:VTODO\r\nUID:1\r\nSUMMARY:buy milk\r\nX-APPLE-SORT-ORDER:42\r\nEND:VTODO\r\n" + Tail
        << true << "buy milk" << true << qint64(42) << QByteArray();
    QTest::newRow("escaped text, folded line")
        << Head + "BEGIN:VTODO\r\nUID:2\r\nSUMMARY:a\\, b\\; c\\\\ d\\nnext and a very long line that is fol\r\n ded\r\nEND:VTODO\r\n" + Tail
        << true << "a, b; c\\ d\nnext and a very long line that is folded" << true << qint64(-1) << QByteArray();
    QTest::newRow("completed") << Head + "BEGIN:VTODO\r\nUID:3\r\nSUMMARY:x\r\nSTATUS:COMPLETED\r\nEND:VTODO\r\n" + Tail
                               << true << "x" << false << qint64(-1) << QByteArray();
    QTest::newRow("cancelled") << Head + "BEGIN:VTODO\r\nUID:4\r\nSUMMARY:x\r\nSTATUS:CANCELLED\r\nEND:VTODO\r\n" + Tail
                               << true << "x" << false << qint64(-1) << QByteArray();
    // There is no STATUS here; a COMPLETED date by itself closes the task.
    QTest::newRow("completed date only")
        << Head + "BEGIN:VTODO\r\nUID:5\r\nSUMMARY:x\r\nCOMPLETED:20260101T100000Z\r\nEND:VTODO\r\n" + Tail << true
        << "x" << false << qint64(-1) << QByteArray();
    // The single occurrence stands first in the file, so taking the first VTODO would give once.
    // The one without RECURRENCE-ID is the task.
    QTest::newRow("a repeating task's master, not its occurrence")
        << Head + "BEGIN:VTODO\r\nUID:6\r\nRECURRENCE-ID:20260102T100000Z\r\nSUMMARY:once\r\nEND:VTODO\r\n"
                  "BEGIN:VTODO\r\nUID:6\r\nSUMMARY:every day\r\nRRULE:FREQ=DAILY\r\nEND:VTODO\r\n" + Tail
        << true << "every day" << true << qint64(-1) << QByteArray();
    // No task is returned, so the columns after isTask are only placeholders; readTask stops
    // before comparing them.
    QTest::newRow("an event") << Head + "BEGIN:VEVENT\r\nUID:7\r\nSUMMARY:meeting\r\nEND:VEVENT\r\n" + Tail << false
                              << "" << false << qint64(-1) << QByteArray();
    QTest::newRow("not iCalendar") << QByteArray("<html>hello</html>") << false << "" << false << qint64(-1) << QByteArray();
    QTest::newRow("no UID") << Head + "BEGIN:VTODO\r\nSUMMARY:x\r\nEND:VTODO\r\n" + Tail << true << "x" << true
                            << qint64(-1) << QByteArray();
    // The copy counts because its readable form, with the outer spaces trimmed, equals SUMMARY.
    // The window then gets the copy's bytes, not SUMMARY's.
    QTest::newRow("the exact copy")
        << Head + "BEGIN:VTODO\r\nUID:8\r\nSUMMARY:two spaces\r\nX-PLENWICK-TEXT:" + Spaced + "\r\nEND:VTODO\r\n" + Tail
        << true << "two spaces" << true << qint64(-1) << QByteArray("  two spaces  ");
    // The copy reads as two spaces and SUMMARY now says three. They no longer belong together, so
    // the stale copy is passed over.
    QTest::newRow("SUMMARY changed by another program: its text wins")
        << Head + "BEGIN:VTODO\r\nUID:9\r\nSUMMARY:three\r\nX-PLENWICK-TEXT:" + Spaced + "\r\nEND:VTODO\r\n" + Tail
        << true << "three" << true << qint64(-1) << QByteArray();
    // Read alone as a listing reads it: the same text either way.
    QTest::newRow("control characters written raw by another program")
        << Head + "BEGIN:VTODO\r\nUID:11\r\nSUMMARY:esc \x1b[1m\x01\r\nEND:VTODO\r\n" + Tail << true
        << QString::fromUtf8("esc \xef\xbf\xbd[1m\xef\xbf\xbd") << true << qint64(-1) << QByteArray();
    // A text holding U+FFFD (here for a NUL), whose SUMMARY the server stored
    // re-encoded as if its UTF-8 were Latin-1 (sabre/dav under PHP 8.2).
    const QByteArray Nul("nul\0in", 6);
    // Taken as Latin-1, the three UTF-8 bytes of U+FFFD become three separate characters, which
    // toUtf8 then writes as six bytes. Written, below, holds the single character that reading has
    // to get back.
    const QString Garbled = QString::fromLatin1("nul\xef\xbf\xbdin");
    const QString Written = QString::fromUtf8("nul\xef\xbf\xbdin");
    QTest::newRow("the exact copy under a SUMMARY the server re-encoded")
        << Head + "BEGIN:VTODO\r\nUID:12\r\nSUMMARY:" + Garbled.toUtf8() + "\r\nX-PLENWICK-TEXT:" + Nul.toBase64() +
               "\r\nEND:VTODO\r\n" + Tail
        << true << Written << true << qint64(-1) << Nul;
    QTest::newRow("a SUMMARY the server re-encoded, without an exact copy")
        << Head + "BEGIN:VTODO\r\nUID:13\r\nSUMMARY:" + Garbled.toUtf8() + "\r\nEND:VTODO\r\n" + Tail << true
        << Written << true << qint64(-1) << QByteArray();
    // Latin-1 letters that do not spell U+FFFD in UTF-8 are a person's text.
    for (const char *Typed : {"caf\xc3\xa9 na\xc3\xafve", "\xc3\x83\xc2\xa9t\xc3\xa9"})
        QTest::addRow("typed as it is: %s", Typed)
            << Head + "BEGIN:VTODO\r\nUID:14\r\nSUMMARY:" + QByteArray(Typed) + "\r\nEND:VTODO\r\n" + Tail << true
            << QString::fromUtf8(Typed) << true << qint64(-1) << QByteArray();
    // The # is not a base64 character. A lenient decoder would skip it and get the full text,
    // which does match SUMMARY, so the decoding has to be strict for this row to hold.
    QTest::newRow("a damaged exact copy is not taken")
        << Head + "BEGIN:VTODO\r\nUID:10\r\nSUMMARY:two spaces\r\nX-PLENWICK-TEXT:#" + Spaced + "\r\nEND:VTODO\r\n" + Tail
        << true << "two spaces" << true << qint64(-1) << QByteArray();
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
    QFETCH(QByteArray, text);
    QCOMPARE(Task->Summary, summary);
    // An empty text column means no exact copy was used: Text must then be SUMMARY's UTF-8 and
    // Exact must be false.
    QCOMPARE(Task->Text, text.isEmpty() ? summary.toUtf8() : text);
    QCOMPARE(Task->Exact, !text.isEmpty());
    QCOMPARE(Task->Open, open);
    // No order and an order of -1 look alike here, so a row must not use -1 as a real sort order.
    QCOMPARE(Task->SortOrder.value_or(-1), sort);
}

void tst_SyncUnits::answersWithForbiddenCharacters_data() {
    QTest::addColumn<QByteArray>("text"); // inside an element of the answer
    QTest::addColumn<QString>("read");
    const QString Bad = QString(QChar(QChar::ReplacementCharacter));
    QTest::newRow("raw ESC, 0x01, VT, FF") << QByteArray("a\x1b[1m\x01\x0b\x0c") << "a" + Bad + "[1m" + Bad + Bad + Bad;
    // The length 3 keeps the b after the NUL.
    QTest::newRow("raw NUL") << QByteArray("a\0b", 3) << "a" + Bad + "b";
    // References are replaced whether decimal or hex, with the hex digits in either case. &#31; is
    // the last of the control characters below the space.
    QTest::newRow("references") << QByteArray("&#1;&#x1b;&#x1B;&#0;&#31;") << Bad.repeated(5);
    // In turn: two noncharacters, a surrogate, the first number past Unicode's end, and one too
    // long for a 64-bit integer. The last must not wrap round to a number that looks allowed.
    QTest::newRow("references past the last character")
        << QByteArray("&#xFFFE;&#xFFFF;&#xD800;&#x110000;&#99999999999999999999999;") << Bad.repeated(5);
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape before it.
    QTest::newRow("raw U+FFFE and U+FFFF") << QByteArray("a\xef\xbf\xbe\xef\xbf\xbf" "b") << "a" + Bad + Bad + "b";
    // &#38;#1; decodes once, to the text &#1;, and must not be decoded again into a control
    // character; &amp;#2; is the same case. A U+FFFD the server sent itself passes through too.
    QTest::newRow("allowed ones stay") << QByteArray("\t&#9;&#10;&#13;&#x20AC;&amp;&#38;#1;&amp;#2;\xef\xbf\xbd")
                                       << QString::fromUtf8("\t\t\n\r€&&#1;&#2;\xef\xbf\xbd");
    // References mean nothing inside CDATA, so &#1; there is four ordinary characters. A raw
    // control is forbidden there as well, and after the closing ]]> references count again.
    QTest::newRow("a reference's text in CDATA stays, a raw control goes")
        << QByteArray("<![CDATA[&#1; \x01 <x>]]>&#1;") << "&#1; " + Bad + " <x>" + Bad;
    // The raw control must go even though the comment's text is dropped, because the reader would
    // stop at it with an error.
    QTest::newRow("a comment") << QByteArray("a<!-- &#1; \x02 -->b") << "ab";
}

// A server's answer that holds characters XML 1.0 forbids is read, each of
// them as U+FFFD, and every character XML allows stays as it was.
void tst_SyncUnits::answersWithForbiddenCharacters() {
    QFETCH(QByteArray, text);
    QFETCH(QString, read);
    const QByteArray Answer = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\"><D:x>" +
                              text + "</D:x></D:multistatus>";
    // The cleaning has to come before the parser: QXmlStreamReader reports an error at a forbidden
    // character and reads no further.
    QXmlStreamReader Xml(XmlReadable(Answer));
    QVERIFY(Xml.readNextStartElement());
    QVERIFY(Xml.readNextStartElement());
    const QString Text = Xml.readElementText(QXmlStreamReader::IncludeChildElements);
    // Checked before the text, so that a parse error is reported as such and not as a text that
    // came out too short.
    QVERIFY2(!Xml.hasError(), qPrintable(Xml.errorString()));
    QCOMPARE(Text, read);
}

void tst_SyncUnits::newTaskReadsBack() {
    // Comma, semicolon and backslash all have to be escaped in SUMMARY; quotes and umlauts are
    // written as they are.
    const QString Text = QString::fromUtf8("Grüße, Ämter; \\ und \"mehr\"");
    const QByteArray Ics = NewTask("abc-1", Text.toUtf8(), -7, QDateTime::currentDateTimeUtc());
    const std::optional<RemoteTask> Task = ReadTask(Ics);
    QVERIFY(Task);
    QCOMPARE(Task->Uid, QStringLiteral("abc-1"));
    QCOMPARE(Task->Summary, Text);
    QCOMPARE(Task->SortOrder, std::optional<qint64>(-7));
    QVERIFY(Task->Open);
    // SUMMARY gives this text back exactly, so no copy is added beside it.
    QVERIFY(!Ics.contains("X-PLENWICK-TEXT"));
}

// What another client reads must be iCalendar and XML: lines of at most 75
// octets, valid UTF-8, no control character but the line ends and tabs.
QString CheckCarriable(const QByteArray &Ics) {
    for (const QByteArray &Line : Ics.split('\n')) {
        // Splitting at LF leaves the CR on the line, so the limit of 75 octets becomes 76 here.
        if (Line.size() > 76)
            return QStringLiteral("a line of %1 octets").arg(Line.size());
        for (qsizetype I = 0; I < Line.size(); ++I) {
            const unsigned char C = static_cast<unsigned char>(Line[I]);
            // A CR is accepted only as the last byte of a line, where it belongs to the line end;
            // one in the middle came from the text and should have been replaced.
            if ((C < 0x20 && C != '\t' && !(C == '\r' && I == Line.size() - 1)) || C == 0x7F)
                return QStringLiteral("control character %1 in %2").arg(C).arg(QString::fromUtf8(Line));
        }
        // Bytes that are not UTF-8 turn into U+FFFD on the way and come back different. As this
        // looks at single lines, it also catches a fold that cut a character in two.
        if (QString::fromUtf8(Line).toUtf8() != Line)
            return QStringLiteral("not UTF-8: %1").arg(QString::fromUtf8(Line));
    }
    return {};
}

void tst_SyncUnits::textsComeBackByteForByte_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("shown"); // SUMMARY, what other programs show
    const QString Bad = QString(QChar(QChar::ReplacementCharacter));
    QTest::newRow("plain") << QByteArray("buy milk") << "buy milk";
    QTest::newRow("spaces at either end") << QByteArray("  padded\t ") << "padded";
    QTest::newRow("only spaces") << QByteArray("   ") << "";
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("LF") << QByteArray("a\nb") << "a\nb";
    // CR LF counts as one line end and gives one line break, not two; the next row shows that a
    // lone CR gives one as well.
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << "a\nb";
    QTest::newRow("CR inside") << QByteArray("cr\rinside") << "cr\ninside";
    QTest::newRow("NUL") << QByteArray("before\0after", 12) << "before" + Bad + "after";
    QTest::newRow("ESC, 0x01, VT, FF, DEL")
        << QByteArray("\x1b[1mx\x01\x0b\x0c\x7f") << Bad + "[1mx" + Bad + Bad + Bad + Bad;
    // 0xE9 is é in Latin-1 but not complete UTF-8. SUMMARY shows U+FFFD, and only the exact copy
    // can bring the byte back.
    QTest::newRow("not UTF-8") << QByteArray("caf\xe9") << "caf" + Bad;
    QTest::newRow("escapes of iCalendar") << QByteArray("a\\n, b; c\\") << "a\\n, b; c\\";
    // Each äöü with its space takes 7 bytes, 280 in all, so SUMMARY needs several folds among
    // two-byte letters. The 0x01 at the end forces an exact copy as well.
    QTest::newRow("long, folded between characters")
        << QString::fromUtf8("äöü ").repeated(40).toUtf8() + "\x01"
        << QString::fromUtf8("äöü ").repeated(40) + Bad;
}

// Every text the store can hold comes back as it was typed, written new or
// into another program's task, and what goes to the server is readable.
void tst_SyncUnits::textsComeBackByteForByte() {
    QFETCH(QByteArray, text);
    QFETCH(QString, shown);
    QCOMPARE(ReadableText(text), shown);
    const QDateTime Now = QDateTime::currentDateTimeUtc();
    const QByteArray Foreign = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VTODO\r\n"
                               "UID:f-1\r\nSUMMARY:old\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    // Each text is written both ways, as a new task and into one from another program that has no
    // exact copy yet.
    for (const QByteArray &Ics : {NewTask("u-1", text, 1, Now), ChangeTask(Foreign, text, 1, Now)}) {
        const QString Fault = CheckCarriable(Ics);
        QVERIFY2(Fault.isEmpty(), qPrintable(Fault));
        const std::optional<RemoteTask> Task = ReadTask(Ics);
        QVERIFY(Task);
        QCOMPARE(Task->Text, text);
        QCOMPARE(Task->Summary, shown);
        // The copy is written only when SUMMARY loses something: a\nb comes back from SUMMARY
        // alone, while a\r\nb would return without its CR and needs the copy.
        QCOMPARE(Ics.contains("X-PLENWICK-TEXT"), shown.toUtf8() != text);
    }
}

void tst_SyncUnits::changesOnlyItsOwnLines_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("changed"); // properties whose lines may differ
    // Each change renews these, whatever else it touches.
    const QStringList Stamps = {"DTSTAMP", "LAST-MODIFIED", "SEQUENCE"};
    QTest::newRow("renamed") << "rename" << Stamps + QStringList{"SUMMARY"};
    QTest::newRow("renamed to a text with a CR") << "rename with CR" << Stamps + QStringList{"SUMMARY", "X-PLENWICK-TEXT"};
    QTest::newRow("moved") << "move" << Stamps + QStringList{"X-APPLE-SORT-ORDER"};
    QTest::newRow("completed") << "complete" << Stamps + QStringList{"STATUS", "COMPLETED", "PERCENT-COMPLETE"};
}

// A task that another program wrote keeps every line but the ones a change
// is about, byte for byte and in its place: CATEGORIES stays one line, a
// folded line stays folded, parameters stay, the alarm stays the alarm's.
void tst_SyncUnits::changesOnlyItsOwnLines() {
    QFETCH(QString, change);
    QFETCH(QStringList, changed);
    // Holds what a careless rewrite would damage: a parameter on SUMMARY, a list in CATEGORIES, a
    // folded line, a colon inside a quoted parameter, and an alarm with its own DESCRIPTION.
    // LAST-MODIFIED is absent, so a change has to add it.
    const QByteArray Foreign =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VTODO\r\nUID:f-1\r\n"
        "DTSTAMP:20250101T000000Z\r\nSUMMARY;LANGUAGE=de:old\r\nDUE;VALUE=DATE:20270101\r\nPRIORITY:1\r\n"
        "CATEGORIES:garden,weekend\r\nDESCRIPTION:a long note that another program folded after seventy-f\r\n"
        " ive octets\r\nSEQUENCE:3\r\nX-APPLE-SORT-ORDER:5\r\nX-OTHER-APP;X-P=\"a:b\":keep me\r\nBEGIN:VALARM\r\n"
        "ACTION:DISPLAY\r\nDESCRIPTION:remind\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    // A fixed time, so that the stamps checked below can be written out in full.
    const QDateTime Now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    QByteArray After;
    // Each call changes one thing: a rename passes the order the task already has, 5, and a move
    // passes its present text, old.
    if (change == u"rename")
        After = ChangeTask(Foreign, "new text", 5, Now);
    else if (change == u"rename with CR")
        After = ChangeTask(Foreign, "new\rtext", 5, Now);
    else if (change == u"move")
        After = ChangeTask(Foreign, "old", 9, Now);
    else
        After = CompleteTask(Foreign, Now);

    // The lines of the properties that may change, and all others in order.
    const auto Split = [&changed](const QByteArray &Ics, QByteArrayList &Own) {
        QByteArrayList Others;
        for (const QByteArray &Line : Ics.split('\n')) {
            // The name ends at the first colon or semicolon, so SUMMARY;LANGUAGE=de:old gives
            // SUMMARY. The second half of a folded line matches no property name and lands among
            // the lines that must stay.
            const QByteArray Name = Line.left(Line.indexOf(':')).split(';').first();
            if (changed.contains(QString::fromLatin1(Name)))
                Own << Line;
            else if (!Line.isEmpty())
                Others << Line;
        }
        return Others;
    };
    QByteArrayList Before, Now2;
    // Comparing lists checks the order of the untouched lines as well as their bytes. The calls
    // also fill Now2 and Before with the lines that were free to change.
    QCOMPARE(Split(After, Now2), Split(Foreign, Before));
    // Without this, a change that returned its input untouched would pass the comparison above.
    QVERIFY2(Now2 != Before, "nothing changed");
    QVERIFY(After.contains("DTSTAMP:20260304T050607Z\r\n"));
    QVERIFY(After.contains("LAST-MODIFIED:20260304T050607Z\r\n"));
    // One more than the SEQUENCE:3 it had, not a fresh start.
    QVERIFY(After.contains("SEQUENCE:4\r\n"));
    // The old stamp must be replaced; a second line beside it would pass the contains check above.
    QCOMPARE(After.count("DTSTAMP"), 1);

    const std::optional<RemoteTask> Task = ReadTask(After);
    QVERIFY(Task);
    QCOMPARE(Task->Uid, QStringLiteral("f-1"));
    if (change == u"rename") {
        // The parameter survives although the value after it is new.
        QVERIFY(After.contains("SUMMARY;LANGUAGE=de:new text\r\n"));
        QCOMPARE(Task->Text, QByteArray("new text"));
    } else if (change == u"rename with CR") {
        QCOMPARE(Task->Text, QByteArray("new\rtext"));
    } else if (change == u"move") {
        QCOMPARE(Task->SortOrder, std::optional<qint64>(9));
    } else {
        QVERIFY(!Task->Open);
        for (const char *Wanted : {"STATUS:COMPLETED\r\n", "COMPLETED:20260304T050607Z\r\n", "PERCENT-COMPLETE:100\r\n"})
            QVERIFY2(After.contains(Wanted), Wanted);
    }
    QVERIFY_THROWS_EXCEPTION(Exception, CompleteTask("not a calendar", Now));
}

// A server that refuses calendar-order (a property it does not know, or
// keeps none it does not know): the list is made without it, and nothing
// asks for it again.
void tst_SyncUnits::orderRefusedListStillMade() {
    QTcpServer Server;
    QVERIFY(Server.listen(QHostAddress::LocalHost, 0));
    QStringList Asked; // each request's verb, "+order" when it carried one
    QObject::connect(&Server, &QTcpServer::newConnection, [&] {
        QTcpSocket *Socket = Server.nextPendingConnection();
        // One per connection, kept alive by the handler that holds it. A request may arrive in
        // several pieces, and they are collected here until it is complete.
        auto Buffer = std::make_shared<QByteArray>();
        QObject::connect(Socket, &QTcpSocket::readyRead, Socket, [Socket, Buffer, &Asked] {
            *Buffer += Socket->readAll();
            const qsizetype End = Buffer->indexOf("\r\n\r\n");
            if (End < 0)
                return;
            // Header names may come in any case, so the search runs on a lowercase copy; the verb
            // is read from the original.
            const QByteArray Head = Buffer->left(End).toLower();
            const qsizetype At = Head.indexOf("content-length:");
            const qsizetype Length = At < 0 ? 0 : Head.mid(At + 15, Head.indexOf("\r\n", At) - At - 15).trimmed().toLongLong();
            // The 4 is the blank line after the headers. With the headers ending at 200 and a body
            // of 50, the request is complete at 254 bytes.
            if (Buffer->size() < End + 4 + Length)
                return;
            const QByteArray Verb = Buffer->left(Buffer->indexOf(' '));
            // Searches the whole request, as the property is named in the body. That is why the
            // body has to be complete first.
            const bool Order = Buffer->contains("calendar-order");
            // The connection stays open, so the next request on it must start with an empty
            // buffer.
            Buffer->clear();
            Asked << QString::fromLatin1(Verb) + (Order ? QStringLiteral("+order") : QString());
            if (Verb == "MKCALENDAR" && Order) {
                Socket->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
            } else if (Verb == "MKCALENDAR") {
                Socket->write("HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n");
            } else {
                // The answer as a whole says 207, which is a success; the refusal is the 403
                // inside it, beside the property. A client that looked only at the outer status
                // would believe the order was kept.
                const QByteArray Body =
                    "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\" xmlns:a=\"http://apple.com/ns/ical/\">"
                    "<d:response><d:href>/home/l/</d:href><d:propstat><d:prop><a:calendar-order/></d:prop>"
                    "<d:status>HTTP/1.1 403 Forbidden</d:status></d:propstat></d:response></d:multistatus>";
                Socket->write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nContent-Length: " +
                              QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
            }
        });
    });
    std::atomic<bool> Done = false;
    QString First, Second;
    // Starts as true, so that if SetOrder throws, the check for false below fails instead of
    // passing by accident.
    bool Kept = true;
    QThreadPool Pool;
    Pool.start([&] {
        const Account Account{QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(Server.serverPort())), "u", "p"};
        try {
            // A reorder refused, then a new list: made without asking again.
            CalDavClient Reordering(Account, nullptr);
            // The same client makes the list afterwards, so what it learned from this refusal
            // still holds there and the order 3072 is not sent.
            Kept = Reordering.SetOrder(QStringLiteral("/home/l/"), 2048);
            First = Reordering.MakeTaskList(QStringLiteral("/home/"), QStringLiteral("L"), 3072);
            // A new list refused with its order: made again without.
            CalDavClient Making(Account, nullptr);
            // A separate client has met no refusal yet. It sends the order, gets the 403, and
            // repeats the request without it.
            Second = Making.MakeTaskList(QStringLiteral("/home/"), QStringLiteral("M"), 1024);
        } catch (const Exception &Error) {
            // An exception must not leave the pool's thread. It is logged, Done is still set, and
            // the checks below fail on the values that were never filled.
            qWarning("%s", qPrintable(Error.Message()));
        }
        Done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(Done, 60000);
    QVERIFY(!Kept);
    QVERIFY(First.startsWith(u"/home/"));
    QVERIFY(Second.startsWith(u"/home/"));
    // The full list of requests: one more attempt with the order, or any extra request in between,
    // would make it differ.
    QCOMPARE(Asked, (QStringList{"PROPPATCH+order", "MKCALENDAR", "MKCALENDAR+order", "MKCALENDAR"}));
}

// The tests need an application object for the event loop behind the sockets, but no windows. The
// include after it brings in the moc output, needed because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(tst_SyncUnits)
#include "tst_sync_units.moc"

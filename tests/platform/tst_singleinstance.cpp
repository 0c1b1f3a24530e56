/*
 * Checks the handover between a running copy and later starts, which talk through a local socket
 * by lines of text. The request format is tested first as plain encoding and decoding, then the
 * running copy's answers over a bare QLocalSocket, then whole starts from a second thread. The
 * running copy lives in the test's thread and answers while that thread's event loop turns, so the
 * tests wait with QTRY_ macros or qWait while they need an answer. The socket path is renewed for
 * each test and data row.
 */
#include "SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Lets the data tables carry a TRequest, as they store their values in QVariant.
Q_DECLARE_METATYPE(SingleInstance::TRequest)

// The running copy's side in this process, later starts in a thread of
// their own (a start waits for its answer without an event loop).
class TestSingleInstance : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;
    // Where the running copy listens and later starts connect; set by init.
    QString path;

    // A start in another thread; its result once the running copy answered.
    std::future<SingleInstance::TStart> StartElsewhere() {
        // The path is copied into the thread, so the member is not shared. The SingleInstance
        // there is destroyed when the lambda returns, so even a start that came out as First does
        // not stay running.
        return std::async(std::launch::async, [p = path] {
            SingleInstance later(p);
            later.AnswerTimeout = 20000;
            return later.Start({SingleInstance::TRequest::Show, {}});
        });
    }

    // Sends one line as another copy would and returns the connection.
    std::unique_ptr<QLocalSocket> Send(const QByteArray &line) {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(path);
        // Null tells the caller that nobody accepted the connection; the tests check for it before
        // they read.
        if (!socket->waitForConnected(5000))
            return nullptr;
        // The line end is added here, so text with a line end inside it makes two requests in one
        // go.
        socket->write(line + '\n');
        socket->flush();
        return socket;
    }

private slots:
    void init() {
        // Assigning the new folder deletes the previous one together with a socket file left in
        // it.
        folder = std::make_unique<QTemporaryDir>();
        path = folder->filePath(QStringLiteral("plenwick.socket"));
    }

    void requestsTravelAsOneLine_data() {
        QTest::addColumn<SingleInstance::TRequest>("request");
        QTest::addColumn<QByteArray>("line");
        using R = SingleInstance::TRequest;
        QTest::newRow("show") << R{R::Show, {}} << QByteArray("show");
        QTest::newRow("import") << R{R::Import, "/home/u/lists.txt"}
                                << QByteArray("import /home/u/lists.txt");
        QTest::newRow("import, spaces stay")
            << R{R::Import, "/tmp/my lists.txt"} << QByteArray("import /tmp/my lists.txt");
        // A raw line end would split this path into two requests, "import /tmp/a" and "show".
        // Written as %0A it stays one line.
        QTest::newRow("import, a line end is escaped")
            << R{R::Import, "/tmp/a\nshow"} << QByteArray("import /tmp/a%0Ashow");
        // The escape sign must be escaped itself, or a percent sign in a file name would be read
        // as the start of an escape.
        QTest::newRow("import, a percent sign is escaped")
            << R{R::Import, "/tmp/100%.txt"} << QByteArray("import /tmp/100%25.txt");
        // The letter é is the two bytes C3 A9 in UTF-8, and each of the bytes is escaped.
        QTest::newRow("import, not ASCII")
            << R{R::Import, QString::fromUtf8("/tmp/\xc3\xa9t\xc3\xa9.txt")}
            << QByteArray("import /tmp/%C3%A9t%C3%A9.txt");
    }
    void requestsTravelAsOneLine() {
        QFETCH(SingleInstance::TRequest, request);
        QFETCH(QByteArray, line);
        QCOMPARE(SingleInstance::Encode(request), line);
        const auto decoded = SingleInstance::Decode(line);
        QVERIFY(decoded);
        QCOMPARE(decoded->Kind, request.Kind);
        QCOMPARE(decoded->Path, request.Path);
    }

    void aRelativePathIsSentAbsolute() {
        const QByteArray line =
            SingleInstance::Encode({SingleInstance::TRequest::Import, "lists.txt"});
        const auto decoded = SingleInstance::Decode(line);
        QVERIFY(decoded);
        // The path is completed against the sender's current folder, as the receiving copy may
        // have been started in another one. Decode refuses relative paths, as the next table
        // shows.
        QCOMPARE(decoded->Path, QDir::current().absoluteFilePath("lists.txt"));
    }

    void linesThatAreNoRequest_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unknown word") << QByteArray("quit");
        QTest::newRow("show with more") << QByteArray("show now");
        QTest::newRow("upper case") << QByteArray("SHOW");
        QTest::newRow("import without a path") << QByteArray("import ");
        QTest::newRow("import of a relative path") << QByteArray("import lists.txt");
    }
    void linesThatAreNoRequest() {
        QFETCH(QByteArray, line);
        QVERIFY(!SingleInstance::Decode(line));
    }

    // What the running copy answers, and which hook it calls.
    void theRunningCopyAnswers_data() {
        QTest::addColumn<QByteArray>("line");
        // False leaves both OnShow and OnImport unset, which the copy has to report as an error to
        // the sender. An empty "called" means that no hook may run.
        QTest::addColumn<bool>("hooks");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("called");
        QTest::newRow("show") << QByteArray("show") << true << QByteArray("ok") << "show";
        // Encode leaves spaces as they are, but Decode accepts the escaped form as well: %20
        // reaches the hook as a space.
        QTest::newRow("import") << QByteArray("import /tmp/a%20b") << true << QByteArray("ok")
                                << "import /tmp/a b";
        QTest::newRow("show, no hook")
            << QByteArray("show") << false << QByteArray("error cannot show") << "";
        QTest::newRow("import, no hook")
            << QByteArray("import /tmp/a") << false << QByteArray("error cannot import") << "";
        QTest::newRow("unknown") << QByteArray("quit") << true
                                 << QByteArray("error unknown request") << "";
    }
    void theRunningCopyAnswers() {
        QFETCH(QByteArray, line);
        QFETCH(bool, hooks);
        QFETCH(QByteArray, answer);
        QFETCH(QString, called);
        SingleInstance running(path);
        // First means that this copy now listens at the path; Send would find nobody before that.
        QCOMPARE(running.Start({}), SingleInstance::TStart::First);
        QStringList calls;
        if (hooks) {
            running.OnShow = [&] { calls << "show"; };
            running.OnImport = [&](const QString &p) { calls << "import " + p; };
        }
        const auto socket = Send(line);
        QVERIFY(socket);
        QTRY_VERIFY(socket->canReadLine());
        QCOMPARE(socket->readLine(), answer + '\n');
        QCOMPARE(calls, called.isEmpty() ? QStringList() : QStringList{called});
    }

    void theSocketIsTheUsersAlone() {
        SingleInstance running(path);
        QCOMPARE(running.Start({}), SingleInstance::TStart::First);
        const QFileInfo socket(path);
        QVERIFY(socket.exists());
        QCOMPARE(socket.permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
    }

    void aLaterStartIsHandedOrRefused_data() {
        QTest::addColumn<bool>("hook");
        QTest::addColumn<SingleInstance::TStart>("result");
        QTest::newRow("the running copy shows its window")
            << true << SingleInstance::TStart::Handed;
        QTest::newRow("the running copy cannot") << false << SingleInstance::TStart::Refused;
    }
    void aLaterStartIsHandedOrRefused() {
        QFETCH(bool, hook);
        QFETCH(SingleInstance::TStart, result);
        SingleInstance running(path);
        QCOMPARE(running.Start({}), SingleInstance::TStart::First);
        int shown = 0;
        if (hook)
            running.OnShow = [&] { ++shown; };
        auto later = StartElsewhere();
        // Polled, since get() would block the very thread whose event loop has to answer the later
        // start, and that start would wait until its timeout.
        QTRY_VERIFY(later.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QCOMPARE(later.get(), result);
        QCOMPARE(shown, hook ? 1 : 0);
        // The running copy still answers.
        QVERIFY(QFileInfo::exists(path));
    }

    // The copy is closing: the request waits, unanswered, and is answered
    // in order if the copy stays after all.
    void heldRequestsWaitForTheRelease() {
        SingleInstance running(path);
        QCOMPARE(running.Start({}), SingleInstance::TStart::First);
        QStringList calls;
        running.OnShow = [&] { calls << "show"; };
        running.OnImport = [&](const QString &p) { calls << p; };
        running.Hold();
        // Two requests over one connection, so that the order of the answers can be checked.
        const auto socket = Send("show\nimport /tmp/x");
        QVERIFY(socket);
        // The loop turns for 300 ms, which gives a copy that ignored Hold the time to answer and
        // so fail the next checks.
        QTest::qWait(300);
        QCOMPARE(socket->bytesAvailable(), 0);
        QVERIFY(calls.isEmpty());
        running.Release();
        // Two answers of three bytes each, "ok" and a line end.
        QTRY_COMPARE(socket->bytesAvailable(), qint64(6));
        QCOMPARE(socket->readAll(), QByteArray("ok\nok\n"));
        QCOMPARE(calls, (QStringList{"show", "/tmp/x"}));
    }

    // The copy ends while holding the request: the later start runs.
    void aStartWaitingOnAClosingCopyRunsWhenItEnds() {
        auto running = std::make_unique<SingleInstance>(path);
        QCOMPARE(running->Start({}), SingleInstance::TStart::First);
        running->OnShow = [] {};
        running->Hold();
        auto later = StartElsewhere();
        QTest::qWait(300);
        // The start is still waiting: it has neither taken over nor given up while the copy holds
        // its request.
        QVERIFY(later.wait_for(std::chrono::seconds(0)) == std::future_status::timeout);
        // Destroying the copy drops the connection without an answer, which the waiting start must
        // take as an ended copy. From here on it needs nothing from this thread's event loop, so
        // get() may block.
        running.reset();
        QCOMPARE(later.get(), SingleInstance::TStart::First);
    }

    // A killed copy leaves its socket file with nobody listening.
    void aSocketLeftByAKilledCopyIsReplaced() {
        // bind creates the socket file; without a listen, and with the descriptor closed, the file
        // stays behind and connections to it are refused.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        qstrncpy(address.sun_path, native.constData(), sizeof address.sun_path);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(path));

        SingleInstance running(path);
        QCOMPARE(running.Start({}), SingleInstance::TStart::First);
        running.OnShow = [] {};
        const auto socket = Send("show");
        QVERIFY(socket);
        QTRY_VERIFY(socket->canReadLine());
        QCOMPARE(socket->readLine(), QByteArray("ok\n"));
    }

    void noFolderForTheSocketLeavesTheCopyUnguarded() {
        // The folder "missing" does not exist, so no socket can be created there. The start
        // reports this as a result of its own, with a reason, and not as First.
        SingleInstance alone(folder->filePath("missing/plenwick.socket"));
        QCOMPARE(alone.Start({}), SingleInstance::TStart::Unguarded);
        QVERIFY(!alone.ErrorString().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"

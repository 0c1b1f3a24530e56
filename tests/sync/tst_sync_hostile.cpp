// The sync against servers that misbehave on purpose (hostile.py): each bad
// answer ends in a clear error, within the sync's time and memory bounds,
// and nothing is ever sent to another server than the account's. A decoy
// server on 127.0.0.2 stands for that other server: it must never be
// reached.

#include "CalDavClient.h"
#include "PeakGrowth.h"
#include "SyncStateFile.h"
#include "Tunnel.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <sys/resource.h>

using namespace Sync;
using namespace Qt::StringLiterals;

namespace {

// One hostile.py, on a free port; only the process started here is stopped.
class Hostile {
public:
    ~Hostile() {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }
    QString Start(const QString &Host, const QStringList &Args, const QProcessEnvironment &Env = {}) {
        QProcessEnvironment All = QProcessEnvironment::systemEnvironment();
        All.insert(Env);
        FProcess.setProcessEnvironment(All);
        FProcess.start(QStringLiteral(PYTHON3_PROGRAM), QStringList{QStringLiteral(HOSTILE_SCRIPT), Host} + Args);
        if (!FProcess.waitForReadyRead(20000))
            return QStringLiteral("hostile.py did not start: ") + QString::fromUtf8(FProcess.readAllStandardError());
        FPort = FProcess.readLine().trimmed().toUShort();
        return FPort ? QString() : QStringLiteral("hostile.py gave no port");
    }
    quint16 Port() const { return FPort; }
    // Changes how it misbehaves, as its first arguments would; waits until it has.
    bool SetMode(const QString &Mode) {
        FProcess.write(Mode.toUtf8() + '\n');
        const QByteArray Done = "mode " + Mode.section(u' ', 0, 0).toUtf8() + '\n';
        QByteArray Seen;
        while (!Seen.contains(Done) && FProcess.waitForReadyRead(10000))
            Seen += FProcess.readAllStandardOutput();
        return Seen.contains(Done);
    }
    // What it wrote since it printed its port.
    QByteArray Output() { return FProcess.readAllStandardOutput(); }

private:
    QProcess FProcess;
    quint16 FPort = 0;
};

// The "PUT path" lines of a server's output.
QList<QByteArray> Puts(const QByteArray &Output) {
    QList<QByteArray> Result;
    for (const QByteArray &Line : Output.split('\n'))
        if (Line.startsWith("PUT "))
            Result << Line;
    return Result;
}

// The peak memory of this process so far.
qint64 PeakBytes() {
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return qint64(Usage.ru_maxrss) * 1024;
}

// What a run left: the result, or the test's own failure.
template <typename T, typename F>
bool RunOffThread(F Work, T &Out, int WaitMs) {
    std::atomic<bool> Done = false;
    QThreadPool Pool;
    Pool.start([&] {
        Out = Work();
        Done = true;
    });
    QElapsedTimer Clock;
    Clock.start();
    while (!Done && Clock.elapsed() < WaitMs)
        QTest::qWait(50);
    Pool.waitForDone();
    return Clock.elapsed() < WaitMs;
}

} // namespace

class tst_SyncHostile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void badAnswers_data();
    void badAnswers();
    void writesLeftAlone_data();
    void writesLeftAlone();
    void toldOnceAcrossRestarts_data();
    void toldOnceAcrossRestarts();
    void sameNameAsAnUnreadableList_data();
    void sameNameAsAnUnreadableList();
    void listingOfManyTasksPasses();
    void tunnelReachesOnlyTheAccount_data();
    void tunnelReachesOnlyTheAccount();
    void cancelledTestEndsSoon();

private:
    // Long enough for hostile.py to make its largest answers on a busy
    // machine, short enough that the trickle is cut off soon.
    static constexpr int IdleSeconds = 8;
    static constexpr int TotalSeconds = 10;
    // Far below what the faults took (gigabytes), far above what a run
    // within the bounds takes.
    static constexpr qint64 MemoryBound = qint64(1) << 30;
};

void tst_SyncHostile::initTestCase() {
    // The times shortened for the tests; the sizes are the program's.
    Limits().IdleSeconds = IdleSeconds;
    Limits().TotalSeconds = TotalSeconds;
}

void tst_SyncHostile::badAnswers_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("homeHref");
    // %1: the hostile server's port, %2: the decoy's. Empty: the sync ends well.
    QTest::addColumn<QString>("error");
    // The size bound of the largest answer the sync reads from that server:
    // the process may grow by a few times that, never more.
    QTest::addColumn<qint64>("answerBound");
    const qint64 Small = Limits().SmallAnswer;
    const qint64 Home = Limits().HomeAnswer;
    const QString Elsewhere = QStringLiteral("http://127.0.0.1:%1 named an address on another server (%2); "
                                             "Plenwick sends nothing there.");
    QTest::newRow("principal on another host")
        << QStringList{"principal", "http://{decoy}/p/"} << "/home/" << Elsewhere.arg("%1", "http://127.0.0.2:%2/p/") << Small;
    QTest::newRow("principal as a network-path reference")
        << QStringList{"principal", "//{decoy}/p/"} << "/home/" << Elsewhere.arg("%1", "http://127.0.0.2:%2/p/") << Small;
    QTest::newRow("home on another scheme")
        << QStringList{"principal", "/p/"} << "https://{self}/home/" << Elsewhere.arg("%1", "https://127.0.0.1:%1/home/") << Small;
    QTest::newRow("home on another port")
        << QStringList{"principal", "/p/"} << "http://127.0.0.1:1/home/" << Elsewhere.arg("%1", "http://127.0.0.1:1/home/") << Small;
    // Resolved against the account's address, these stay paths on it.
    QTest::newRow("principal behind a dot segment")
        << QStringList{"principal", "/.//{decoy}/p/"} << "/home/" << QString() << Home;
    QTest::newRow("home with the other host in its path")
        << QStringList{"principal", "/p/"} << "http://{self}//{decoy}/home/" << QString() << Home;
    QTest::newRow("endless answer") << QStringList{"endless"} << ""
                                    << "127.0.0.1:%1 sent more than 1 MB for PROPFIND /; Plenwick reads no more of it." << Small;
    QTest::newRow("an answer of a terabyte")
        << QStringList{"huge"} << "" << "127.0.0.1:%1 sent more than 1 MB for PROPFIND /; Plenwick reads no more of it." << Small;
    QTest::newRow("one byte a second")
        << QStringList{"trickle"} << ""
        << QStringLiteral("127.0.0.1:%1 did not finish its answer within %2 seconds (PROPFIND /).")
               .arg("%1", QString::number(TotalSeconds)) << Small;
    QTest::newRow("more task lists than synced")
        << QStringList{"calendars", "1001"} << ""
        << "http://127.0.0.1:%1 holds 1001 task lists; Plenwick synchronises at most 1000, so it "
           "synchronises none of this account." << Home;
    QTest::newRow("an endless answer as fast as the server can")
        << QStringList{"flood"} << ""
        << "127.0.0.1:%1 sent more than 1 MB for PROPFIND /; Plenwick reads no more of it." << Small;
    QTest::newRow("100,000 task lists")
        << QStringList{"calendars", "100000"} << ""
        << "127.0.0.1:%1 sent more than 16 MB for PROPFIND /home/; Plenwick reads no more of it." << Home;
}

// A first sync of an empty window, as the program runs it: off the GUI
// thread, with the password that must reach no other server.
void tst_SyncHostile::badAnswers() {
    QFETCH(QStringList, args);
    QFETCH(QString, homeHref);
    QFETCH(QString, error);
    QFETCH(qint64, answerBound);
    Hostile Decoy;
    QString Problem = Decoy.Start(QStringLiteral("127.0.0.2"), {QStringLiteral("decoy")});
    QVERIFY2(Problem.isEmpty(), qPrintable(Problem));
    QProcessEnvironment Env;
    Env.insert(QStringLiteral("DECOY_PORT"), QString::number(Decoy.Port()));
    if (!homeHref.isEmpty())
        Env.insert(QStringLiteral("HOME_HREF"), homeHref);
    Hostile Server;
    Problem = Server.Start(QStringLiteral("127.0.0.1"), args, Env);
    QVERIFY2(Problem.isEmpty(), qPrintable(Problem));

    const Account Mine{QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(Server.Port())), "user", "secret"};
    Result Out;
    const PeakGrowth Growth;
    QVERIFY2(Growth.Measured(), "this system does not let a process set back its peak memory figure");
    QVERIFY(RunOffThread([&] { return SyncOnce(Mine, {}, {}); }, Out, 4 * TotalSeconds * 1000));
    const qint64 Grew = Growth.Bytes();
    QVERIFY2(Grew < 3 * answerBound + (qint64(50) << 20),
             qPrintable(QStringLiteral("the process grew by %1 MB").arg(Grew >> 20)));
    QCOMPARE(Out.Error, QString(error)
                            .replace(u"%1"_s, QString::number(Server.Port()))
                            .replace(u"%2"_s, QString::number(Decoy.Port())));
    QCOMPARE(Out.Ok, error.isEmpty());
    QTest::qWait(100);
    QCOMPARE(Decoy.Output().trimmed(), QByteArray());
    QVERIFY2(PeakBytes() < MemoryBound, qPrintable(QString::number(PeakBytes())));
}

void tst_SyncHostile::writesLeftAlone_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("firstPuts");
    QTest::addColumn<int>("againPuts"); // -1: no second run
    QTest::addColumn<bool>("runAgain");
    QTest::addColumn<QString>("notice"); // empty: none
    const QString ReadOnly = QStringLiteral("The server does not let this account change the list \"list 0\": "
                                            "Plenwick takes its changes from the server and writes nothing there.");
    // The second try sends the same task, not one with a new UID.
    QTest::newRow("every PUT answered 412") << QStringList{"writes", "412"} << 1 << 1 << true << QString();
    QTest::newRow("PUT answered 403") << QStringList{"writes", "403"} << 1 << 0 << false << ReadOnly;
    QTest::newRow("privileges that allow reading only") << QStringList{"read-only"} << 0 << 0 << false << ReadOnly;
    QTest::newRow("a task larger than the bound")
        << QStringList{"big-task"} << 1 << -1 << false
        << QStringLiteral("A task of the list \"list 0\" on the server is larger than 256 KB: Plenwick leaves it "
                          "there as it is.");
}

// A window with one new task in the server's one list, synced once and
// again from what the first run left.
void tst_SyncHostile::writesLeftAlone() {
    QFETCH(QStringList, args);
    QFETCH(int, firstPuts);
    QFETCH(int, againPuts);
    QFETCH(bool, runAgain);
    QFETCH(QString, notice);
    Hostile Server;
    const QString Problem = Server.Start(QStringLiteral("127.0.0.1"), args);
    QVERIFY2(Problem.isEmpty(), qPrintable(Problem));
    const Account Mine{QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(Server.Port())), "user", "secret"};
    const QList<LocalList> Window{LocalList{"list 0", {"x"}}};

    Result First;
    QVERIFY(RunOffThread([&] { return SyncOnce(Mine, {}, Window); }, First, 20000));
    QVERIFY2(First.Ok, qPrintable(First.Error));
    QCOMPARE(First.RunAgain, runAgain);
    QCOMPARE(First.Notices, notice.isEmpty() ? QStringList() : QStringList{notice});
    QCOMPARE(First.Window, Window);
    QTest::qWait(100);
    const QList<QByteArray> FirstPuts = Puts(Server.Output());
    QCOMPARE(FirstPuts.size(), firstPuts);
    if (againPuts < 0)
        return;
    Result Again;
    QVERIFY(RunOffThread([&] { return SyncOnce(Mine, First.State, First.Window); }, Again, 20000));
    QVERIFY2(Again.Ok, qPrintable(Again.Error));
    QCOMPARE(Again.Window, Window);
    QTest::qWait(100);
    const QList<QByteArray> AgainPuts = Puts(Server.Output());
    QCOMPARE(AgainPuts.size(), againPuts);
    if (againPuts > 0)
        QCOMPARE(AgainPuts, FirstPuts);
}

void tst_SyncHostile::toldOnceAcrossRestarts_data() {
    // Each step sets the server's mode, syncs, and tells this many notices
    // (after "=").
    QTest::addColumn<QStringList>("steps");
    // The window shows "list 0" and adds a task to it at each step; else
    // it shows nothing.
    QTest::addColumn<bool>("withTasks");
    QTest::addColumn<QString>("notice"); // how the notice told begins
    const QString ReadOnly = QStringLiteral("The server does not let this account change the list \"list 0\": "
                                            "Plenwick takes its changes from the server and writes nothing there.");
    const QString TooLarge = QStringLiteral("A task of the list \"list 0\" on the server is larger than 256 KB");
    const QString Conflicts = QStringLiteral("The server refused Plenwick's changes to the list \"list 0\" 3 times "
                                             "in a row as changed meanwhile.");
    QTest::newRow("privileges that allow reading only")
        << QStringList{"read-only=1", "read-only=0", "read-only=0"} << true << ReadOnly;
    QTest::newRow("PUT answered 403") << QStringList{"writes 403=1", "writes 403=0", "writes 403=0"} << true << ReadOnly;
    QTest::newRow("a task larger than the bound") << QStringList{"big-task=1", "big-task=0", "big-task=0"} << true
                                                  << TooLarge;
    QTest::newRow("a list the server fails to list")
        << QStringList{"unreadable=1", "unreadable=0"} << false
        << QStringLiteral("The list \"list 0\" could not be read from the server, so it was not synchronised: ");
    QTest::newRow("PUT answered 500")
        << QStringList{"writes 500=1", "writes 500=0"} << true
        << QStringLiteral("The list \"list 0\" could not be written to the server: ");
    QTest::newRow("every PUT answered 412")
        << QStringList{"writes 412=0", "writes 412=0", "writes 412=1", "writes 412=0", "writes 412=0"} << true
        << Conflicts;
    // The cause goes away and comes back: told again.
    QTest::newRow("read-only, writable, read-only again")
        << QStringList{"read-only=1", "writes 201=0", "read-only=1", "read-only=0"} << true << ReadOnly;
    QTest::newRow("a task too large, gone, and back")
        << QStringList{"big-task=1", "writes 201=0", "big-task=1", "big-task=0"} << true << TooLarge;
    QTest::newRow("conflicts that stop and come back")
        << QStringList{"writes 412=0", "writes 412=0", "writes 412=1", "writes 201=0", "writes 412=0", "writes 412=0",
                       "writes 412=1"}
        << true << Conflicts;
}

// An error that belongs to one list is told once, not at every start of
// the program: before each step the state goes through its file, as it
// does when the program ends and starts again.
void tst_SyncHostile::toldOnceAcrossRestarts() {
    QFETCH(QStringList, steps);
    QFETCH(bool, withTasks);
    QFETCH(QString, notice);
    Hostile Server;
    const QString Problem = Server.Start(QStringLiteral("127.0.0.1"), steps[0].section(u'=', 0, 0).split(u' '));
    QVERIFY2(Problem.isEmpty(), qPrintable(Problem));
    const Account Mine{QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(Server.Port())), "user", "secret"};
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("sync-state.json"));
    QList<LocalList> Window;
    if (withTasks)
        Window << LocalList{"list 0", {}};
    SyncState State;
    for (qsizetype I = 0; I < steps.size(); ++I) {
        const QString Mode = steps[I].section(u'=', 0, 0);
        const qsizetype Told = steps[I].section(u'=', 1).toInt();
        QVERIFY(Server.SetMode(Mode));
        WriteState(Path, State);
        State = ReadState(Path);
        if (withTasks)
            Window[0].Tasks << AnsiString("x" + QByteArray::number(I));
        Result Out;
        QVERIFY(RunOffThread([&] { return SyncOnce(Mine, State, Window); }, Out, 20000));
        QVERIFY2(Out.Ok, qPrintable(QStringLiteral("step %1: %2").arg(I).arg(Out.Error)));
        // This server forgets what is written to it, so the sync finds the
        // list back at an earlier state and says so at each step, rightly:
        // only the troubles count here.
        QStringList Troubles = Out.Notices;
        Troubles.removeIf([](const QString &Notice) { return Notice.contains(u"is back as it was at an earlier sync"); });
        QVERIFY2(Troubles.size() == Told,
                 qPrintable(QStringLiteral("step %1 (%2): %3").arg(I).arg(Mode, Out.Notices.join(u'|'))));
        if (Told)
            QVERIFY2(Troubles[0].startsWith(notice), qPrintable(Troubles[0]));
        State = Out.State;
        Window = Out.Window;
    }
}

void tst_SyncHostile::sameNameAsAnUnreadableList_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("waits"); // no list made, and told why
    QTest::newRow("the same name") << QByteArray("list 0") << true;
    QTest::newRow("another name") << QByteArray("list 9") << false;
}

// The server's one list cannot be read at the first syncs. A window list
// of its name waits (no second list of that name is made on the server),
// told once, and joins it once it can be read; a list of another name is
// made at once.
void tst_SyncHostile::sameNameAsAnUnreadableList() {
    QFETCH(QByteArray, name);
    QFETCH(bool, waits);
    Hostile Server;
    const QString Problem = Server.Start(QStringLiteral("127.0.0.1"), {QStringLiteral("unreadable")});
    QVERIFY2(Problem.isEmpty(), qPrintable(Problem));
    const Account Mine{QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(Server.Port())), "user", "secret"};
    const QList<LocalList> Window{LocalList{name, {"x"}}};
    const QString Waiting = QStringLiteral("The list \"%1\" is not synchronised yet: the server has a list of that "
                                           "name that it could not read")
                                .arg(QString::fromUtf8(name));
    const auto Told = [&](const Result &Out) {
        return std::count_if(Out.Notices.cbegin(), Out.Notices.cend(),
                             [&](const QString &Notice) { return Notice.startsWith(Waiting); });
    };

    Result First;
    QVERIFY(RunOffThread([&] { return SyncOnce(Mine, {}, Window); }, First, 20000));
    QVERIFY2(First.Ok, qPrintable(First.Error));
    QCOMPARE(First.Window, Window);
    QCOMPARE(Told(First), waits ? 1 : 0);
    QTest::qWait(100);
    QByteArray Output = Server.Output();
    QCOMPARE(Output.count("MKCALENDAR "), waits ? 0 : 1);
    QCOMPARE(Puts(Output).size(), waits ? 0 : 1);
    if (!waits)
        return;
    Result Again;
    QVERIFY(RunOffThread([&] { return SyncOnce(Mine, First.State, First.Window); }, Again, 20000));
    QVERIFY2(Again.Ok, qPrintable(Again.Error));
    QCOMPARE(Again.Window, Window);
    QCOMPARE(Told(Again), 0);
    QTest::qWait(100);
    Output = Server.Output();
    QCOMPARE(Output.count("MKCALENDAR "), 0);
    QCOMPARE(Puts(Output).size(), 0);

    // Readable now (and empty): the window's list is that one.
    QVERIFY(Server.SetMode(QStringLiteral("writes 201")));
    Result Read;
    QVERIFY(RunOffThread([&] { return SyncOnce(Mine, Again.State, Again.Window); }, Read, 20000));
    QVERIFY2(Read.Ok, qPrintable(Read.Error));
    QCOMPARE(Read.Window, Window);
    QTest::qWait(100);
    Output = Server.Output();
    QCOMPARE(Output.count("MKCALENDAR "), 0);
    const QList<QByteArray> Written = Puts(Output);
    QCOMPARE(Written.size(), 1);
    QVERIFY2(Written[0].startsWith("PUT /home/0/"), Written[0].constData());
}

// A list as long as any person keeps is within the listing's bound.
void tst_SyncHostile::listingOfManyTasksPasses() {
    Hostile Server;
    const QString Problem = Server.Start(QStringLiteral("127.0.0.1"), {QStringLiteral("tasks"), QStringLiteral("100000")});
    QVERIFY2(Problem.isEmpty(), qPrintable(Problem));
    const Account Mine{QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(Server.Port())), "user", "secret"};
    // The listing is made in Python, on a busy machine.
    Limits().TotalSeconds = 60;
    Limits().IdleSeconds = 60;
    qsizetype Listed = 0;
    QVERIFY(RunOffThread(
        [&]() -> qsizetype {
            try {
                CalDavClient Client(Mine, nullptr);
                return Client.ListTasks(QStringLiteral("/home/0/")).size();
            } catch (const DavError &Error) {
                qWarning("%s", qPrintable(Error.Message()));
                return -1;
            }
        },
        Listed, 120000));
    Limits().TotalSeconds = TotalSeconds;
    Limits().IdleSeconds = IdleSeconds;
    QCOMPARE(Listed, 100000);
}

void tst_SyncHostile::tunnelReachesOnlyTheAccount_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("otherPort");
    QTest::addColumn<bool>("reached");
    QTest::newRow("the account's host and port") << "127.0.0.1" << false << true;
    QTest::newRow("another port") << "127.0.0.1" << true << false;
    QTest::newRow("another host") << "127.0.0.2" << false << false;
}

// What the client's connections go through connects to the account's
// server and nowhere else, whatever it is asked.
void tst_SyncHostile::tunnelReachesOnlyTheAccount() {
    QFETCH(QString, host);
    QFETCH(bool, otherPort);
    QFETCH(bool, reached);
    QTcpServer Account, Other;
    QVERIFY(Account.listen(QHostAddress::LocalHost));
    QVERIFY(Other.listen(QHostAddress::LocalHost));
    Tunnel Through(QStringLiteral("127.0.0.1"), Account.serverPort());
    QCOMPARE(Through.Proxy().type(), QNetworkProxy::Socks5Proxy);
    Through.Begin();

    QTcpSocket Socket;
    Socket.setProxy(Through.Proxy());
    Socket.connectToHost(host, otherPort ? Other.serverPort() : Account.serverPort());
    if (reached) {
        QTRY_COMPARE(Socket.state(), QAbstractSocket::ConnectedState);
        QTRY_VERIFY(Account.hasPendingConnections());
        // Both ways through.
        QTcpSocket *There = Account.nextPendingConnection();
        Socket.write("asked");
        QTRY_COMPARE(There->bytesAvailable(), 5);
        There->write("answered");
        QTRY_COMPARE(Socket.bytesAvailable(), 8);
        QCOMPARE(Socket.readAll(), QByteArray("answered"));
    } else {
        QTRY_COMPARE(Socket.error(), QAbstractSocket::SocketAccessError);
        QVERIFY(Socket.state() != QAbstractSocket::ConnectedState);
    }
    QTest::qWait(100);
    QCOMPARE(Other.hasPendingConnections(), false);
}

// Cancel, then File > Exit, while "Test" waits on a server that trickles:
// the test ends soon, and the program with it.
void tst_SyncHostile::cancelledTestEndsSoon() {
    Hostile Server;
    const QString Problem = Server.Start(QStringLiteral("127.0.0.1"), {QStringLiteral("trickle")});
    QVERIFY2(Problem.isEmpty(), qPrintable(Problem));
    const Account Mine{QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(Server.Port())), "user", "secret"};
    Limits().TotalSeconds = 600;
    Limits().IdleSeconds = 600;
    std::atomic<bool> Cancel = false;
    Probe Found;
    std::atomic<bool> Done = false;
    QThreadPool Pool;
    Pool.start([&] {
        Found = TestAccount(Mine, &Cancel);
        Done = true;
    });
    QTest::qWait(1500);
    QVERIFY(!Done);
    Cancel = true;
    // The flag is looked at ten times a second.
    QTRY_VERIFY_WITH_TIMEOUT(Done, 3000);
    Pool.waitForDone();
    Limits().TotalSeconds = TotalSeconds;
    Limits().IdleSeconds = IdleSeconds;
    QCOMPARE(Found.Error, QStringLiteral("The sync was stopped."));
}

QTEST_GUILESS_MAIN(tst_SyncHostile)
#include "tst_sync_hostile.moc"

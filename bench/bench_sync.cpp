// The sync with each CalDAV server the tests start, at scale: the first sync
// of many lists, then one changed task, then nothing changed; each beside
// its floor measured in the same run on a fresh server of the same kind: a
// bare client that makes the same lists and puts the same tasks on one
// connection, then lists the home once (sync_floor.py), and vdirsyncer
// syncing the same tasks from a folder. Prints time and requests of each,
// measured once (a first sync can be made only once per server).
//
//   bench_sync LISTS TASKS [SERVER...]   for example: bench_sync 20 50 radicale

#include "CalDavClient.h"
#include "SyncEngine.h"
#include "TestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <optional>

using namespace Sync;

namespace {

// One row of bench/run's table: figure, value, unit, floor, floor value,
// ratio, target.
void Row(const QString &Figure, double Value, const char *Unit, const QString &Floor = {},
         double FloorValue = 0, const char *Target = "-") {
    if (Floor.isEmpty())
        std::printf("%s\t%.2f\t%s\t-\t-\t-\t%s\n", qPrintable(Figure), Value, Unit, Target);
    else
        std::printf("%s\t%.2f\t%s\t%s\t%.2f\t%.2f\t%s\n", qPrintable(Figure), Value, Unit, qPrintable(Floor),
                    FloorValue, FloorValue > 0 ? Value / FloorValue : 0.0, Target);
    std::fflush(stdout);
}

QList<LocalList> Lists(int Lists, int Tasks) {
    QList<LocalList> Window;
    for (int L = 0; L < Lists; ++L) {
        LocalList List{"List " + QByteArray::number(L), {}};
        for (int T = 0; T < Tasks; ++T)
            List.Tasks << "Task " + QByteArray::number(T) + " of list " + QByteArray::number(L);
        Window << List;
    }
    return Window;
}

struct Timed {
    double Ms = 0;
    int Requests = 0;
};

// One sync; the outcome becomes the next one's start.
std::optional<Timed> TimedSync(const Account &Account, SyncState &State, QList<LocalList> &Window) {
    QElapsedTimer Clock;
    Clock.start();
    const Result Out = SyncOnce(Account, State, Window);
    const double Ms = Clock.nsecsElapsed() / 1e6;
    if (!Out.Ok) {
        std::fprintf(stderr, "sync failed: %s\n", qPrintable(Out.Error));
        return std::nullopt;
    }
    State = Out.State;
    Window = Out.Window;
    return Timed{Ms, Out.Requests};
}

std::optional<QByteArray> Run(const QString &Program, const QStringList &Args, const QByteArray &Input = {}) {
    QProcess Process;
    Process.start(Program, Args);
    Process.write(Input);
    Process.closeWriteChannel();
    if (!Process.waitForFinished(-1) || Process.exitStatus() != QProcess::NormalExit || Process.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed: %s\n", qPrintable(Program), qPrintable(Args.join(u' ')),
                     Process.readAllStandardError().constData());
        return std::nullopt;
    }
    return Process.readAllStandardOutput();
}

struct Floor {
    Timed Writes;    // the lists made and the tasks put
    double Listing = 0; // one PROPFIND of the home
};

std::optional<Floor> BareClient(TestServer &Server, int Lists, int Tasks) {
    QString Home;
    try {
        CalDavClient Client(Account{Server.Url(), Server.User(), Server.Password()}, nullptr);
        Home = Client.FindHome();
    } catch (const Exception &Error) {
        std::fprintf(stderr, "no calendar home: %s\n", qPrintable(Error.Message()));
        return std::nullopt;
    }
    const auto Out = Run(QStringLiteral(PYTHON3_PROGRAM),
                         {QStringLiteral(FLOOR_SCRIPT), Server.Url().toString(), Server.User(), Server.Password(),
                          Home, QString::number(Lists), QString::number(Tasks)});
    if (!Out)
        return std::nullopt;
    const QList<QByteArray> Fields = Out->trimmed().split('\t');
    if (Fields.size() != 3)
        return std::nullopt;
    return Floor{{Fields[0].toDouble(), Fields[1].toInt()}, Fields[2].toDouble()};
}

// vdirsyncer syncing a folder of the same tasks to the server: its first
// sync (with the discovery that makes the lists) and a sync with nothing
// changed.
std::optional<std::pair<double, double>> Vdirsyncer(TestServer &Server, const QList<LocalList> &Window) {
    QTemporaryDir Dir;
    const QString Tasks = Dir.filePath(QStringLiteral("tasks"));
    for (int L = 0; L < Window.size(); ++L) {
        const QString Folder = Tasks + QStringLiteral("/list-%1").arg(L);
        QDir().mkpath(Folder);
        for (const AnsiString &Text : Window[L].Tasks) {
            const QString Uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
            QFile File(Folder + u'/' + Uid + QStringLiteral(".ics"));
            if (!File.open(QIODevice::WriteOnly))
                return std::nullopt;
            File.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VTODO\r\nUID:" + Uid.toUtf8() +
                       "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + Text + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
        }
    }
    const QString Config = Dir.filePath(QStringLiteral("config"));
    QFile File(Config);
    if (!File.open(QIODevice::WriteOnly))
        return std::nullopt;
    File.write(QStringLiteral("[general]\nstatus_path = \"%1/status/\"\n\n"
                              "[pair tasks]\na = \"local\"\nb = \"server\"\ncollections = [\"from a\"]\n\n"
                              "[storage local]\ntype = \"filesystem\"\npath = \"%2/\"\nfileext = \".ics\"\n\n"
                              "[storage server]\ntype = \"caldav\"\nurl = \"%3\"\nusername = \"%4\"\npassword = \"%5\"\n")
                   .arg(Dir.path(), Tasks, Server.Url().toString(), Server.User(), Server.Password())
                   .toUtf8());
    File.close();
    const QString Program = QStringLiteral(VDIRSYNCER_PROGRAM);
    QElapsedTimer Clock;
    Clock.start();
    // It asks whether to make each list on the server.
    if (!Run(Program, {"-c", Config, "discover", "tasks"}, QByteArray("y\n").repeated(Window.size() + 1)) ||
        !Run(Program, {"-c", Config, "sync"}))
        return std::nullopt;
    const double First = Clock.nsecsElapsed() / 1e6;
    Clock.restart();
    if (!Run(Program, {"-c", Config, "sync"}))
        return std::nullopt;
    return std::pair{First, Clock.nsecsElapsed() / 1e6};
}

bool Bench(const QString &Name, int Lists, int Tasks) {
    const QString Size = QStringLiteral("%1 lists of %2 tasks").arg(Lists).arg(Tasks);
    const auto Fresh = [&](std::unique_ptr<TestServer> &Server) {
        Server = std::make_unique<TestServer>(TestServer::KindOf(Name));
        if (const QString Error = Server->Start(); !Error.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(Name), qPrintable(Error));
            return false;
        }
        return true;
    };
    std::unique_ptr<TestServer> Server;

    if (!Fresh(Server))
        return false;
    const std::optional<Floor> Bare = BareClient(*Server, Lists, Tasks);
    if (!Bare)
        return false;
    const QString Loop = QStringLiteral("bare loop");
    const QString Listing = QStringLiteral("one PROPFIND");

    if (!Fresh(Server))
        return false;
    const Account Account{Server->Url(), Server->User(), Server->Password()};
    QList<LocalList> Window = ::Lists(Lists, Tasks);
    SyncState State;
    const std::optional<Timed> First = TimedSync(Account, State, Window);
    if (!First)
        return false;
    Window[Lists / 2].Tasks[Tasks / 2] += " (changed)";
    const std::optional<Timed> One = TimedSync(Account, State, Window);
    if (!One)
        return false;
    const std::optional<Timed> Nothing = TimedSync(Account, State, Window);
    if (!Nothing)
        return false;

    if (!Fresh(Server))
        return false;
    const auto Peer = Vdirsyncer(*Server, ::Lists(Lists, Tasks));
    Server.reset();

    const QString Prefix = QStringLiteral("sync, %1: ").arg(Name);
    Row(Prefix + QStringLiteral("first sync, ") + Size, First->Ms, "ms", Loop, Bare->Writes.Ms, "< 1.05x");
    Row(Prefix + QStringLiteral("first sync, requests"), First->Requests, "requests", Loop, Bare->Writes.Requests);
    Row(Prefix + QStringLiteral("one task changed"), One->Ms, "ms", Listing, Bare->Listing);
    Row(Prefix + QStringLiteral("one task changed, requests"), One->Requests, "requests");
    Row(Prefix + QStringLiteral("nothing changed"), Nothing->Ms, "ms", Listing, Bare->Listing);
    Row(Prefix + QStringLiteral("nothing changed, requests"), Nothing->Requests, "requests");
    if (Peer) {
        Row(Prefix + QStringLiteral("vdirsyncer, first sync"), Peer->first, "ms", Loop, Bare->Writes.Ms);
        Row(Prefix + QStringLiteral("vdirsyncer, nothing changed"), Peer->second, "ms", Listing, Bare->Listing);
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication App(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_sync LISTS TASKS [SERVER...]\n");
        return 2;
    }
    const int Lists = QByteArray(argv[1]).toInt();
    const int Tasks = QByteArray(argv[2]).toInt();
    if (Lists < 1 || Tasks < 1) {
        std::fprintf(stderr, "bench_sync: at least one list of one task\n");
        return 2;
    }
    QStringList Servers;
    for (int I = 3; I < argc; ++I)
        Servers << QString::fromLocal8Bit(argv[I]);
    if (Servers.isEmpty())
        Servers = TestServer::Names();
    bool Ok = true;
    for (const QString &Name : Servers)
        Ok = Bench(Name, Lists, Tasks) && Ok;
    return Ok ? 0 : 1;
}

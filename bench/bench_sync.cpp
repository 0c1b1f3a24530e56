// The sync with each CalDAV server the tests start, at scale: the first sync
// of many lists, then one changed task, then nothing changed; each beside
// its floor on a fresh server of the same kind: a bare client that makes
// the same lists and puts the same tasks on one connection, then lists the
// home once (sync_floor.py), and vdirsyncer syncing the same tasks from a
// folder. A first sync can be made only once per server, and a shared
// machine's load drifts over minutes, so the first sync and the bare loop
// take turns, each pair on fresh servers (A B A B ...), and the ratio shown
// is the median of the pairs' own ratios, with their range. Beside the
// time, the CPU that the client and the server spent on the first sync
// (this process's own and that of the server's processes), which the load
// moves far less than the time.
//
//   bench_sync LISTS TASKS [PAIRS] [SERVER...]
//   for example: bench_sync 10 20 5 radicale cyrus
//   (5 pairs by default; radicale, xandikos, cyrus and sabredav by default)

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

#include <algorithm>
#include <cstdio>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>

using namespace Sync;

namespace {

// One row of bench/run's table: figure, value, unit, floor, floor value,
// ratio, target.
void Row(const QString &Figure, double Value, const char *Unit, const QString &Floor = {},
         double FloorValue = 0, const QString &Ratio = {}, const char *Target = "-") {
    if (Floor.isEmpty())
        std::printf("%s\t%.2f\t%s\t-\t-\t-\t%s\n", qPrintable(Figure), Value, Unit, Target);
    else
        std::printf("%s\t%.2f\t%s\t%s\t%.2f\t%s\t%s\n", qPrintable(Figure), Value, Unit, qPrintable(Floor),
                    FloorValue,
                    qPrintable(Ratio.isEmpty() && FloorValue > 0 ? QString::number(Value / FloorValue, 'f', 2) : Ratio),
                    Target);
    std::fflush(stdout);
}

// The median of some figures, and their least and greatest.
struct Spread {
    double Median = 0, Min = 0, Max = 0;
};
Spread SpreadOf(QList<double> Values) {
    if (Values.isEmpty())
        return {};
    std::sort(Values.begin(), Values.end());
    const qsizetype N = Values.size();
    const double Median = N % 2 ? Values[N / 2] : (Values[N / 2 - 1] + Values[N / 2]) / 2;
    return {Median, Values.first(), Values.last()};
}
QString RatioText(const Spread &Ratio) {
    return QStringLiteral("%1 (%2-%3)")
        .arg(Ratio.Median, 0, 'f', 3)
        .arg(Ratio.Min, 0, 'f', 3)
        .arg(Ratio.Max, 0, 'f', 3);
}

// CPU time of the server's processes so far: of each process in the group
// the server leads, its own and that of its children it has waited for.
double ServerCpuMs(const TestServer &Server) {
    const qint64 Group = Server.ProcessId();
    double Ticks = 0;
    const QStringList Pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &Pid : Pids) {
        if (!Pid.front().isDigit())
            continue;
        QFile Stat(QStringLiteral("/proc/%1/stat").arg(Pid));
        if (!Stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray Line = Stat.readAll();
        // After the command's closing parenthesis: state, ppid, pgrp, ...
        const QList<QByteArray> Fields = Line.mid(Line.lastIndexOf(')') + 2).split(' ');
        if (Fields.size() < 15 || Fields[2].toLongLong() != Group)
            continue;
        for (int Field = 11; Field <= 14; ++Field) // utime, stime, cutime, cstime
            Ticks += Fields[Field].toDouble();
    }
    return Ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// CPU time of this process so far (all its threads, not the servers').
double CpuMs() {
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    const auto Ms = [](const timeval &T) { return T.tv_sec * 1e3 + T.tv_usec / 1e3; };
    return Ms(Usage.ru_utime) + Ms(Usage.ru_stime);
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
    double CpuMs = 0;       // the client's own CPU
    double ServerCpuMs = 0; // the server's
};

// One sync; the outcome becomes the next one's start.
std::optional<Timed> TimedSync(const TestServer &Server, const Account &Account, SyncState &State,
                               QList<LocalList> &Window) {
    const double Cpu = CpuMs();
    const double ServerCpu = ServerCpuMs(Server);
    QElapsedTimer Clock;
    Clock.start();
    const Result Out = SyncOnce(Account, State, Window);
    const double Ms = Clock.nsecsElapsed() / 1e6;
    const double SyncCpu = CpuMs() - Cpu;
    const double SyncServerCpu = ServerCpuMs(Server) - ServerCpu;
    if (!Out.Ok) {
        std::fprintf(stderr, "sync failed: %s\n", qPrintable(Out.Error));
        return std::nullopt;
    }
    State = Out.State;
    Window = Out.Window;
    return Timed{Ms, Out.Requests, SyncCpu, SyncServerCpu};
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
    QProcess Process;
    Process.start(QStringLiteral(PYTHON3_PROGRAM),
                  {QStringLiteral(FLOOR_SCRIPT), Server.Url().toString(), Server.User(), Server.Password(), Home,
                   QString::number(Lists), QString::number(Tasks)});
    const double ServerCpu = ServerCpuMs(Server);
    // The writes' line, then the server's CPU for them alone.
    while (!Process.canReadLine() && Process.waitForReadyRead(-1)) {
    }
    const QList<QByteArray> Fields = Process.readLine().trimmed().split('\t');
    const double WritesServerCpu = ServerCpuMs(Server) - ServerCpu;
    Process.write("\n");
    Process.closeWriteChannel();
    if (!Process.waitForFinished(-1) || Process.exitStatus() != QProcess::NormalExit || Process.exitCode() != 0 ||
        Fields.size() != 3) {
        std::fprintf(stderr, "sync_floor.py failed: %s\n", Process.readAllStandardError().constData());
        return std::nullopt;
    }
    return Floor{{Fields[0].toDouble(), Fields[1].toInt(), Fields[2].toDouble(), WritesServerCpu},
                 Process.readAllStandardOutput().trimmed().toDouble()};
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

// A server of this kind, started afresh; null when it did not start.
std::unique_ptr<TestServer> Fresh(const QString &Name) {
    auto Server = std::make_unique<TestServer>(TestServer::KindOf(Name));
    if (const QString Error = Server->Start(); !Error.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(Name), qPrintable(Error));
        return nullptr;
    }
    return Server;
}

// Plenwick's three syncs on a fresh server: the first, one task changed,
// nothing changed.
struct Syncs {
    Timed First, One, Nothing;
};
std::optional<Syncs> PlenwickSyncs(const QString &Name, int Lists, int Tasks) {
    const std::unique_ptr<TestServer> Server = Fresh(Name);
    if (!Server)
        return std::nullopt;
    const Account Account{Server->Url(), Server->User(), Server->Password()};
    QList<LocalList> Window = ::Lists(Lists, Tasks);
    SyncState State;
    const std::optional<Timed> First = TimedSync(*Server, Account, State, Window);
    if (!First)
        return std::nullopt;
    Window[Lists / 2].Tasks[Tasks / 2] += " (changed)";
    const std::optional<Timed> One = TimedSync(*Server, Account, State, Window);
    if (!One)
        return std::nullopt;
    const std::optional<Timed> Nothing = TimedSync(*Server, Account, State, Window);
    if (!Nothing)
        return std::nullopt;
    return Syncs{*First, *One, *Nothing};
}

bool Bench(const QString &Name, int Lists, int Tasks, int Pairs) {
    QList<double> FirstMs, BareMs, Ratios, OneMs, NothingMs, ListingMs, CpuPerRequest, BareCpuPerRequest;
    QList<double> Cpu, BareCpu, CpuRatios, ServerCpu, BareServerCpu;
    int Requests = 0, BareRequests = 0, OneRequests = 0, NothingRequests = 0;
    for (int Pair = 0; Pair < Pairs; ++Pair) {
        const std::optional<Syncs> Ours = PlenwickSyncs(Name, Lists, Tasks);
        if (!Ours)
            return false;
        const std::unique_ptr<TestServer> Server = Fresh(Name);
        if (!Server)
            return false;
        const std::optional<Floor> Bare = BareClient(*Server, Lists, Tasks);
        if (!Bare)
            return false;
        FirstMs << Ours->First.Ms;
        BareMs << Bare->Writes.Ms;
        Ratios << Ours->First.Ms / Bare->Writes.Ms;
        OneMs << Ours->One.Ms;
        NothingMs << Ours->Nothing.Ms;
        ListingMs << Bare->Listing;
        CpuPerRequest << Ours->First.CpuMs / Ours->First.Requests;
        BareCpuPerRequest << Bare->Writes.CpuMs / Bare->Writes.Requests;
        Cpu << Ours->First.CpuMs + Ours->First.ServerCpuMs;
        BareCpu << Bare->Writes.CpuMs + Bare->Writes.ServerCpuMs;
        CpuRatios << Cpu.last() / BareCpu.last();
        ServerCpu << Ours->First.ServerCpuMs;
        BareServerCpu << Bare->Writes.ServerCpuMs;
        Requests = Ours->First.Requests;
        BareRequests = Bare->Writes.Requests;
        OneRequests = Ours->One.Requests;
        NothingRequests = Ours->Nothing.Requests;
        std::fprintf(stderr,
                     "%s, pair %d of %d: first sync %.0f ms, bare loop %.0f ms (%.3fx); CPU of client and server "
                     "%.0f ms against %.0f ms (%.3fx)\n",
                     qPrintable(Name), Pair + 1, Pairs, Ours->First.Ms, Bare->Writes.Ms, Ratios.last(), Cpu.last(),
                     BareCpu.last(), CpuRatios.last());
    }
    // vdirsyncer once, for scale: it is no floor.
    std::optional<std::pair<double, double>> Peer;
    if (const std::unique_ptr<TestServer> Server = Fresh(Name))
        Peer = Vdirsyncer(*Server, ::Lists(Lists, Tasks));

    const QString Loop = QStringLiteral("bare loop");
    const QString Listing = QStringLiteral("one PROPFIND");
    const QString Prefix = QStringLiteral("sync, %1: ").arg(Name);
    const QString Size = QStringLiteral("%1 lists of %2 tasks, median of %3 pairs").arg(Lists).arg(Tasks).arg(Pairs);
    const Spread Bare = SpreadOf(BareMs);
    Row(Prefix + QStringLiteral("first sync, ") + Size, SpreadOf(FirstMs).Median, "ms", Loop, Bare.Median,
        RatioText(SpreadOf(Ratios)), "< 1.05x");
    Row(Prefix + QStringLiteral("first sync, requests"), Requests, "requests", Loop, BareRequests);
    Row(Prefix + QStringLiteral("first sync, CPU of client and server"), SpreadOf(Cpu).Median, "ms", Loop,
        SpreadOf(BareCpu).Median, RatioText(SpreadOf(CpuRatios)));
    Row(Prefix + QStringLiteral("first sync, server CPU"), SpreadOf(ServerCpu).Median, "ms", Loop,
        SpreadOf(BareServerCpu).Median);
    Row(Prefix + QStringLiteral("first sync, client CPU per request"), SpreadOf(CpuPerRequest).Median, "ms", Loop,
        SpreadOf(BareCpuPerRequest).Median);
    const Spread Listed = SpreadOf(ListingMs);
    Row(Prefix + QStringLiteral("one task changed"), SpreadOf(OneMs).Median, "ms", Listing, Listed.Median);
    Row(Prefix + QStringLiteral("one task changed, requests"), OneRequests, "requests");
    Row(Prefix + QStringLiteral("nothing changed"), SpreadOf(NothingMs).Median, "ms", Listing, Listed.Median);
    Row(Prefix + QStringLiteral("nothing changed, requests"), NothingRequests, "requests");
    if (Peer) {
        Row(Prefix + QStringLiteral("vdirsyncer, first sync (once)"), Peer->first, "ms", Loop, Bare.Median);
        Row(Prefix + QStringLiteral("vdirsyncer, nothing changed (once)"), Peer->second, "ms", Listing, Listed.Median);
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication App(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_sync LISTS TASKS [PAIRS] [SERVER...]\n");
        return 2;
    }
    const int Lists = QByteArray(argv[1]).toInt();
    const int Tasks = QByteArray(argv[2]).toInt();
    if (Lists < 1 || Tasks < 1) {
        std::fprintf(stderr, "bench_sync: at least one list of one task\n");
        return 2;
    }
    int Pairs = 5;
    int Next = 3;
    if (argc > Next) {
        bool Number = false;
        const int Given = QByteArray(argv[Next]).toInt(&Number);
        if (Number) {
            if (Given < 1) {
                std::fprintf(stderr, "bench_sync: at least one pair\n");
                return 2;
            }
            Pairs = Given;
            ++Next;
        }
    }
    QStringList Servers;
    for (int I = Next; I < argc; ++I)
        Servers << QString::fromLocal8Bit(argv[I]);
    // Every server the sync tests run their table on.
    if (Servers.isEmpty())
        Servers = {QStringLiteral("radicale"), QStringLiteral("xandikos"), QStringLiteral("cyrus"),
                   QStringLiteral("sabredav")};
    bool Ok = true;
    for (const QString &Name : Servers)
        Ok = Bench(Name, Lists, Tasks, Pairs) && Ok;
    return Ok ? 0 : 1;
}

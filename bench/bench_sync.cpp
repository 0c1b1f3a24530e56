// The sync with a local Radicale at scale: the first sync of many lists, then
// one changed task and a sync, then a sync with nothing changed. Prints the
// time and the number of HTTP requests of each, measured once (a first sync
// can be made only once per server).
//
//   bench_sync LISTS TASKS     for example: bench_sync 1000 100

#include "SyncEngine.h"
#include "TestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace Sync;

namespace {

void Row(const QString &Figure, double Value, const char *Unit) {
    std::printf("%s\t%.2f\t%s\t-\t-\t-\t-\n", qPrintable(Figure), Value, Unit);
    std::fflush(stdout);
}

// One timed sync; the outcome becomes the next one's start.
bool Timed(const QString &What, const Account &Account, SyncState &State, QList<LocalList> &Window) {
    QElapsedTimer Clock;
    Clock.start();
    const Result Out = SyncOnce(Account, State, Window);
    const double Ms = Clock.nsecsElapsed() / 1e6;
    if (!Out.Ok) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(What), qPrintable(Out.Error));
        return false;
    }
    Row(What, Ms, "ms");
    Row(What + QStringLiteral(", requests"), Out.Requests, "requests");
    State = Out.State;
    Window = Out.Window;
    return true;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication App(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_sync LISTS TASKS\n");
        return 2;
    }
    const int Lists = QByteArray(argv[1]).toInt();
    const int Tasks = QByteArray(argv[2]).toInt();

    TestServer Server(TestServer::Radicale);
    if (const QString Error = Server.Start(); !Error.isEmpty()) {
        std::fprintf(stderr, "Radicale: %s\n", qPrintable(Error));
        return 1;
    }
    const Account Account{Server.Url(), Server.User(), Server.Password()};
    QList<LocalList> Window;
    for (int L = 0; L < Lists; ++L) {
        LocalList List{"List " + QByteArray::number(L), {}};
        for (int T = 0; T < Tasks; ++T)
            List.Tasks << "Task " + QByteArray::number(T) + " of list " + QByteArray::number(L);
        Window << List;
    }
    const QString Size = QStringLiteral("%1 lists of %2 tasks").arg(Lists).arg(Tasks);
    SyncState State;
    if (!Timed(QStringLiteral("sync: first sync, %1").arg(Size), Account, State, Window))
        return 1;
    Window[Lists / 2].Tasks[Tasks / 2] += " (changed)";
    if (!Timed(QStringLiteral("sync: one task changed, %1").arg(Size), Account, State, Window))
        return 1;
    if (!Timed(QStringLiteral("sync: nothing changed, %1").arg(Size), Account, State, Window))
        return 1;
    return 0;
}

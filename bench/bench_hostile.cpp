// What the sync's bounds cost against servers that misbehave on purpose
// (tests/sync/hostile.py), with the program's own bounds: the time and the
// peak memory until the error, and what a task at the size bound and a
// listing of 100,000 tasks take. Measured once each; the peak memory counts
// from the start of each (the kernel's high-water mark is set back then), and
// the peak growth is how far the process rose above what it held before.
//
//   bench_hostile

#include "CalDavClient.h"
#include "ICalTask.h"
#include "PeakGrowth.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <sys/resource.h>

#include <cstdio>

using namespace Sync;

namespace {

void Row(const QString &Figure, double Value, const char *Unit) {
    std::printf("%s\t%.2f\t%s\t-\t-\t-\t-\n", qPrintable(Figure), Value, Unit);
    std::fflush(stdout);
}

double PeakMb() {
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_maxrss / 1024.0;
}

// hostile.py in one of its modes; its account, or an empty URL.
QUrl Start(QProcess &Server, const QStringList &Args) {
    Server.start(QStringLiteral(PYTHON3_PROGRAM), QStringList{QStringLiteral(HOSTILE_SCRIPT), "127.0.0.1"} + Args);
    if (!Server.waitForReadyRead(20000))
        return {};
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(QString::fromLatin1(Server.readLine().trimmed())));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication App(argc, argv);

    // One task at the size bound, as a sync reads it.
    const QByteArray Task = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//b//EN\r\nBEGIN:VTODO\r\nUID:b\r\nSUMMARY:" +
                            QByteArray(Limits().TaskSize - 120, 'x') + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    QElapsedTimer Clock;
    Clock.start();
    const bool Read = ReadTask(Task).has_value();
    Row(QStringLiteral("hostile: reading one task of %1 KB").arg(Task.size() >> 10), Clock.nsecsElapsed() / 1e6, "ms");
    if (!Read)
        return 1;

    QProcess Listing;
    QUrl Url = Start(Listing, {QStringLiteral("tasks"), QStringLiteral("100000")});
    if (Url.isEmpty())
        return 1;
    const PeakGrowth ListingGrowth;
    Clock.restart();
    qsizetype Tasks = 0;
    try {
        CalDavClient Client(Account{Url, "user", "secret"}, nullptr);
        Tasks = Client.ListTasks(QStringLiteral("/home/0/")).size();
    } catch (const DavError &Error) {
        std::fprintf(stderr, "listing failed: %s\n", qPrintable(Error.Message()));
        return 1;
    }
    Row(QStringLiteral("hostile: listing %1 tasks").arg(Tasks), Clock.nsecsElapsed() / 1e6, "ms");
    Row(QStringLiteral("hostile: peak memory after that listing"), PeakMb(), "MB");
    if (ListingGrowth.Measured())
        Row(QStringLiteral("hostile: listing %1 tasks, peak growth").arg(Tasks), ListingGrowth.Bytes() / double(1 << 20),
            "MB");

    for (const QStringList &Mode :
         {QStringList{"calendars", "100000"}, QStringList{"endless"}, QStringList{"flood"}}) {
        QProcess Server;
        Url = Start(Server, Mode);
        if (Url.isEmpty())
            return 1;
        const PeakGrowth Growth;
        Clock.restart();
        const Result Out = SyncOnce(Account{Url, "user", "secret"}, {}, {});
        Row(QStringLiteral("hostile: %1, until the error").arg(Mode.join(u' ')), Clock.nsecsElapsed() / 1e6, "ms");
        Row(QStringLiteral("hostile: peak memory after that"), PeakMb(), "MB");
        if (Growth.Measured())
            Row(QStringLiteral("hostile: %1, peak growth until the error").arg(Mode.join(u' ')),
                Growth.Bytes() / double(1 << 20), "MB");
        std::fprintf(stderr, "%s: %s\n", qPrintable(Mode.join(u' ')), qPrintable(Out.Error));
        Server.kill();
        Server.waitForFinished();
    }
    return 0;
}

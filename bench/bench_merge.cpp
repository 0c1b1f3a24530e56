// The sync's merge at scale: how long PlanSync and MergeLocal take on 1,000
// lists of 100 tasks and on one long list, with no network and no files.
// Prints tab-separated rows like bench_store:
//   figure  median  unit  floor  floor-median  ratio  target
//
//   bench_merge RUNS

#include "Merge.h"
#include "SortOrder.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

using namespace Sync;

namespace {

// Texts of a few words, as people write tasks.
AnsiString Text(std::mt19937 &rng) {
    static const char *const words[] = {"buy",  "milk", "call", "mum",  "fix", "bike",
                                        "read", "book", "pay",  "rent", "tax", "garden"};
    AnsiString text;
    const int count = 2 + int(rng() % 5);
    for (int i = 0; i < count; ++i)
        text += AnsiString(i ? " " : "") + words[rng() % 12];
    return text + ' ' + AnsiString::number(rng() % 1000);
}

struct Scenario {
    QList<SyncedList> Base;
    QList<LocalList> Window;
    QList<RemoteList> Server;
};

// Lists as a sync that ended well leaves them: the window, the state and
// the server all the same.
Scenario Synced(int lists, int tasks, unsigned seed) {
    std::mt19937 rng(seed);
    Scenario s;
    for (int l = 0; l < lists; ++l) {
        const AnsiString name = "List " + AnsiString::number(l);
        const QString url = QStringLiteral("/cal/list-%1/").arg(l);
        SyncedList base{url, name, QString::fromUtf8(name), {}, QStringLiteral("ctag"), {}, {}, {}, {}};
        LocalList window{name, {}};
        RemoteList server{url, QString::fromUtf8(name), {}, QStringLiteral("ctag"), {}, {}, {}, {}};
        for (int t = 0; t < tasks; ++t) {
            const AnsiString text = Text(rng);
            const QString uid = QStringLiteral("%1-%2").arg(l).arg(t);
            const qint64 order = SortOrderStep * (t + 1);
            base.Tasks.append({uid, uid + QStringLiteral(".ics"), QStringLiteral("\"1\""), text,
                               QString::fromUtf8(text), order});
            window.Tasks.append(text);
            server.Tasks.append({uid, uid + QStringLiteral(".ics"), QStringLiteral("\"1\""),
                                 QString::fromUtf8(text), order, true, text, true});
        }
        s.Base.append(base);
        s.Window.append(window);
        s.Server.append(server);
    }
    return s;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median of runs timed calls after one warm-up.
double Measure(int runs, const std::function<void()> &work) {
    std::vector<double> times;
    for (int i = 0; i <= runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        if (i > 0)
            times.push_back(t.nsecsElapsed() / 1e6);
    }
    return Median(times);
}

void Row(const char *figure, double ms, const char *target) {
    std::printf("%s\t%.2f\tms\t-\t-\t-\t%s\n", figure, ms, target);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const char *target = "< 1000 ms";
    const Scenario s = Synced(1000, 100, 1);
    int sink = 0;
    // As the engine plans: with the person's deletions (none), so that what
    // the window lacks is looked for.
    static const QList<Deletion> none;
    const auto plan = [&](const QList<SyncedList> &base, const QList<LocalList> &window,
                          const QList<RemoteList> &server) {
        return [&, base, window, server] {
            sink += int(PlanSync(base, window, server, true, &none).Lists.size());
        };
    };

    Row("merge 1000x100: first sync up", Measure(runs, plan({}, s.Window, {})), target);
    Row("merge 1000x100: first sync down", Measure(runs, plan({}, {}, s.Server)), target);
    Row("merge 1000x100: nothing changed", Measure(runs, plan(s.Base, s.Window, s.Server)),
        target);

    // A task added in the window and one edited on the phone in every list.
    QList<LocalList> window = s.Window;
    QList<RemoteList> server = s.Server;
    for (int l = 0; l < window.size(); ++l) {
        window[l].Tasks.insert(50, "new task");
        server[l].Tasks[20].Summary += QStringLiteral(" (phone)");
        server[l].Tasks[20].Text = server[l].Tasks[20].Summary.toUtf8();
        server[l].CTag = QStringLiteral("ctag2");
    }
    Row("merge 1000x100: a change on each side of every list",
        Measure(runs, plan(s.Base, window, server)), target);

    // Every text changed in the window: no unchanged start or end to skip.
    QList<LocalList> rewritten = s.Window;
    for (LocalList &list : rewritten)
        for (AnsiString &text : list.Tasks)
            text += '!';
    Row("merge 1000x100: every task edited in the window",
        Measure(runs, plan(s.Base, rewritten, s.Server)), target);

    // One long list with changes spread over it: the alignment's worst case.
    const auto editEvery = [&](const char *name, int tasks, int step, int seed) {
        const Scenario one = Synced(1, tasks, seed);
        QList<LocalList> spread = one.Window;
        for (int t = 0; t < spread[0].Tasks.size(); t += step)
            spread[0].Tasks[t] += " edited";
        Row(name, Measure(runs, plan(one.Base, spread, one.Server)), target);
    };
    editEvery("merge one list of 100,000 tasks, an edit every 97 tasks", 100000, 97, 2);
    editEvery("merge one list of 2,000 tasks, an edit every 7 tasks", 2000, 7, 3);

    Row("MergeLocal 1000x100: a change on each side", Measure(runs, [&] {
            sink += int(MergeLocal(s.Window, window, rewritten).size());
        }),
        target);
    return sink == 0;
}

#pragma once

#include "SyncEngine.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;
class QTimer;

// When the window syncs with the server: about a second after each change,
// at start, every few minutes, a while after a failure, and soon again when
// the server changed something while a run wrote it. One run at a
// time, on a thread of its own, so that the window never waits for the
// network; a change during a run means one more run after it. It knows
// nothing of the widgets: the window hands it what to sync and takes the
// result in.
class TSyncScheduler : public QObject {
    Q_OBJECT
public:
    // One sync, start to end: Sync::SyncOnce, or a test's stand-in.
    // It reports how far it is through the given report, from its thread.
    using Runner = std::function<Sync::Result(const Sync::Account &, const Sync::SyncState &,
                                              const QList<Sync::LocalList> &,
                                              const std::atomic<bool> *,
                                              const Sync::ProgressReport &)>;
    // What one run works on, taken from the window when it starts.
    struct Job {
        Sync::Account Account;
        Sync::SyncState State;
        QList<Sync::LocalList> Window;
    };

    static constexpr int ChangeDelay = 1000;
    static constexpr int Period = 5 * 60 * 1000;
    static constexpr int RetryDelay = 60 * 1000;
    // How long the close waits for a cancelled run to end.
    static constexpr int StopWait = 3000;
    // At most one progress report reaches the window in this many ms (a
    // new stage always does), so that a sync of thousands of tasks does not
    // flood the event loop.
    static constexpr int ProgressInterval = 100;

    explicit TSyncScheduler(Runner Run, QObject *parent = nullptr);
    // Stops as Stop does.
    ~TSyncScheduler() override;

    // Asked as a run starts: what to sync, or nothing to let this run pass.
    std::function<std::optional<Job>()> OnStart;
    // A run ended (on this object's thread). No run starts until Applied().
    std::function<void(const Job &, const Sync::Result &)> OnFinished;
    // How far the running sync is (on this object's thread, throttled).
    std::function<void(const Sync::Progress &)> OnProgress;

    // A run now, then one every Period.
    void Start();
    // A run ChangeDelay from now, or after the one that runs.
    void Changed();
    // A run now, unless one runs: true when it started.
    bool SyncNow();
    // The window took the last result in, or let it go: the next run may start.
    void Applied();
    // Cancels a running sync and waits at most Wait ms for it; its result
    // is let go. No run starts until Start() again.
    void Stop(int Wait = StopWait);

    // A run is going on, or its result waits to be taken in.
    bool Busy() const { return FBusy; }
    // Runs started so far.
    int Runs() const { return FRuns; }

private:
    void RunNow();
    static Sync::ProgressReport Reporter(QPointer<TSyncScheduler> Self, quint64 Stops);

    Runner FRun;
    QThreadPool *FPool;
    QTimer *FSoon;
    QTimer *FPeriod;
    std::shared_ptr<std::atomic<bool>> FCancel;
    bool FBusy = false;
    bool FAgain = false;
    bool FStopped = false;
    int FRuns = 0;
    // Counts the stops: a run's result from before the last one is let go.
    quint64 FStops = 0;
    // Runs in a row that met a change made on the server meanwhile: each
    // waits twice as long as the one before, up to Period, so that a server
    // that refuses every write is not flooded.
    int FConflicts = 0;
    int ConflictDelay() const;
};

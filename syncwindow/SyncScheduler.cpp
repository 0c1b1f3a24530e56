#include "SyncScheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

TSyncScheduler::TSyncScheduler(Runner Run, QObject *parent)
    : QObject(parent), FRun(std::move(Run)), FPool(new QThreadPool),
      FSoon(new QTimer(this)), FPeriod(new QTimer(this)),
      FCancel(std::make_shared<std::atomic<bool>>(false)) {
    FPool->setMaxThreadCount(1);
    FSoon->setSingleShot(true);
    connect(FSoon, &QTimer::timeout, this, &TSyncScheduler::RunNow);
    FPeriod->setInterval(Period);
    connect(FPeriod, &QTimer::timeout, this, &TSyncScheduler::RunNow);
}

TSyncScheduler::~TSyncScheduler() {
    Stop();
    if (FPool->activeThreadCount() == 0)
        delete FPool;
    // Otherwise a run ignores its cancel flag (a request that hangs): its
    // thread is left to end on its own, holding nothing of this object, so
    // that the program can end without waiting for the network.
}

void TSyncScheduler::Start() {
    FStopped = false;
    FPeriod->start();
    RunNow();
}

void TSyncScheduler::Changed() {
    if (!FStopped)
        FSoon->start(ChangeDelay);
}

void TSyncScheduler::RunNow() {
    if (FStopped)
        return;
    if (FBusy) {
        FAgain = true;
        return;
    }
    std::optional<Job> job = OnStart ? OnStart() : std::nullopt;
    if (!job)
        return;
    FBusy = true;
    ++FRuns;
    FCancel = std::make_shared<std::atomic<bool>>(false);
    QPointer<TSyncScheduler> self(this);
    const Sync::ProgressReport report = Reporter(self, FStops);
    FPool->start([self, run = FRun, job = std::move(*job), cancel = FCancel, stops = FStops, report] {
        Sync::Result result;
        try {
            result = run(job.Account, job.State, job.Window, cancel.get(), report);
        } catch (const std::exception &e) {
            result.Ok = false;
            result.Error = QString::fromUtf8(e.what());
        }
        // Back on the GUI thread, where the scheduler may be gone by then.
        QMetaObject::invokeMethod(
            qApp,
            [self, job, result, stops] {
                if (!self || self->FStopped || self->FStops != stops)
                    return;
                // A failure is tried again later; a sync that met a change
                // made on the server meanwhile has another run merge it soon.
                if (result.Ok)
                    self->FConflicts = result.RunAgain ? self->FConflicts + 1 : 0;
                if (!self->FSoon->isActive() && (!result.Ok || result.RunAgain))
                    self->FSoon->start(result.Ok ? self->ConflictDelay() : RetryDelay);
                if (self->OnFinished)
                    self->OnFinished(job, result);
                else
                    self->Applied();
            },
            Qt::QueuedConnection);
    });
}

// Runs on the sync's thread: passes a report on to this object's thread
// when its stage is new or the last one passed on is ProgressInterval old.
// The reports and the result travel through the same queue, in order.
Sync::ProgressReport TSyncScheduler::Reporter(QPointer<TSyncScheduler> Self, quint64 Stops) {
    auto last = std::make_shared<std::optional<Sync::Progress>>();
    auto clock = std::make_shared<QElapsedTimer>();
    return [Self, Stops, last, clock](const Sync::Progress &Progress) {
        if (*last && (*last)->What == Progress.What && !clock->hasExpired(ProgressInterval))
            return;
        *last = Progress;
        clock->start();
        QMetaObject::invokeMethod(
            qApp,
            [Self, Stops, Progress] {
                if (Self && !Self->FStopped && Self->FStops == Stops && Self->OnProgress)
                    Self->OnProgress(Progress);
            },
            Qt::QueuedConnection);
    };
}

bool TSyncScheduler::SyncNow() {
    if (FStopped || FBusy)
        return false;
    RunNow();
    return FBusy;
}

int TSyncScheduler::ConflictDelay() const {
    return static_cast<int>(std::min<qint64>(qint64(ChangeDelay) << std::min(FConflicts - 1, 20), Period));
}

void TSyncScheduler::Applied() {
    FBusy = false;
    if (FAgain) {
        FAgain = false;
        RunNow();
    }
}

void TSyncScheduler::Stop(int Wait) {
    FStopped = true;
    ++FStops;
    FSoon->stop();
    FPeriod->stop();
    FCancel->store(true);
    FPool->waitForDone(Wait);
    FBusy = false;
    FAgain = false;
}

#include "SyncScheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>

// When syncs run: a second after a change, one at a time, another one for
// the changes made during a run, never on the GUI thread.
class TestSyncScheduler : public QObject {
    Q_OBJECT
private slots:
    void aChangeRunsOneSyncASecondLater();
    void changesDuringARunMeanOneMoreRun();
    void noRunUntilTheResultIsTakenIn();
    void aFailedRunIsTriedAgainLater();
    void conflictsThatRepeatWaitLongerEachTime();
    void stopCancelsTheRunningSyncAndLetsItsResultGo();
    void noJobNoRun();
    void syncNowRunsOneAtATime();
    void progressComesThrottledAndBeforeTheResult();
};

namespace {
// A stand-in for the engine: counts its runs and, while held, waits until
// let go or cancelled.
struct Gate {
    std::atomic<int> Started = 0;
    std::atomic<bool> Held = false;
    std::atomic<bool> SawCancel = false;
    std::atomic<bool> OnGuiThread = false;
    bool Ok = true;
    bool RunAgain = false;
    // Reports of sending this many tasks, one every few microseconds.
    int Reports = 0;

    TSyncScheduler::Runner Runner() {
        return [this](const Sync::Account &, const Sync::SyncState &State,
                      const QList<Sync::LocalList> &Window, const std::atomic<bool> *Cancel,
                      const Sync::ProgressReport &Report) {
            ++Started;
            if (Reports > 0)
                Report({Sync::Progress::Reading, 1, 1});
            for (int i = 0; i < Reports; ++i) {
                Report({Sync::Progress::Sending, i, Reports});
                QThread::usleep(50);
            }
            if (QThread::currentThread() == qApp->thread())
                OnGuiThread = true;
            while (Held && !(Cancel && *Cancel))
                QThread::msleep(5);
            if (Cancel && *Cancel)
                SawCancel = true;
            Sync::Result result;
            result.Ok = Ok && !(Cancel && *Cancel);
            result.Error = result.Ok ? QString() : QStringLiteral("offline");
            result.RunAgain = RunAgain;
            result.Window = Window;
            result.State = State;
            return result;
        };
    }
};

// A scheduler whose results are taken in at once, counting them.
struct Scheduled {
    explicit Scheduled(Gate &gate) : Scheduler(gate.Runner()) {
        Scheduler.OnStart = [] { return std::optional<TSyncScheduler::Job>(TSyncScheduler::Job{}); };
        Scheduler.OnFinished = [this](const TSyncScheduler::Job &, const Sync::Result &Result) {
            ++Finished;
            Failed += !Result.Ok;
            if (TakeIn)
                Scheduler.Applied();
        };
    }
    TSyncScheduler Scheduler;
    int Finished = 0;
    int Failed = 0;
    bool TakeIn = true;
};
} // namespace

void TestSyncScheduler::aChangeRunsOneSyncASecondLater() {
    Gate gate;
    Scheduled s(gate);
    s.Scheduler.Changed();
    s.Scheduler.Changed();
    QCoreApplication::processEvents();
    // Not at once: the user may be typing on.
    QCOMPARE(gate.Started.load(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(s.Finished, 1, 5000);
    QVERIFY(!gate.OnGuiThread);
    // Two changes in a row were one run.
    QTest::qWait(TSyncScheduler::ChangeDelay + 300);
    QCOMPARE(gate.Started.load(), 1);
    QVERIFY(!s.Scheduler.Busy());
}

void TestSyncScheduler::changesDuringARunMeanOneMoreRun() {
    Gate gate;
    gate.Held = true;
    Scheduled s(gate);
    s.Scheduler.Start();
    QTRY_COMPARE(gate.Started.load(), 1);
    for (int i = 0; i < 3; ++i) {
        s.Scheduler.Changed();
        QTest::qWait(TSyncScheduler::ChangeDelay / 2);
    }
    // The change delay has passed: the run that is due waits for the one that runs.
    QTest::qWait(TSyncScheduler::ChangeDelay + 200);
    QCOMPARE(gate.Started.load(), 1);
    gate.Held = false;
    QTRY_COMPARE_WITH_TIMEOUT(s.Finished, 2, 5000);
    QTest::qWait(TSyncScheduler::ChangeDelay + 300);
    QCOMPARE(gate.Started.load(), 2);
}

// While the window waits to take a result in (an editor is open), no run
// starts from a state that is not its own yet.
void TestSyncScheduler::noRunUntilTheResultIsTakenIn() {
    Gate gate;
    Scheduled s(gate);
    s.TakeIn = false;
    s.Scheduler.Start();
    QTRY_COMPARE(s.Finished, 1);
    s.Scheduler.Changed();
    QTest::qWait(TSyncScheduler::ChangeDelay + 300);
    QCOMPARE(gate.Started.load(), 1);
    QVERIFY(s.Scheduler.Busy());
    s.Scheduler.Applied();
    QTRY_COMPARE(gate.Started.load(), 2);
}

void TestSyncScheduler::aFailedRunIsTriedAgainLater() {
    Gate gate;
    gate.Ok = false;
    Scheduled s(gate);
    s.Scheduler.Start();
    QTRY_COMPARE(s.Failed, 1);
    QVERIFY(!s.Scheduler.Busy());
    // No change, yet a retry is due: the scheduler did not give up.
    QTest::qWait(TSyncScheduler::ChangeDelay + 300);
    QCOMPARE(gate.Started.load(), 1);
    bool retryDue = false;
    for (const QTimer *timer : s.Scheduler.findChildren<QTimer *>())
        retryDue = retryDue || (timer->isActive() && timer->isSingleShot() &&
                                timer->interval() == TSyncScheduler::RetryDelay);
    QVERIFY(retryDue);
}

// A server that refuses every write as changed meanwhile: the runs after
// it come 1, 2, then 4 seconds apart, not one a second.
void TestSyncScheduler::conflictsThatRepeatWaitLongerEachTime() {
    Gate gate;
    gate.RunAgain = true;
    Scheduled s(gate);
    s.Scheduler.Start();
    QTRY_COMPARE_WITH_TIMEOUT(s.Finished, 3, 3 * TSyncScheduler::ChangeDelay + 3000);
    // The fourth waits 4 seconds after the third: not there 2.5 seconds on.
    QTest::qWait(5 * TSyncScheduler::ChangeDelay / 2);
    QCOMPARE(gate.Started.load(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(s.Finished, 4, 4 * TSyncScheduler::ChangeDelay);
    s.Scheduler.Stop();
}

void TestSyncScheduler::stopCancelsTheRunningSyncAndLetsItsResultGo() {
    Gate gate;
    gate.Held = true;
    Scheduled s(gate);
    s.Scheduler.Start();
    QTRY_COMPARE(gate.Started.load(), 1);
    s.Scheduler.Stop();
    QVERIFY(gate.SawCancel);
    QTest::qWait(100);
    QCOMPARE(s.Finished, 0);
    s.Scheduler.Changed();
    QTest::qWait(TSyncScheduler::ChangeDelay + 300);
    QCOMPARE(gate.Started.load(), 1);
}

void TestSyncScheduler::noJobNoRun() {
    Gate gate;
    Scheduled s(gate);
    s.Scheduler.OnStart = [] { return std::optional<TSyncScheduler::Job>(); };
    s.Scheduler.Start();
    QTest::qWait(50);
    QCOMPARE(gate.Started.load(), 0);
    QVERIFY(!s.Scheduler.Busy());
}

// "Synchronise now" starts a run at once, but never a second one beside
// it, nor one queued behind it.
void TestSyncScheduler::syncNowRunsOneAtATime() {
    Gate gate;
    gate.Held = true;
    Scheduled s(gate);
    QVERIFY(s.Scheduler.SyncNow());
    QTRY_COMPARE(gate.Started.load(), 1);
    QVERIFY(!s.Scheduler.SyncNow());
    gate.Held = false;
    QTRY_COMPARE(s.Finished, 1);
    QTest::qWait(TSyncScheduler::ChangeDelay + 300);
    QCOMPARE(gate.Started.load(), 1);
    QVERIFY(s.Scheduler.SyncNow());
    QTRY_COMPARE(s.Finished, 2);
    s.Scheduler.Stop();
    QVERIFY(!s.Scheduler.SyncNow());
}

// Thousands of reports from the sync's thread reach the window as a few,
// each stage's first among them, counting up, all before the result.
void TestSyncScheduler::progressComesThrottledAndBeforeTheResult() {
    Gate gate;
    gate.Reports = 5000;
    Scheduled s(gate);
    QList<Sync::Progress> seen;
    int seenAtFinish = -1;
    s.Scheduler.OnProgress = [&](const Sync::Progress &p) {
        QVERIFY(QThread::currentThread() == qApp->thread());
        seen << p;
    };
    const auto finished = s.Scheduler.OnFinished;
    s.Scheduler.OnFinished = [&](const TSyncScheduler::Job &job, const Sync::Result &result) {
        seenAtFinish = int(seen.size());
        finished(job, result);
    };
    QElapsedTimer clock;
    clock.start();
    QVERIFY(s.Scheduler.SyncNow());
    QTRY_COMPARE_WITH_TIMEOUT(s.Finished, 1, 30000);
    const qint64 elapsed = clock.elapsed();
    QTest::qWait(50);
    QCOMPARE(seenAtFinish, int(seen.size()));
    QVERIFY(seen.size() >= 2);
    QVERIFY2(seen.size() <= elapsed / TSyncScheduler::ProgressInterval + 2,
             qPrintable(QStringLiteral("%1 reports in %2 ms").arg(seen.size()).arg(elapsed)));
    QCOMPARE(seen[0], (Sync::Progress{Sync::Progress::Reading, 1, 1}));
    QCOMPARE(seen[1], (Sync::Progress{Sync::Progress::Sending, 0, 5000}));
    for (qsizetype i = 2; i < seen.size(); ++i)
        QVERIFY(seen[i].What == Sync::Progress::Sending && seen[i].Done > seen[i - 1].Done);
}

QTEST_MAIN(TestSyncScheduler)
#include "tst_syncscheduler.moc"

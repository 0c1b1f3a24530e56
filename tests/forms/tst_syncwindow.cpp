#include "FormFixture.h"
#include "SyncStateFile.h"
#include "TestFiles.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <mutex>
#include <utility>

// The window's side of the sync: the menu item, nothing at all without an
// account, and a sync's result taken into the panes. The engine is stood in
// for by a runner that returns the lists a test chooses: the window's logic
// is under test here, the engine has tests of its own against real servers.
class TestSyncWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    // These two come first: once loaded, the sync's library stays.
    void aMissingOrDamagedLibraryIsTold_data();
    void aMissingOrDamagedLibraryIsTold();
    void theLibrariesLoadOnlyWithAnAccount();
    void menuItemAboveExitAndReachableByKeyboard();
    void withoutAnAccountNothingRuns();
    void resultTakenIn_data();
    void resultTakenIn();
    void rowsTheSyncRemovedLeaveTheUndoStack_data();
    void rowsTheSyncRemovedLeaveTheUndoStack();
    void anOpenEditorDefersTheResult();
    void deletionsAndUndoWhileASyncRuns_data();
    void deletionsAndUndoWhileASyncRuns();
    void stateWrittenOnlyAfterTheStoreWasSaved();
    void deletionsAreKeptUntilASyncTookThem();
    void takeBacksStayWithTheirAccount_data();
    void takeBacksStayWithTheirAccount();
    void undoTakesBackAListLeftOnTheServer_data();
    void undoTakesBackAListLeftOnTheServer();
    void aDeletionNamesWhatItTakes_data();
    void aDeletionNamesWhatItTakes();
    void aSyncThatChangesNothingLeavesTheStoreAlone();
    void aFailureIsShownOnceUntilASyncSucceeds();
    void whatASyncTellsIsShownAndKept();
    void stopSynchronisingForgetsTheAccount();
};

namespace {
using Sync::LocalList;

// The server as the stand-in runner sees it: what it makes of the window's
// lists, whether it answers, and a gate that holds a run until let go.
struct StandIn {
    std::mutex Lock;
    std::function<QList<LocalList>(const QList<LocalList> &)> Server;
    QString Error; // a failure when set
    QHash<quint64, Sync::Reopening> Completed; // tasks the run completed
    QList<quint64> Overridden; // deletions another device's change overrode
    QStringList Notices; // what each run tells
    QList<Sync::Trouble> Troubles; // what each run's state keeps as told
    // Lists the next run leaves on the server for the person's deletions,
    // and the state's records of them; taken by that run.
    QHash<quint64, Sync::LeftTasks> ListsLeft;
    QList<Sync::LeftList> LeftBehind;
    std::atomic<bool> Held = false;
    // Each run leaves the window's lists as the last synced copy, list n at
    // "/<name>/" and its task i with the UID "<name>#i".
    std::atomic<bool> Remember = false;
    std::atomic<int> Started = 0;
    std::atomic<int> Ended = 0;

    Sync::Result Run(const Sync::SyncState &State, const QList<LocalList> &Window,
                     const std::atomic<bool> *Cancel) {
        ++Started;
        while (Held && !(Cancel && *Cancel))
            QThread::msleep(5);
        Sync::Result result;
        {
            std::lock_guard guard(Lock);
            result.Ok = Error.isEmpty() && !(Cancel && *Cancel);
            result.Error = result.Ok ? QString() : Error;
            result.Window = Server ? Server(Window) : Window;
            result.Completed = Completed;
            result.Overridden = Overridden;
            result.Notices = Notices;
            result.State = State;
            if (Remember) {
                result.State.Lists.clear();
                for (const LocalList &list : std::as_const(result.Window)) {
                    const QString name = QString::fromUtf8(list.Name);
                    Sync::SyncedList synced;
                    synced.Url = QLatin1Char('/') + name + QLatin1Char('/');
                    synced.Name = list.Name;
                    for (qsizetype i = 0; i < list.Tasks.size(); ++i)
                        synced.Tasks.append({name + QLatin1Char('#') + QString::number(i), {}, {},
                                             list.Tasks[i], {}, 0});
                    result.State.Lists.append(synced);
                }
            }
            if (!Troubles.isEmpty())
                result.State.Troubles = Troubles;
            result.ListsLeft = std::exchange(ListsLeft, {});
            if (!LeftBehind.isEmpty())
                result.State.LeftBehind = std::exchange(LeftBehind, {});
        }
        if (result.Ok)
            result.State.LastSync = QDateTime::currentDateTimeUtc();
        ++Ended;
        return result;
    }
    void Serve(std::function<QList<LocalList>(const QList<LocalList> &)> server) {
        std::lock_guard guard(Lock);
        Server = std::move(server);
    }
    void Fail(const QString &error) {
        std::lock_guard guard(Lock);
        Error = error;
    }
};
StandIn *Stand = nullptr;

QList<LocalList> Lists(std::initializer_list<std::pair<const char *, QList<AnsiString>>> lists) {
    QList<LocalList> result;
    for (const auto &[name, tasks] : lists)
        result.append({AnsiString(name), tasks});
    return result;
}

// Lists written as FormFixture::model() shows them: "A: a1, a2 | B:".
QList<LocalList> ListsShown(const QString &model) {
    QList<LocalList> result;
    for (const QString &list : model.split(QStringLiteral(" | "))) {
        const qsizetype colon = list.indexOf(u':');
        LocalList local{list.left(colon).toUtf8(), {}};
        for (const QString &task : list.mid(colon + 1).split(u',', Qt::SkipEmptyParts))
            local.Tasks.append(task.trimmed().toUtf8());
        result.append(local);
    }
    return result;
}


// A data folder whose state file names an account, as the dialog leaves it.
struct AccountSetUp {
    AccountSetUp() {
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        QDir().mkpath(QFileInfo(Sync::StateFilePath()).absolutePath());
        Sync::SyncState state;
        state.Server = QUrl(QStringLiteral("http://localhost:5232/"));
        state.User = QStringLiteral("me");
        Sync::WriteState(Sync::StateFilePath(), state);
    }
    QTemporaryDir home;
};

// The sync's library and the libraries only it needs.
const QStringList SyncLibraries = {QStringLiteral("/sync.so"), QStringLiteral("/libical.so"),
                                   QStringLiteral("/libqt6keychain.so"),
                                   QStringLiteral("/libsecret-1.so")};

// The libraries of Names that this process has mapped.
QStringList Mapped(const QStringList &Names) {
    const QByteArray maps = ReadFile(QStringLiteral("/proc/self/maps"));
    QStringList mapped;
    for (const QString &name : Names)
        if (maps.contains(name.toUtf8()))
            mapped << name;
    return mapped;
}

// Opens File > "Synchronise…" and returns the texts its labels show.
QString DialogTexts(FormFixture &f) {
    QString texts;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            texts += label->text() + QLatin1Char('\n');
        dialog->reject();
    });
    poll.start(20);
    f.form->Synchronise1Click(nullptr);
    return texts;
}

// Waits until Count runs have ended and their results were taken in.
bool SyncsDone(FormFixture &f, int count) {
    return QTest::qWaitFor(
        [&] {
            return Stand->Ended >= count && f.form->SyncScheduler() &&
                   !f.form->SyncScheduler()->Busy();
        },
        10000);
}

// A window with an account, lists A (a1, a2) and B (b1), A current, and
// all of it synced.
void SyncedAB(FormFixture &f) {
    QVERIFY(QTest::qWaitFor([&] { return f.form->SyncScheduler() != nullptr; }, 10000));
    QVERIFY(SyncsDone(f, 1));
    f.addList(QStringLiteral("A"));
    f.addTask(QStringLiteral("a1"));
    f.addTask(QStringLiteral("a2"));
    f.addList(QStringLiteral("B"));
    f.addTask(QStringLiteral("b1"));
    f.clickRow(f.form->ListView1, 0);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const int before = Stand->Started;
    QVERIFY(QTest::qWaitFor([&] { return Stand->Started > before; }, 10000));
    QVERIFY(SyncsDone(f, Stand->Started));
}

// Runs one sync of the window, holding it while During runs.
void SyncHolding(FormFixture &f, const std::function<void()> &During) {
    Stand->Held = true;
    const int before = Stand->Started;
    f.form->SyncScheduler()->Changed();
    QVERIFY(QTest::qWaitFor([&] { return Stand->Started > before; }, 10000));
    During();
    Stand->Held = false;
    QVERIFY(SyncsDone(f, before + 1));
}

} // namespace

void TestSyncWindow::initTestCase() {
    // No secret store for these tests: the password is asked for, and the
    // stand-in's prompt gives it. (The store itself: tst_syncpassword.)
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/plenwick-test-bus");
    TForm1::AskPassword = [](const QString &) { return std::optional<QString>(QStringLiteral("pw")); };
    TForm1::SyncRunner = [](const Sync::Account &, const Sync::SyncState &State,
                            const QList<LocalList> &Window, const std::atomic<bool> *Cancel,
                            const Sync::ProgressReport &) {
        return Stand->Run(State, Window, Cancel);
    };
}

void TestSyncWindow::init() {
    Stand = new StandIn;
}

void TestSyncWindow::cleanup() {
    Stand->Held = false;
    // The windows of the test are gone by now, and so are their runs.
    delete Stand;
    Stand = nullptr;
}

void TestSyncWindow::aMissingOrDamagedLibraryIsTold_data() {
    QTest::addColumn<qsizetype>("size"); // of the real library's start; -1: no file
    QTest::newRow("missing") << qsizetype(-1);
    QTest::newRow("cut short") << qsizetype(4096);
}

// The window goes on without the sync, says why at start and in the
// dialog, and keeps the account.
void TestSyncWindow::aMissingOrDamagedLibraryIsTold() {
    QFETCH(qsizetype, size);
    const QByteArray real = qgetenv("PLENWICK_SYNC_LIBRARY");
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("sync.so"));
    if (size >= 0) {
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ReadFile(QString::fromUtf8(real)).left(size));
    }
    qputenv("PLENWICK_SYNC_LIBRARY", broken.toUtf8());
    const auto restore = qScopeGuard([&] { qputenv("PLENWICK_SYNC_LIBRARY", real); });
    AccountSetUp account;
    FormFixture f(account.home.path());
    QTRY_COMPARE(f.messages.size(), size_t(1));
    QVERIFY2(f.messages[0].Text.contains(broken), qPrintable(f.messages[0].Text));
    QVERIFY(!f.form->SyncScheduler());
    QVERIFY(f.form->TRAY1->ToolTip().startsWith("Plenwick: not synchronised: Plenwick cannot"));

    QVERIFY(DialogTexts(f).contains(broken + QStringLiteral(" could not be loaded")));
    f.form->Close();
    QCOMPARE(Sync::ReadState(Sync::StateFilePath()).User, QStringLiteral("me"));
    QCOMPARE(Mapped(SyncLibraries), QStringList());
}

// A start without an account maps none of the sync's libraries; one with
// an account maps them all.
void TestSyncWindow::theLibrariesLoadOnlyWithAnAccount() {
    {
        QTemporaryDir home;
        FormFixture f(home.path());
        QVERIFY(f.activations > 0);
        f.addList(QStringLiteral("A"));
        f.form->Close();
        QCOMPARE(Mapped(SyncLibraries), QStringList());
    }
    AccountSetUp account;
    FormFixture f(account.home.path());
    QVERIFY(QTest::qWaitFor([&] { return f.form->SyncScheduler() != nullptr; }, 10000));
    QCOMPARE(Mapped(SyncLibraries), SyncLibraries);
}

void TestSyncWindow::menuItemAboveExitAndReachableByKeyboard() {
    FormFixture f;
    const QList<QAction *> file = f.form->File1->Menu()->actions();
    const qsizetype exit = file.indexOf(f.form->Exit1->Action());
    QVERIFY(exit > 0);
    QCOMPARE(file[exit - 1], f.form->Synchronise1->Action());
    // Alt+F, then up past Exit, and Enter opens the dialog.
    QString opened;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget(); modal && opened.isEmpty()) {
            opened = modal->objectName();
            qobject_cast<QDialog *>(modal)->reject();
        }
    });
    poll.start(20);
    QTest::keyClick(f.form.get(), Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(f.form->File1->Menu()->isVisible());
    QTest::keyClick(f.form->File1->Menu(), Qt::Key_Up);
    QTest::keyClick(f.form->File1->Menu(), Qt::Key_Up);
    QTRY_COMPARE(f.form->File1->Menu()->activeAction(), f.form->Synchronise1->Action());
    QTest::keyClick(f.form->File1->Menu(), Qt::Key_Return);
    // (That it belongs to the window: tst_dialogs.)
    QTRY_COMPARE(opened, QStringLiteral("SyncDialog"));
}

// No state file, no scheduler, no run, whatever the user does.
void TestSyncWindow::withoutAnAccountNothingRuns() {
    QTemporaryDir home;
    FormFixture f(home.path());
    f.addList(QStringLiteral("A"));
    f.addTask(QStringLiteral("a1"));
    QTest::qWait(TSyncScheduler::ChangeDelay + 500);
    QCOMPARE(Stand->Started.load(), 0);
    QVERIFY(!f.form->SyncScheduler());
    QVERIFY(f.form->findChildren<TSyncScheduler *>().isEmpty());
    f.form->Close();
    QVERIFY(QFile::exists(TRegistry::FileName(HKEY_LOCAL_MACHINE)));
    QVERIFY(!QFile::exists(Sync::StateFilePath()));
    QCOMPARE(f.form->TRAY1->ToolTip(), AnsiString());
}

void TestSyncWindow::resultTakenIn_data() {
    QTest::addColumn<int>("meanwhile");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nothing changed meanwhile: the server's lists")
        << 0 << "A: a1, a2, s1 | C: c1";
    QTest::newRow("a task added meanwhile stays") << 1 << "A: a1, a2, m1, s1 | C: c1";
    QTest::newRow("a list added meanwhile stays") << 2 << "A: a1, a2, s1 | C: c1 | D:";
    QTest::newRow("a task changed meanwhile stays") << 3 << "A: mine, a2, s1 | C: c1";
}

// The server added s1 to A, removed B and added C. The result is taken in
// place: A keeps its row and stays current, and what the user did while
// the sync ran is merged in, not lost.
void TestSyncWindow::resultTakenIn() {
    QFETCH(int, meanwhile);
    QFETCH(QString, shown);
    AccountSetUp account;
    FormFixture f(account.home.path());
    SyncedAB(f);
    TListItem *a = f.form->ListView1->Items()->Item(0);
    Stand->Serve([](const QList<LocalList> &) {
        return Lists({{"A", {"a1", "a2", "s1"}}, {"C", {"c1"}}});
    });
    SyncHolding(f, [&] {
        if (meanwhile == 1) {
            f.addTask(QStringLiteral("m1"));
        } else if (meanwhile == 2) {
            f.addList(QStringLiteral("D"));
            f.clickRow(f.form->ListView1, 0);
            QTest::qWait(QApplication::doubleClickInterval() + 50);
        } else if (meanwhile == 3) {
            f.form->listview2->setFocus();
            f.form->listview2->selectRow(0);
            QTest::keyClick(f.form->listview2, Qt::Key_F2);
            QVERIFY(f.type(QStringLiteral("mine")));
        }
    });
    Stand->Serve({});
    QCOMPARE(f.model(), shown);
    QCOMPARE(f.form->ListView1->Items()->Item(0), a);
    QCOMPARE(CurrentList, 0);
    QCOMPARE(f.shownTasks(), f.storedTasks(0));
    // What the window shows is in the store after the save.
    f.form->Close();
    const QByteArray store = ReadFile(TRegistry::FileName(HKEY_LOCAL_MACHINE));
    QVERIFY(store.contains("\"Name\"=\"C\""));
    QVERIFY(!store.contains("\"Name\"=\"B\""));
}

void TestSyncWindow::rowsTheSyncRemovedLeaveTheUndoStack_data() {
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("afterUndo");
    QTest::newRow("B removed on the server: its task's undo entry goes") << true << "A: a1, a2";
    QTest::newRow("B kept, a list added before it: the undo entry stays")
        << false << "A: a1, a2 | N: n1 | B: b1";
}

// Deleted rows are held by the undo stack by pointer: a sync that removes
// their list drops those entries, one that keeps it leaves them valid.
void TestSyncWindow::rowsTheSyncRemovedLeaveTheUndoStack() {
    QFETCH(bool, removed);
    QFETCH(QString, afterUndo);
    AccountSetUp account;
    FormFixture f(account.home.path());
    SyncedAB(f);
    // B current, its task deleted, synced.
    f.clickRow(f.form->ListView1, 1);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    f.form->listview2->setFocus();
    f.form->listview2->selectRow(0);
    QTest::keyClick(f.form->listview2, Qt::Key_Delete);
    QCOMPARE(f.model(), QStringLiteral("A: a1, a2 | B:"));
    if (removed)
        Stand->Serve([](const QList<LocalList> &) { return Lists({{"A", {"a1", "a2"}}}); });
    else
        Stand->Serve([](const QList<LocalList> &) {
            return Lists({{"A", {"a1", "a2"}}, {"N", {"n1"}}, {"B", {}}});
        });
    SyncHolding(f, [] {});
    Stand->Serve([](const QList<LocalList> &w) { return w; });
    QCOMPARE(CurrentList, removed ? -1 : 2);
    QTest::keyClick(f.form.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.model(), afterUndo);
}

// A result waits while an editor is open, then is taken in with what was typed.
void TestSyncWindow::anOpenEditorDefersTheResult() {
    AccountSetUp account;
    FormFixture f(account.home.path());
    SyncedAB(f);
    Stand->Serve([](const QList<LocalList> &) {
        return Lists({{"A", {"a1", "a2", "s1"}}, {"B", {"b1"}}});
    });
    Stand->Held = true;
    const int before = Stand->Started;
    f.form->SyncScheduler()->Changed();
    QVERIFY(QTest::qWaitFor([&] { return Stand->Started > before; }, 10000));
    f.ctrl(Qt::Key_T);
    QVERIFY(f.editor());
    Stand->Held = false;
    QVERIFY(QTest::qWaitFor([&] { return Stand->Ended > before; }, 10000));
    QTest::qWait(500);
    QVERIFY(f.editor());
    QCOMPARE(f.model(), QStringLiteral("A: a1, a2 | B: b1"));
    QVERIFY(f.form->SyncScheduler()->Busy());
    QVERIFY(f.type(QStringLiteral("typed")));
    QTRY_COMPARE(f.model(), QStringLiteral("A: a1, a2, typed, s1 | B: b1"));
    QCOMPARE(f.shownTasks(), f.storedTasks(0));
}

void TestSyncWindow::deletionsAndUndoWhileASyncRuns_data() {
    QTest::addColumn<bool>("deletedBefore"); // a2 deleted before the sync started
    QTest::addColumn<QString>("meanwhile");  // what the person does while it runs
    QTest::addColumn<QString>("server");     // the lists the sync leaves
    QTest::addColumn<QString>("sync");       // what the sync did with the deletion before
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("afterUndo");  // after one more Ctrl+Z
    QTest::addColumn<int>("deletions");      // kept for the next sync
    QTest::addColumn<int>("reopenings");     // kept for the next sync
    const QString synced = QStringLiteral("A: a1, a2 | B: b1");
    QTest::newRow("task deleted, left alone by the sync: still deleted, for the next sync")
        << false << "delete a2" << synced << "" << "A: a1 | B: b1" << synced << 1 << 0;
    QTest::newRow("task deleted, changed by the sync: the change, with nothing to undo")
        << false << "delete a2" << "A: a1, A2 | B: b1" << "" << "A: a1, A2 | B: b1"
        << "A: a1, A2 | B: b1" << 0 << 0;
    QTest::newRow("list deleted, changed by the sync: back, with nothing to undo")
        << false << "delete B" << "A: a1, a2 | B: b1, s1" << "" << "A: a1, a2 | B: b1, s1"
        << "A: a1, a2 | B: b1, s1" << 0 << 0;
    QTest::newRow("deletion undone, the sync completed the task: reopened by the next sync")
        << true << "undo" << "A: a1 | B: b1" << "completed" << synced << synced << 0 << 1;
    QTest::newRow("deletion undone, changed elsewhere: the change, once")
        << true << "undo" << "A: a1, A2 | B: b1" << "overridden" << "A: a1, A2 | B: b1"
        << "A: a1, A2 | B: b1" << 0 << 0;
}

// What the person deletes or brings back while a sync runs is neither lost
// nor doubled when the sync's result comes in, nor by a Ctrl+Z afterwards,
// and the next sync carries out what is left of it.
void TestSyncWindow::deletionsAndUndoWhileASyncRuns() {
    QFETCH(bool, deletedBefore);
    QFETCH(QString, meanwhile);
    QFETCH(QString, server);
    QFETCH(QString, sync);
    QFETCH(QString, shown);
    QFETCH(QString, afterUndo);
    QFETCH(int, deletions);
    QFETCH(int, reopenings);
    AccountSetUp account;
    FormFixture f(account.home.path());
    SyncedAB(f);
    const auto deleteRow = [&](TListView *pane, int row) {
        pane->setFocus();
        pane->selectRow(row);
        QTest::keyClick(pane, Qt::Key_Delete);
    };
    if (deletedBefore) {
        deleteRow(f.form->listview2, 1);
        QCOMPARE(f.form->SyncState().Deleted.size(), 1);
        const quint64 id = f.form->SyncState().Deleted[0].Id;
        std::lock_guard guard(Stand->Lock);
        if (sync == QStringLiteral("completed"))
            Stand->Completed.insert(id, {QStringLiteral("/a/a2.ics"), QStringLiteral("a2-uid"), "A", "a2"});
        else
            Stand->Overridden = {id};
    }
    const QList<LocalList> lists = ListsShown(server);
    Stand->Serve([lists](const QList<LocalList> &) { return lists; });
    SyncHolding(f, [&] {
        if (meanwhile == QStringLiteral("delete a2"))
            deleteRow(f.form->listview2, 1);
        else if (meanwhile == QStringLiteral("delete B"))
            deleteRow(f.form->ListView1, 1);
        else
            f.ctrl(Qt::Key_Z);
    });
    Stand->Serve({});
    QCOMPARE(f.model(), shown);
    QCOMPARE(f.form->SyncState().Deleted.size(), deletions);
    QCOMPARE(f.form->SyncState().Reopened.size(), reopenings);
    if (reopenings > 0) {
        QCOMPARE(f.form->SyncState().Reopened[0].Uid, QStringLiteral("a2-uid"));
        QCOMPARE(f.form->SyncState().Reopened[0].List, AnsiString("A"));
    }
    f.ctrl(Qt::Key_Z);
    QCOMPARE(f.model(), afterUndo);
}

// The state goes with the lists the store holds: a store that cannot be
// written keeps the old state file; the next save that succeeds writes both.
// Each deletion is kept for the sync, and saved with the store, until a
// sync that started after it took it. Ctrl+Z before that forgets it; after
// it, the next sync reopens the task that sync completed.
void TestSyncWindow::deletionsAreKeptUntilASyncTookThem() {
    AccountSetUp account;
    FormFixture f(account.home.path());
    SyncedAB(f);
    const auto deleteTask = [&](int row) {
        f.form->listview2->setFocus();
        f.form->listview2->selectRow(row);
        QTest::keyClick(f.form->listview2, Qt::Key_Delete);
    };
    deleteTask(1);
    QCOMPARE(f.form->SyncState().Deleted.size(), 1);
    QCOMPARE(f.form->SyncState().Deleted[0].List, AnsiString("A"));
    QCOMPARE(f.form->SyncState().Deleted[0].Task, std::optional<AnsiString>("a2"));
    f.ctrl(Qt::Key_Z);
    QVERIFY(f.form->SyncState().Deleted.isEmpty());
    QCOMPARE(f.model(), QStringLiteral("A: a1, a2 | B: b1"));

    Stand->Held = true;
    const int before = Stand->Started;
    deleteTask(1);
    QCOMPARE(f.form->SyncState().Deleted.size(), 1);
    const quint64 id = f.form->SyncState().Deleted[0].Id;
    QTRY_COMPARE_WITH_TIMEOUT(Sync::ReadState(Sync::StateFilePath()).Deleted,
                              f.form->SyncState().Deleted, 5000);
    {
        std::lock_guard guard(Stand->Lock);
        Stand->Completed.insert(id, {QStringLiteral("/a/a2.ics"), QStringLiteral("a2-uid"), "A", "a2"});
    }
    QVERIFY(QTest::qWaitFor([&] { return Stand->Started > before; }, 10000));
    Stand->Held = false;
    QVERIFY(SyncsDone(f, Stand->Started));
    QTRY_VERIFY_WITH_TIMEOUT(f.form->SyncState().Deleted.isEmpty(), 5000);
    f.ctrl(Qt::Key_Z);
    QCOMPARE(f.model(), QStringLiteral("A: a1, a2 | B: b1"));
    QCOMPARE(f.form->SyncState().Reopened.size(), 1);
    QCOMPARE(f.form->SyncState().Reopened[0].Uid, QStringLiteral("a2-uid"));
    QCOMPARE(f.form->SyncState().Reopened[0].List, AnsiString("A"));
}

void TestSyncWindow::takeBacksStayWithTheirAccount_data() {
    QTest::addColumn<bool>("list"); // a list the sync left there, else a task it completed
    QTest::newRow("a task completed on the old server") << false;
    QTest::newRow("a list left on the old server") << true;
}

// A deletion a sync carried out on one account, undone after another
// account was set up: the row comes back here, and nothing is queued to be
// reopened or taken back on the new server, which never had it.
void TestSyncWindow::takeBacksStayWithTheirAccount() {
    QFETCH(bool, list);
    AccountSetUp account;
    FormFixture f(account.home.path());
    SyncedAB(f);
    const auto deleteRow = [](auto *view) {
        view->setFocus();
        view->selectRow(1);
        QTest::keyClick(view, Qt::Key_Delete);
    };
    if (list)
        deleteRow(f.form->ListView1);
    else
        deleteRow(f.form->listview2);
    QCOMPARE(f.form->SyncState().Deleted.size(), 1);
    const quint64 id = f.form->SyncState().Deleted[0].Id;
    {
        std::lock_guard guard(Stand->Lock);
        if (list)
            Stand->ListsLeft.insert(id, {QStringLiteral("/b/"), {{QStringLiteral("/b/b1.ics"), QStringLiteral("b1-uid"), "B", "b1"}}});
        else
            Stand->Completed.insert(id, {QStringLiteral("/a/a2.ics"), QStringLiteral("a2-uid"), "A", "a2"});
    }
    SyncHolding(f, [] {});
    QTRY_VERIFY_WITH_TIMEOUT(f.form->SyncState().Deleted.isEmpty(), 5000);
    {
        // The stand-in tells each run what it completed; the new account's
        // runs completed nothing.
        std::lock_guard guard(Stand->Lock);
        Stand->Completed.clear();
    }

    QTimer poll;
    connect(&poll, &QTimer::timeout, [] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != QLatin1String("SyncDialog"))
            return;
        modal->findChild<QLineEdit *>(QStringLiteral("Server"))->setText(QStringLiteral("http://localhost:5233/"));
        modal->findChild<QLineEdit *>(QStringLiteral("User"))->setText(QStringLiteral("other"));
        modal->findChild<QLineEdit *>(QStringLiteral("Password"))->setText(QStringLiteral("pw"));
        static_cast<QDialog *>(modal)->accept();
    });
    poll.start(20);
    f.form->Synchronise1->Click();
    poll.stop();
    QCOMPARE(f.form->SyncState().User, QStringLiteral("other"));
    f.form->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(f.form.get()));
    f.ctrl(Qt::Key_Z);
    QCOMPARE(f.model(), QStringLiteral("A: a1, a2 | B: b1"));
    QVERIFY(f.form->SyncState().Reopened.isEmpty());
    QVERIFY(f.form->SyncState().LeftBehind.isEmpty());
}

void TestSyncWindow::aDeletionNamesWhatItTakes_data() {
    QTest::addColumn<QString>("renamed"); // "task" a2, "list" B, or nothing, before the deletion
    QTest::addColumn<bool>("whileASyncRuns");
    QTest::addColumn<bool>("list");       // the deletion: list B, else task 1 of A
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("place");
    QTest::newRow("a task renamed, then deleted: the UID the last sync knew")
        << "task" << false << false << "A#1" << "" << -1;
    QTest::newRow("a list renamed, then deleted: the address the last sync knew")
        << "list" << false << true << "" << "/B/" << -1;
    QTest::newRow("a task deleted while a sync runs: also its place when the sync started")
        << "" << true << false << "A#1" << "" << 1;
    QTest::newRow("a task renamed, then deleted while a sync runs")
        << "task" << true << false << "A#1" << "" << 1;
}

// A deletion names what the last sync knew it as, and while a sync runs, its
// place in the lists that sync started from: a rename before it, or another
// task of the same text, does not hide which one it took.
void TestSyncWindow::aDeletionNamesWhatItTakes() {
    QFETCH(QString, renamed);
    QFETCH(bool, whileASyncRuns);
    QFETCH(bool, list);
    QFETCH(QString, uid);
    QFETCH(QString, url);
    QFETCH(int, place);
    AccountSetUp account;
    FormFixture f(account.home.path());
    Stand->Remember = true;
    SyncedAB(f);
    QCOMPARE(f.form->SyncState().Lists.size(), 2);
    TListView *pane = list ? f.form->ListView1 : f.form->listview2;
    const auto rename = [&](TListView *in, const QString &text) {
        in->setFocus();
        in->selectRow(1);
        QTest::keyClick(in, Qt::Key_F2);
        QVERIFY(f.type(text));
    };
    if (renamed == QStringLiteral("task"))
        rename(f.form->listview2, QStringLiteral("A2"));
    else if (renamed == QStringLiteral("list"))
        rename(f.form->ListView1, QStringLiteral("C"));
    const auto deleteAndLook = [&] {
        pane->setFocus();
        pane->selectRow(1);
        QTest::keyClick(pane, Qt::Key_Delete);
        QCOMPARE(f.form->SyncState().Deleted.size(), 1);
        const Sync::Deletion &made = f.form->SyncState().Deleted[0];
        QCOMPARE(made.Uid, uid);
        QCOMPARE(made.Url, url);
        QCOMPARE(made.Place, place);
    };
    if (whileASyncRuns)
        SyncHolding(f, deleteAndLook);
    else
        deleteAndLook();
}

void TestSyncWindow::undoTakesBackAListLeftOnTheServer_data() {
    QTest::addColumn<bool>("whileRunning"); // Ctrl+Z while the sync that leaves it runs
    QTest::newRow("undone after the sync") << false;
    QTest::newRow("undone while the sync runs") << true;
}

// A list deletion that a sync carried out by leaving the list on the
// server, its tasks completed: Ctrl+Z takes that collection back (no longer
// kept out of the window) and has the next sync reopen those tasks there.
// Another list left there stays so.
void TestSyncWindow::undoTakesBackAListLeftOnTheServer() {
    QFETCH(bool, whileRunning);
    AccountSetUp account;
    FormFixture f(account.home.path());
    SyncedAB(f);
    f.form->ListView1->setFocus();
    f.form->ListView1->selectRow(1);
    QTest::keyClick(f.form->ListView1, Qt::Key_Delete);
    QCOMPARE(f.form->SyncState().Deleted.size(), 1);
    const quint64 id = f.form->SyncState().Deleted[0].Id;
    const Sync::Reopening b1{QStringLiteral("/b/b1.ics"), QStringLiteral("b1-uid"), "B", "b1"};
    const Sync::LeftList other{QStringLiteral("/c/"), QStringLiteral("C"), QStringLiteral("c-token"), {}};
    {
        std::lock_guard guard(Stand->Lock);
        Stand->ListsLeft.insert(id, {QStringLiteral("/b/"), {b1}});
        Stand->LeftBehind = {{QStringLiteral("/b/"), QStringLiteral("B"), QStringLiteral("b-token"), {}}, other};
    }
    SyncHolding(f, [&] {
        if (whileRunning)
            f.ctrl(Qt::Key_Z);
    });
    if (!whileRunning) {
        QCOMPARE(f.form->SyncState().LeftBehind.size(), 2);
        QCOMPARE(f.model(), QStringLiteral("A: a1, a2"));
        f.ctrl(Qt::Key_Z);
    }
    QCOMPARE(f.model(), QStringLiteral("A: a1, a2 | B: b1"));
    QVERIFY(f.form->SyncState().Deleted.isEmpty());
    QCOMPARE(f.form->SyncState().LeftBehind, QList<Sync::LeftList>{other});
    QCOMPARE(f.form->SyncState().Reopened, QList<Sync::Reopening>{b1});
}

void TestSyncWindow::stateWrittenOnlyAfterTheStoreWasSaved() {
    AccountSetUp account;
    FormFixture f(account.home.path());
    SyncedAB(f);
    QTRY_COMPARE_WITH_TIMEOUT(Sync::ReadState(Sync::StateFilePath()).LastSync,
                              f.form->SyncState().LastSync, 5000);
    const QByteArray stateBefore = ReadFile(Sync::StateFilePath());
    QVERIFY(!stateBefore.isEmpty());
    Stand->Serve([](const QList<LocalList> &) {
        return Lists({{"A", {"a1", "a2", "s1"}}, {"B", {"b1"}}});
    });
    // A folder where the store file was: every save of the store fails,
    // while the state file beside it could still be written.
    const QString store = TRegistry::FileName(HKEY_LOCAL_MACHINE);
    const QByteArray storeBefore = ReadFile(store);
    QVERIFY(QFile::remove(store));
    QVERIFY(QDir().mkdir(store));
    SyncHolding(f, [] {});
    QTRY_COMPARE_WITH_TIMEOUT(f.messages.size(), size_t(1), 5000);
    QVERIFY(f.messages[0].Text.startsWith(QLatin1String("Your lists could not be saved")));
    QTest::qWait(200);
    QVERIFY(QDir().rmdir(store));
    WriteFile(store, storeBefore);
    QCOMPARE(f.model(), QStringLiteral("A: a1, a2, s1 | B: b1"));
    QCOMPARE(ReadFile(Sync::StateFilePath()), stateBefore);
    QVERIFY(!ReadFile(store).contains("\"2\"=\"s1\""));

    // The store is written again: the state follows it.
    Stand->Held = true; // no sync in between
    f.form->Close();
    Stand->Held = false;
    QVERIFY(ReadFile(store).contains("\"2\"=\"s1\""));
    QVERIFY(ReadFile(Sync::StateFilePath()) != stateBefore);
    QCOMPARE(Sync::ReadState(Sync::StateFilePath()).LastSync, f.form->SyncState().LastSync);
}

// A sync every few minutes that brings nothing new writes its state, not
// the store: the store file keeps its bytes, its inode and its time.
void TestSyncWindow::aSyncThatChangesNothingLeavesTheStoreAlone() {
    AccountSetUp account;
    FormFixture f(account.home.path());
    SyncedAB(f);
    const QString store = TRegistry::FileName(HKEY_LOCAL_MACHINE);
    QTRY_COMPARE_WITH_TIMEOUT(Sync::ReadState(Sync::StateFilePath()).LastSync,
                              f.form->SyncState().LastSync, 5000);
    const QByteArray storeBefore = Fingerprint(store);
    QVERIFY(!storeBefore.isEmpty());
    const QDateTime syncedBefore = f.form->SyncState().LastSync;
    QTest::qWait(20); // a later LastSync
    SyncHolding(f, [] {});
    QVERIFY(f.form->SyncState().LastSync > syncedBefore);
    QTRY_COMPARE_WITH_TIMEOUT(Sync::ReadState(Sync::StateFilePath()).LastSync,
                              f.form->SyncState().LastSync, 5000);
    QCOMPARE(Fingerprint(store), storeBefore);
    QCOMPARE(f.model(), QStringLiteral("A: a1, a2 | B: b1"));
}

// Offline for many runs: one message; a success clears it from the tray's
// tooltip, and a later failure is told again.
void TestSyncWindow::aFailureIsShownOnceUntilASyncSucceeds() {
    AccountSetUp account;
    FormFixture f(account.home.path());
    SyncedAB(f);
    QVERIFY(ToDisplay(f.form->TRAY1->ToolTip()).startsWith(QLatin1String("Plenwick: synchronised")));
    Stand->Fail(QStringLiteral("Host localhost not reachable"));
    for (int i = 0; i < 3; ++i)
        SyncHolding(f, [] {});
    QCOMPARE(f.messages.size(), size_t(1));
    QVERIFY(f.messages[0].Text.contains(QLatin1String("Host localhost not reachable")));
    QCOMPARE(f.messages[0].Icon, QMessageBox::Warning);
    QVERIFY(ToDisplay(f.form->TRAY1->ToolTip()).contains(QLatin1String("not reachable")));
    QCOMPARE(f.form->SyncState().LastError, QStringLiteral("Host localhost not reachable"));
    // An error longer than the tray takes is cut at a character, with an ellipsis.
    Stand->Fail(QStringLiteral("Der Server antwortete nicht: Zeitüberschreitung nach 30 Sekunden "
                               "beim Lesen der Aufgabenlisten"));
    SyncHolding(f, [] {});
    const AnsiString tip = f.form->TRAY1->ToolTip();
    QVERIFY(tip.size() < qsizetype(sizeof(NOTIFYICONDATA::szTip)));
    QVERIFY2(ToDisplay(tip).endsWith(QStringLiteral("…")), tip.constData());
    QCOMPARE(FromTyped(ToDisplay(tip)), tip);
    QCOMPARE(f.messages.size(), size_t(1));

    Stand->Fail({});
    SyncHolding(f, [] {});
    QVERIFY(ToDisplay(f.form->TRAY1->ToolTip()).startsWith(QLatin1String("Plenwick: synchronised")));
    QVERIFY(f.form->SyncState().LastError.isEmpty());
    Stand->Fail(QStringLiteral("Host localhost not reachable"));
    SyncHolding(f, [] {});
    QCOMPARE(f.messages.size(), size_t(2));
}

// What a run tells is shown in one message, and the run's state, which
// keeps what was told so that it is not told again after a restart, is
// written with the store. Which things to tell the sync decides (its own
// tests run it across restarts): a run that tells nothing shows nothing.
void TestSyncWindow::whatASyncTellsIsShownAndKept() {
    AccountSetUp account;
    FormFixture f(account.home.path());
    SyncedAB(f);
    const size_t before = f.messages.size();
    const Sync::Trouble told{Sync::Trouble::ReadOnly, QStringLiteral("/cal/a/"), {}, 1, true};
    {
        std::lock_guard guard(Stand->Lock);
        Stand->Notices = {QStringLiteral("The list \"A\" is read-only."),
                          QStringLiteral("A task of \"B\" is too large.")};
        Stand->Troubles = {told};
    }
    SyncHolding(f, [] {});
    QCOMPARE(f.messages.size(), before + 1);
    QCOMPARE(f.messages.back().Text,
             QStringLiteral("The list \"A\" is read-only.\n\nA task of \"B\" is too large."));
    QTRY_COMPARE_WITH_TIMEOUT(Sync::ReadState(Sync::StateFilePath()).Troubles, QList<Sync::Trouble>{told}, 5000);
    {
        std::lock_guard guard(Stand->Lock);
        Stand->Notices.clear();
    }
    SyncHolding(f, [] {});
    SyncHolding(f, [] {});
    QCOMPARE(f.messages.size(), before + 1);
    QCOMPARE(f.form->SyncState().Troubles, QList<Sync::Trouble>{told});
}

// "Stop synchronising": no more runs, no state file, the lists stay.
void TestSyncWindow::stopSynchronisingForgetsTheAccount() {
    AccountSetUp account;
    FormFixture f(account.home.path());
    SyncedAB(f);
    // The dialog asks before it forgets the account: the answer is yes.
    QStringList asked;
    SetMessageBoxHook([&](const TMessageBoxRequest &request) {
        asked << request.Text;
        return QMessageBox::Yes;
    });
    QTimer poll;
    connect(&poll, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            if (auto *stop = modal->findChild<QPushButton *>(QStringLiteral("Stop")))
                stop->click();
    });
    poll.start(20);
    f.form->Synchronise1->Click();
    poll.stop();
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.front().startsWith(QLatin1String("Stop synchronising with ")));
    QVERIFY(!f.form->SyncScheduler());
    QVERIFY(!QFile::exists(Sync::StateFilePath()));
    const int runs = Stand->Started;
    f.form->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(f.form.get()));
    f.addTask(QStringLiteral("a3"));
    QTest::qWait(TSyncScheduler::ChangeDelay + 500);
    QCOMPARE(Stand->Started.load(), runs);
    QCOMPARE(f.model(), QStringLiteral("A: a1, a2, a3 | B: b1"));
    QCOMPARE(f.form->TRAY1->ToolTip(), AnsiString());
    f.form->Close();
    QVERIFY(!QFile::exists(Sync::StateFilePath()));
}

QTEST_MAIN(TestSyncWindow)
#include "tst_syncwindow.moc"

#include "FormFixture.h"
#include "SyncStateFile.h"
#include "TestServer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <csignal>

// The window with the real engine against a real Radicale: two computers,
// each with its own store, share an account. What one does reaches the
// other, and syncing again and again never doubles a task.
class TestSyncDevices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void twoComputersShareTheirLists();
    void aStoreNotLoadedLosesNothing_data();
    void aStoreNotLoadedLosesNothing();
    void killedMidSyncAndStartedAgain_data();
    void killedMidSyncAndStartedAgain();
    void syncNowShowsWhatItDoes();
    void goneElsewhereIsToldAndNotUndone_data();
    void goneElsewhereIsToldAndNotUndone();
    void cleanupTestCase();

private:
    std::unique_ptr<TestServer> server;
};

namespace {

// One computer: a data folder whose state file names the account.
struct Computer {
    explicit Computer(const TestServer &server, const QString &folder = {})
        : path(folder.isEmpty() ? home.path() : folder) {
        qputenv("XDG_DATA_HOME", path.toUtf8());
        QDir().mkpath(QFileInfo(Sync::StateFilePath()).absolutePath());
        Sync::SyncState state;
        state.Server = server.Url();
        state.User = server.User();
        Sync::WriteState(Sync::StateFilePath(), state);
    }
    QTemporaryDir home;
    QString path;
};

// Waits for a sync that starts after now, and for its result taken in.
bool Synced(FormFixture &f, int runsBefore) {
    return QTest::qWaitFor(
        [&] {
            const TSyncScheduler *sync = f.form->SyncScheduler();
            return sync && sync->Runs() > runsBefore && !sync->Busy();
        },
        60000);
}

int Runs(FormFixture &f) {
    return f.form->SyncScheduler() ? f.form->SyncScheduler()->Runs() : 0;
}

// The phone (another CalDAV client) run with Args; its output, or a null
// array when it failed.
QByteArray Phone(const TestServer &server, const QStringList &Args) {
    QProcess phone;
    phone.start(QStringLiteral(PYTHON3_PROGRAM),
                QStringList{QStringLiteral(PHONE_SCRIPT), server.Url().toString(), server.User(),
                            server.Password()} +
                    Args);
    if (!phone.waitForFinished(60000) || phone.exitStatus() != QProcess::NormalExit ||
        phone.exitCode() != 0) {
        qWarning("phone %s: %s", qPrintable(Args.join(u' ')), phone.readAllStandardError().constData());
        return {};
    }
    return phone.readAllStandardOutput() + ' '; // never null
}

// Every VTODO on the server as the phone reads them, list by list, e.g.
// "Home: a, b (completed), c", in the order of their texts.
QString PhoneSees(const TestServer &server) {
    QStringList lists;
    const QByteArray out = Phone(server, {QStringLiteral("list")});
    for (const QJsonValue list : QJsonDocument::fromJson(out.trimmed()).array()) {
        QStringList tasks;
        for (const QJsonValue task : list[u"tasks"].toArray())
            tasks << task[u"summary"].toString() +
                         (task[u"status"].toString() == u"COMPLETED" || task[u"completed"].toBool()
                              ? QStringLiteral(" (completed)")
                              : QString());
        tasks.sort();
        lists << list[u"name"].toString() + QStringLiteral(": ") + tasks.join(QStringLiteral(", "));
    }
    lists.sort();
    return lists.join(QStringLiteral(" | "));
}
} // namespace

void TestSyncDevices::initTestCase() {
    // No secret store here: the prompt gives the server's password.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/plenwick-test-bus");
    server = std::make_unique<TestServer>(TestServer::Radicale);
    const QString problem = server->Start();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QString password = server->Password();
    TForm1::AskPassword = [password](const QString &) { return std::optional<QString>(password); };
}

void TestSyncDevices::twoComputersShareTheirLists() {
    Computer laptop(*server);
    Computer desktop(*server);
    {
        FormFixture f(laptop.path);
        QVERIFY(Synced(f, 0));
        f.addList(QStringLiteral("Groceries"));
        f.addTask(QStringLiteral("milk"));
        f.addTask(QStringLiteral("eggs"));
        const int runs = Runs(f);
        QVERIFY(Synced(f, runs));
        QVERIFY2(f.form->SyncState().LastError.isEmpty(), qPrintable(f.form->SyncState().LastError));
        f.form->Close();
    }
    {
        FormFixture f(desktop.path);
        QVERIFY(Synced(f, 0));
        QVERIFY2(f.form->SyncState().LastError.isEmpty(), qPrintable(f.form->SyncState().LastError));
        QCOMPARE(f.model(), QStringLiteral("Groceries: milk, eggs"));
        // The shown list is the one that came.
        QCOMPARE(f.shownTasks(), (QStringList{"milk", "eggs"}));
        f.form->listview2->setFocus();
        f.form->listview2->selectRow(1);
        QTest::keyClick(f.form->listview2, Qt::Key_Delete);
        f.addList(QStringLiteral("Work"));
        f.addTask(QStringLiteral("report"));
        const int runs = Runs(f);
        QVERIFY(Synced(f, runs));
        f.form->Close();
    }
    // The laptop again, twice: the desktop's changes arrive once.
    for (int start = 0; start < 2; ++start) {
        FormFixture f(laptop.path);
        QVERIFY(Synced(f, 0));
        QVERIFY2(f.form->SyncState().LastError.isEmpty(), qPrintable(f.form->SyncState().LastError));
        QCOMPARE(f.model(), QStringLiteral("Groceries: milk | Work: report"));
        f.form->Close();
    }
}

void TestSyncDevices::aStoreNotLoadedLosesNothing_data() {
    QTest::addColumn<QString>("how");
    for (const char *how : {"damaged", "deleted", "a folder", "an older copy"})
        QTest::newRow(how) << QString::fromLatin1(how);
}

// The store did not load whole (damaged, deleted to start from scratch, a
// folder in its place, an older backup put back): the window starts
// without lists or tasks it had, and the sync brings them back instead of
// deleting them on the server; another computer still sees them all.
void TestSyncDevices::aStoreNotLoadedLosesNothing() {
    QFETCH(QString, how);
    TestServer fresh(TestServer::Radicale);
    const QString problem = fresh.Start();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    Computer laptop(fresh);
    const QString store = laptop.path + QStringLiteral("/plenwick/HKEY_LOCAL_MACHINE.reg");
    const QString whole = QStringLiteral("Groceries: milk, eggs | Work: report");
    {
        FormFixture f(laptop.path);
        QVERIFY(Synced(f, 0));
        f.addList(QStringLiteral("Groceries"));
        f.addTask(QStringLiteral("milk"));
        f.addList(QStringLiteral("Work"));
        f.addTask(QStringLiteral("report"));
        const int runs = Runs(f);
        QVERIFY(Synced(f, runs));
        f.form->Close();
    }
    QFile file(store);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray older = file.readAll();
    file.close();
    {
        FormFixture f(laptop.path);
        QVERIFY(Synced(f, 0));
        f.form->ListView1->selectRow(0);
        f.form->ListView1Click(nullptr);
        f.addTask(QStringLiteral("eggs"));
        const int runs = Runs(f);
        QVERIFY(Synced(f, runs));
        QCOMPARE(f.model(), whole);
        f.form->Close();
    }
    if (how == u"damaged") {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Plenwick]\r\n\"Tasks\"=dwor:\r\n");
        file.close();
    } else if (how == u"deleted") {
        QVERIFY(QFile::remove(store));
    } else if (how == u"a folder") {
        QVERIFY(QFile::remove(store));
        QVERIFY(QDir().mkpath(store));
    } else {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(older);
        file.close();
    }
    {
        FormFixture f(laptop.path);
        QVERIFY(Synced(f, 0));
        QVERIFY2(f.form->SyncState().LastError.isEmpty(), qPrintable(f.form->SyncState().LastError));
        QCOMPARE(f.model(), whole);
        QVERIFY(std::any_of(f.messages.begin(), f.messages.end(), [](const TMessageBoxRequest &m) {
            return m.Text.contains(QStringLiteral("They are back"));
        }));
        f.form->Close();
    }
    if (how == u"a folder")
        QVERIFY(QDir(store).removeRecursively());
    Computer other(fresh);
    FormFixture f(other.path);
    QVERIFY(Synced(f, 0));
    QCOMPARE(f.model(), whole);
}

namespace {
// In a process of its own: the window starts on the store in Home, syncs
// with the account its state file names, and the process is killed as the
// sync is about to send request KillAt. Returns 0 when the sync ended first.
int KilledMidSyncScenario(const QString &Home, const QString &Password, int KillAt) {
    TForm1::AskPassword = [Password](const QString &) { return std::optional<QString>(Password); };
    TForm1::SyncRunner = [KillAt](const Sync::Account &Account, const Sync::SyncState &State,
                                  const QList<Sync::LocalList> &Window,
                                  const std::atomic<bool> *Cancel, const Sync::ProgressReport &) {
        return Sync::SyncOnce(Account, State, Window, Cancel, [KillAt](int Request) {
            if (Request == KillAt)
                std::raise(SIGKILL);
        });
    };
    FormFixture f(Home);
    return Synced(f, 0) ? 0 : 1;
}
} // namespace

void TestSyncDevices::killedMidSyncAndStartedAgain_data() {
    QTest::addColumn<int>("killAt");
    for (int request = 1; request <= 10; ++request)
        QTest::newRow(qPrintable(QStringLiteral("at request %1").arg(request))) << request;
}

// Killed before any request of its first sync, Plenwick starts again with
// its lists whole, and the next syncs leave each task once on both sides.
void TestSyncDevices::killedMidSyncAndStartedAgain() {
    QFETCH(int, killAt);
    // A server of its own: each row starts from an empty account.
    TestServer fresh(TestServer::Radicale);
    const QString problem = fresh.Start();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QTemporaryDir home;
    {
        FormFixture f(home.path());
        f.addList(QStringLiteral("Home"));
        f.addTask(QStringLiteral("paint"));
        f.addTask(QStringLiteral("fix tap"));
        f.addList(QStringLiteral("Shop"));
        f.addTask(QStringLiteral("nails"));
        f.form->Close();
    }
    Computer setUp(fresh, home.path());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--killed-mid-sync"), home.path(), fresh.Password(),
                 QString::number(killAt)});
    QVERIFY(child.waitForFinished(60000));
    // Every request of this first sync (it makes ten) is one place to die at.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    const QString whole = QStringLiteral("Home: paint, fix tap | Shop: nails");
    for (int start = 0; start < 2; ++start) {
        FormFixture f(home.path());
        QCOMPARE(f.model(), whole);
        QVERIFY(Synced(f, 0));
        QVERIFY2(f.form->SyncState().LastError.isEmpty(), qPrintable(f.form->SyncState().LastError));
        QCOMPARE(f.model(), whole);
        f.form->Close();
    }
    // What the server holds, seen from another computer.
    Computer other(fresh);
    FormFixture f(other.path);
    QVERIFY(Synced(f, 0));
    QCOMPARE(f.model(), whole);
}

// "Synchronise now" in File > Synchronise… runs the sync the scheduler
// runs, never a second one beside it; while it runs the dialog and the
// tooltip say how far it is, in order and at most about ten times a
// second, and afterwards what it changed.
void TestSyncDevices::syncNowShowsWhatItDoes() {
    TestServer fresh(TestServer::Radicale);
    const QString problem = fresh.Start();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    Computer laptop(fresh);
    FormFixture f(laptop.path);
    QVERIFY(Synced(f, 0));
    // Tasks put in behind the window's back, so that no sync starts for
    // them before "Synchronise now" is pressed.
    constexpr int Many = 150;
    TListItem *row = f.form->ListView1->Items()->Add();
    row->SetCaption("Many");
    for (int i = 0; i < Many; ++i)
        row->SubItems().Add(AnsiString("task ") + AnsiString::number(i));
    TSyncScheduler *sync = f.form->SyncScheduler();
    const int runs = sync->Runs();

    QList<Sync::Progress> seen;
    QStringList tips, statuses;
    bool secondRefused = false;
    QElapsedTimer clock;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        const auto closing = qScopeGuard([dialog] { dialog->reject(); });
        auto *now = dialog->findChild<QPushButton *>(QStringLiteral("SyncNow"));
        auto *status = dialog->findChild<QLabel *>(QStringLiteral("Status"));
        QVERIFY(now->isEnabled());
        const auto shown = sync->OnProgress;
        sync->OnProgress = [&, shown, status](const Sync::Progress &progress) {
            shown(progress);
            seen << progress;
            tips << ToDisplay(f.form->TRAY1->ToolTip());
            statuses << status->text().section(u'\n', 0, 0);
            if (progress.What == Sync::Progress::Sending && !secondRefused)
                secondRefused = !sync->SyncNow();
        };
        clock.start();
        QTest::mouseClick(now, Qt::LeftButton);
        QVERIFY(!now->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return now->isEnabled(); }, 60000));
        const qint64 elapsed = clock.elapsed();
        const auto summary = [status] { return status->text().section(u'\n', 0, 0); };
        QVERIFY2(summary().startsWith(QStringLiteral("Last synchronised at ")) &&
                     summary().endsWith(QStringLiteral(": 150 tasks sent, 1 list sent.")),
                 qPrintable(summary()));
        QCOMPARE(now->accessibleDescription(), status->text());
        // At most one report a tenth of a second, besides one for each stage.
        QVERIFY2(seen.size() <= elapsed / TSyncScheduler::ProgressInterval + 3,
                 qPrintable(QStringLiteral("%1 reports in %2 ms").arg(seen.size()).arg(elapsed)));
        // And once more: nothing changed since.
        QTest::mouseClick(now, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return now->isEnabled(); }, 60000));
        QVERIFY2(summary().endsWith(QStringLiteral(": nothing changed.")), qPrintable(summary()));
    });
    f.form->Synchronise1->Click();
    QCOMPARE(sync->Runs(), runs + 2);
    QVERIFY(secondRefused);

    // Looking, then reading the one list, then sending: in order, counting up.
    QVERIFY(seen.size() >= 3);
    QCOMPARE(seen.front().What, Sync::Progress::Looking);
    int sending = 0;
    for (qsizetype i = 0; i < seen.size(); ++i) {
        const Sync::Progress &p = seen[i];
        if (i > 0) {
            const Sync::Progress &before = seen[i - 1];
            QVERIFY(p.What > before.What || (p.What == before.What && p.Done > before.Done) ||
                    (p.What == Sync::Progress::Looking && before.What == Sync::Progress::Sending));
        }
        if (p.What == Sync::Progress::Reading)
            QCOMPARE(p.Total, 1);
        if (p.What == Sync::Progress::Sending) {
            QCOMPARE(p.Total, Many);
            ++sending;
        }
        const QString text = TSyncDialog::ProgressText(p);
        QCOMPARE(statuses[i], text);
        QCOMPARE(tips[i], QStringLiteral("Plenwick: ") + text);
    }
    QVERIFY2(sending >= 3, qPrintable(QString::number(sending)));
    QVERIFY(tips.contains(QStringLiteral("Plenwick: Sending 0 of 150 tasks…")));
    const QString tip = ToDisplay(f.form->TRAY1->ToolTip());
    QVERIFY2(tip.startsWith(QStringLiteral("Plenwick: synchronised ")) &&
                 tip.endsWith(QStringLiteral(": nothing changed")),
             qPrintable(tip));
}

void TestSyncDevices::goneElsewhereIsToldAndNotUndone_data() {
    QTest::addColumn<QStringList>("phone");    // what the phone does first
    QTest::addColumn<QString>("deleteHere");   // the task deleted here; empty: the list
    QTest::addColumn<QString>("told");         // what the tooltip says after the sync
    QTest::addColumn<QString>("afterSync");
    QTest::addColumn<QString>("afterUndo");
    QTest::addColumn<QString>("onServer");     // every VTODO, seen by the phone
    QTest::newRow("completed elsewhere, another deleted here")
        << QStringList{"complete", "Home", "b"} << "c" << "1 task completed elsewhere"
        << "Home: a" << "Home: a, c" << "Home: a, b (completed), c";
    QTest::newRow("deleted elsewhere, another deleted here")
        << QStringList{"delete", "Home", "b"} << "c" << "1 task deleted elsewhere"
        << "Home: a" << "Home: a, c" << "Home: a, c";
    QTest::newRow("deleted here, completed elsewhere first")
        << QStringList{"complete", "Home", "b"} << "b" << "nothing changed"
        << "Home: a, c" << "Home: a, b, c" << "Home: a, b, c";
    QTest::newRow("deleted here, changed elsewhere")
        << QStringList{"edit", "Home", "b", "b2"} << "b" << "1 task from the server"
        << "Home: a, b2, c" << "Home: a, b2, c" << "Home: a, b2, c";
    // Completing a task is what deleting its list does too: the person's
    // deletion goes on, and Ctrl+Z brings the list back as the window had it.
    QTest::newRow("list deleted here, a task completed elsewhere")
        << QStringList{"complete", "Home", "b"} << "" << "1 list sent"
        << "" << "Home: a, b, c" << "Home: a, b, c";
}

// A task another device completed or deleted leaves the window, and the
// tooltip says so. Ctrl+Z afterwards never brings back, as a copy, what the
// other device completed or changed: it reopens the same task, or has
// nothing to bring back when the sync brought it back already.
void TestSyncDevices::goneElsewhereIsToldAndNotUndone() {
    QFETCH(QStringList, phone);
    QFETCH(QString, deleteHere);
    QFETCH(QString, told);
    QFETCH(QString, afterSync);
    QFETCH(QString, afterUndo);
    QFETCH(QString, onServer);
    TestServer fresh(TestServer::Radicale);
    const QString problem = fresh.Start();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    Computer laptop(fresh);
    FormFixture f(laptop.path);
    QVERIFY(Synced(f, 0));
    f.addList(QStringLiteral("Home"));
    for (const char *task : {"a", "b", "c"})
        f.addTask(QString::fromLatin1(task));
    int runs = Runs(f);
    QVERIFY(Synced(f, runs));

    QVERIFY(!Phone(fresh, phone).isNull());
    runs = Runs(f);
    if (deleteHere.isEmpty()) {
        f.form->ListView1->setFocus();
        f.form->ListView1->selectRow(0);
        QTest::keyClick(f.form->ListView1, Qt::Key_Delete);
    } else {
        f.form->listview2->setFocus();
        f.form->listview2->selectRow(int(f.shownTasks().indexOf(deleteHere)));
        QTest::keyClick(f.form->listview2, Qt::Key_Delete);
    }
    QVERIFY(Synced(f, runs));
    QCOMPARE(f.model(), afterSync);
    const QString tip = ToDisplay(f.form->TRAY1->ToolTip());
    QVERIFY2(tip.contains(told), qPrintable(tip));

    f.ctrl(Qt::Key_Z);
    QCOMPARE(f.model(), afterUndo);
    runs = Runs(f);
    QTest::qWait(TSyncScheduler::ChangeDelay + 200);
    if (Runs(f) == runs)
        QVERIFY(f.form->SyncScheduler()->SyncNow());
    QVERIFY(Synced(f, runs));
    QVERIFY2(f.form->SyncState().LastError.isEmpty(), qPrintable(f.form->SyncState().LastError));
    QCOMPARE(f.model(), afterUndo);
    QCOMPARE(PhoneSees(fresh), onServer);
}

void TestSyncDevices::cleanupTestCase() {
    if (server)
        server->Stop();
}

int main(int argc, char *argv[]) {
    if (argc > 4 && argv[1] == QByteArray("--killed-mid-sync")) {
        QApplication app(argc, argv);
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/plenwick-test-bus");
        return KilledMidSyncScenario(QString::fromLocal8Bit(argv[2]),
                                     QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]).toInt());
    }
    QApplication app(argc, argv);
    TestSyncDevices test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_syncdevices.moc"

#include "FormFixture.h"
#include "SyncStateFile.h"
#include "TestServer.h"

#include <QProcess>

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
                                  const std::atomic<bool> *Cancel) {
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

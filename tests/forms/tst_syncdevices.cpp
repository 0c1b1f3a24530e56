#include "FormFixture.h"
#include "SyncStateFile.h"
#include "TestServer.h"

// The window with the real engine against a real Radicale: two computers,
// each with its own store, share an account. What one does reaches the
// other, and syncing again and again never doubles a task.
class TestSyncDevices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void twoComputersShareTheirLists();
    void cleanupTestCase();

private:
    std::unique_ptr<TestServer> server;
};

namespace {
// Every list with its tasks, e.g. "A: a1, a2 | B: b1 | C:".
QString Model(const FormFixture &f) {
    QStringList lists;
    for (int i = 0; i < f.form->ListView1->Items()->Count(); ++i) {
        const QStringList tasks = f.storedTasks(i);
        lists << f.lists()[i] + QLatin1Char(':') +
                     (tasks.isEmpty() ? QString() : QLatin1Char(' ') + tasks.join(QLatin1String(", ")));
    }
    return lists.join(QLatin1String(" | "));
}

// One computer: a data folder whose state file names the account.
struct Computer {
    explicit Computer(const TestServer &server) {
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        QDir().mkpath(QFileInfo(Sync::StateFilePath()).absolutePath());
        Sync::SyncState state;
        state.Server = server.Url();
        state.User = server.User();
        Sync::WriteState(Sync::StateFilePath(), state);
    }
    QTemporaryDir home;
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
        FormFixture f(laptop.home.path());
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
        FormFixture f(desktop.home.path());
        QVERIFY(Synced(f, 0));
        QVERIFY2(f.form->SyncState().LastError.isEmpty(), qPrintable(f.form->SyncState().LastError));
        QCOMPARE(Model(f), QStringLiteral("Groceries: milk, eggs"));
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
        FormFixture f(laptop.home.path());
        QVERIFY(Synced(f, 0));
        QVERIFY2(f.form->SyncState().LastError.isEmpty(), qPrintable(f.form->SyncState().LastError));
        QCOMPARE(Model(f), QStringLiteral("Groceries: milk | Work: report"));
        f.form->Close();
    }
}

void TestSyncDevices::cleanupTestCase() {
    if (server)
        server->Stop();
}

QTEST_MAIN(TestSyncDevices)
#include "tst_syncdevices.moc"

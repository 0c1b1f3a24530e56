#include "SyncPassword.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The sync password in a real Secret Service (gnome-keyring on a session bus
// of the test's own), and what happens where no secret store runs.
class TestSyncPassword : public QObject {
    Q_OBJECT
private slots:
    void noSecretStore();
    void storeReadAndRemove();
    void cleanupTestCase();

private:
    bool StartSecretService();
    // Declared before the processes and so destroyed after them: the daemons' folder outlives
    // them.
    QTemporaryDir home;
    QProcess bus;
    QProcess keyring;
};

namespace {
// Built before main runs, so before any QCoreApplication exists.
const QString Key = SyncPassword::Key(QStringLiteral("me"), QStringLiteral("https://dav.example.org/"));

// Runs one call and waits for its answer.
SyncPassword::Answer Wait(const std::function<void(SyncPassword::Done)> &call) {
    QObject context;
    // Empty means no answer yet, which keeps a wait apart from an answer that reports a failure.
    std::optional<SyncPassword::Answer> answer;
    call([&](const SyncPassword::Answer &a) { answer = a; });
    // qWaitFor keeps the event loop running, so an answer that needs it can arrive. After 20
    // seconds the test gets a Failed outcome to compare instead of hanging.
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 20000))
        return {SyncPassword::Outcome::Failed, {}, QStringLiteral("no answer")};
    return *answer;
}
} // namespace

// Without a session bus there is no secret store: the caller hears so and
// keeps the password in memory (no file is written instead).
void TestSyncPassword::noSecretStore() {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/plenwick-test-bus");
    // Puts a file written under the home folder where the grep below searches.
    qputenv("HOME", home.path().toUtf8());
    QObject context;
    const auto written = Wait([&](SyncPassword::Done done) {
        SyncPassword::Write(&context, Key, QStringLiteral("secret"), done);
    });
    QCOMPARE(written.What, SyncPassword::Outcome::NoStore);
    const auto read = Wait([&](SyncPassword::Done done) { SyncPassword::Read(&context, Key, done); });
    QCOMPARE(read.What, SyncPassword::Outcome::NoStore);
    QVERIFY(read.Password.isEmpty());
    // Nothing fell back to a plain file.
    QProcess grep;
    grep.start(QStringLiteral("grep"), {QStringLiteral("-rl"), QStringLiteral("secret"), home.path()});
    QVERIFY(grep.waitForFinished());
    // grep exits with 1 when it finds nothing, so the output is compared, not the exit code.
    QCOMPARE(grep.readAllStandardOutput(), QByteArray());
}

// A session bus and an unlocked keyring of the test's own, with a known password.
bool TestSyncPassword::StartSecretService() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    bus.setProcessEnvironment(env);
    // Without --nofork the daemon would leave this QProcess, and terminate() could not reach it.
    // Its address comes on standard output.
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"),
               QStringLiteral("--print-address=1")});
    // Waits for a whole line, so that readLine cannot return half an address.
    if (!bus.waitForStarted() || !QTest::qWaitFor([&] { return bus.canReadLine(); }, 10000))
        return false;
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    keyring.setProcessEnvironment(env);
    keyring.start(QStringLiteral("gnome-keyring-daemon"),
                  {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                   QStringLiteral("--components=secrets")});
    if (!keyring.waitForStarted())
        return false;
    keyring.write("keyring password\n");
    // The daemon reads the password up to the end of its input, so the channel has to be closed.
    keyring.closeWriteChannel();
    // The env copy reaches only the child processes; SyncPassword runs in this one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    QDBusConnection connection =
        QDBusConnection::connectToBus(address, QStringLiteral("plenwick-test"));
    // A started process may not have claimed its bus name yet, so the name is polled for up to 10
    // seconds.
    const bool up = QTest::qWaitFor(
        [&] {
            return connection.interface()->isServiceRegistered(
                QStringLiteral("org.freedesktop.secrets"));
        },
        10000);
    QDBusConnection::disconnectFromBus(QStringLiteral("plenwick-test"));
    return up;
}

void TestSyncPassword::storeReadAndRemove() {
    QVERIFY2(StartSecretService(), "dbus-daemon and gnome-keyring-daemon must run");
    QObject context;
    const auto missing =
        Wait([&](SyncPassword::Done done) { SyncPassword::Read(&context, Key, done); });
    QCOMPARE(missing.What, SyncPassword::Outcome::NotFound);

    const auto written = Wait([&](SyncPassword::Done done) {
        // A space and two non-ASCII letters show whether the text survives the round trip
        // unchanged.
        SyncPassword::Write(&context, Key, QStringLiteral("p\u00e4ss w\u00f6rd"), done);
    });
    QVERIFY2(written.What == SyncPassword::Outcome::Done, qPrintable(written.Error));
    // Another account's key holds nothing.
    const auto other = Wait([&](SyncPassword::Done done) {
        SyncPassword::Read(&context, SyncPassword::Key(QStringLiteral("you"),
                                                       QStringLiteral("https://dav.example.org/")),
                           done);
    });
    QCOMPARE(other.What, SyncPassword::Outcome::NotFound);
    const auto read = Wait([&](SyncPassword::Done done) { SyncPassword::Read(&context, Key, done); });
    QCOMPARE(read.What, SyncPassword::Outcome::Done);
    QCOMPARE(read.Password, QStringLiteral("p\u00e4ss w\u00f6rd"));

    const auto removed =
        Wait([&](SyncPassword::Done done) { SyncPassword::Remove(&context, Key, done); });
    QCOMPARE(removed.What, SyncPassword::Outcome::Done);
    const auto gone = Wait([&](SyncPassword::Done done) { SyncPassword::Read(&context, Key, done); });
    QCOMPARE(gone.What, SyncPassword::Outcome::NotFound);
}

void TestSyncPassword::cleanupTestCase() {
    // The keyring goes first, as it is a client of the bus.
    for (QProcess *process : {&keyring, &bus}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(3000))
                process->kill();
        }
    }
}

QTEST_GUILESS_MAIN(TestSyncPassword)
#include "tst_syncpassword.moc"

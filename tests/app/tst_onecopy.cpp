#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Starts of the real program, side by side, each with its own runtime and
// data folders as a user's session would give it.
class TestOneCopy : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> top;
    std::vector<std::unique_ptr<QProcess>> copies;

    QString Folder(const QString &name) {
        const QString path = top->filePath(name);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString StoreIn(const QString &data) {
        return data + QStringLiteral("/plenwick/HKEY_LOCAL_MACHINE.reg");
    }

    QProcess *Start(const QString &runtime, const QString &data,
                    const QStringList &arguments = {}) {
        auto copy = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("XDG_DATA_HOME", data);
        env.insert("HOME", top->path());
        copy->setProcessEnvironment(env);
        copy->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        copy->start(QStringLiteral(PLENWICK_PROGRAM), arguments);
        copies.push_back(std::move(copy));
        return copies.back().get();
    }

    // A copy that runs: it has loaded (or made) its store and answers.
    static bool Running(QProcess *copy, const QString &store) {
        return QFileInfo::exists(store) && copy->state() == QProcess::Running;
    }

    // A later start ends on its own, at once and successfully.
    static bool Handed(QProcess *copy) {
        return copy->waitForFinished(20000) && copy->exitStatus() == QProcess::NormalExit &&
               copy->exitCode() == 0;
    }

    // Whether the process has ended, seen by the system, not by QProcess.
    static bool Ended(qint64 pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = stat.readAll();
        // "pid (name) S ...": a zombie has ended.
        return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
    }

private slots:
    void init() {
        top = std::make_unique<QTemporaryDir>();
        QVERIFY(top->isValid());
    }

    void cleanup() {
        for (const auto &copy : copies) {
            if (copy->state() != QProcess::NotRunning) {
                copy->kill();
                copy->waitForFinished(10000);
            }
        }
        copies.clear();
        top.reset();
    }

    void aSecondStartBringsTheFirstBackAndEnds() {
        const QString runtime = Folder("run"), data = Folder("data");
        QProcess *first = Start(runtime, data);
        QTRY_VERIFY_WITH_TIMEOUT(Running(first, StoreIn(data)), 20000);
        QFile store(StoreIn(data));
        QVERIFY(store.open(QIODevice::ReadOnly));
        const QByteArray before = store.readAll();
        store.close();

        // Its own data folder would show any store it made or touched.
        const QString otherData = top->filePath("second-data");
        QProcess *second = Start(runtime, otherData);
        QVERIFY(Handed(second));
        QVERIFY(!QFileInfo::exists(otherData));
        QVERIFY(store.open(QIODevice::ReadOnly));
        QCOMPARE(store.readAll(), before);
        QCOMPARE(first->state(), QProcess::Running);
    }

    // An import while Plenwick runs goes to its window, which adds the lists
    // after its own and saves them; the importing process touches no store.
    void anImportGoesToTheRunningWindow() {
        const QString runtime = Folder("run"), data = Folder("data");
        QProcess *first = Start(runtime, data);
        QTRY_VERIFY_WITH_TIMEOUT(Running(first, StoreIn(data)), 20000);

        const QString exported = top->filePath("windows.reg");
        QFile file(exported);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("REGEDIT4\n\n"
                   "[HKEY_LOCAL_MACHINE\\Software\\Plenwick]\n"
                   "\"No Lists\"=dword:00000001\n\n"
                   "[HKEY_LOCAL_MACHINE\\Software\\Plenwick\\0]\n"
                   "\"Name\"=\"From Windows\"\n\"Tasks\"=dword:00000001\n"
                   "\"0\"=\"an old task\"\n\n");
        file.close();

        const QString otherData = top->filePath("import-data");
        QVERIFY(Handed(Start(runtime, otherData, {"--import", exported})));
        QVERIFY(!QFileInfo::exists(otherData));
        // The window saves the new lists in the background.
        const auto stored = [&] {
            QFile store(StoreIn(data));
            return store.open(QIODevice::ReadOnly) ? store.readAll() : QByteArray();
        };
        QTRY_VERIFY_WITH_TIMEOUT(stored().contains("\"Name\"=\"From Windows\""), 20000);
        QVERIFY(stored().contains("\"0\"=\"an old task\""));
        QCOMPARE(first->state(), QProcess::Running);
    }

    // Each row: where the later start looks for the running copy, and
    // whether it finds one there.
    void theSocketDecidesWhoRuns_data() {
        QTest::addColumn<bool>("killFirst");
        QTest::addColumn<bool>("sameRuntime");
        QTest::addColumn<bool>("laterRuns");
        QTest::newRow("same runtime folder") << false << true << false;
        QTest::newRow("another runtime folder (another user)") << false << false << true;
        QTest::newRow("the running copy was killed") << true << true << true;
    }
    void theSocketDecidesWhoRuns() {
        QFETCH(bool, killFirst);
        QFETCH(bool, sameRuntime);
        QFETCH(bool, laterRuns);
        const QString runtime = Folder("run1"), data = Folder("data1");
        QProcess *first = Start(runtime, data);
        QTRY_VERIFY_WITH_TIMEOUT(Running(first, StoreIn(data)), 20000);
        if (killFirst) {
            first->kill();
            QVERIFY(first->waitForFinished(10000));
            // Its socket is still there, with nobody listening.
            QVERIFY(QFileInfo::exists(runtime + "/plenwick.socket"));
        }

        const QString laterRuntime = sameRuntime ? runtime : Folder("run2");
        const QString laterData = Folder("data2");
        QProcess *later = Start(laterRuntime, laterData);
        if (!laterRuns) {
            QVERIFY(Handed(later));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(Running(later, StoreIn(laterData)), 20000);
        // And it is the one that answers there now.
        QVERIFY(Handed(Start(laterRuntime, Folder("data3"))));
        QCOMPARE(later->state(), QProcess::Running);
        QCOMPARE(first->state(), killFirst ? QProcess::NotRunning : QProcess::Running);
    }

    void twoStartsAtOnceLeaveOneRunning() {
        for (int round = 0; round < 5; ++round) {
            const QString runtime = Folder(QStringLiteral("run%1").arg(round));
            const QString data = Folder(QStringLiteral("data%1").arg(round));
            QProcess *a = Start(runtime, data);
            QProcess *b = Start(runtime, data);
            QTRY_VERIFY_WITH_TIMEOUT(
                a->state() == QProcess::NotRunning || b->state() == QProcess::NotRunning, 20000);
            QProcess *ended = a->state() == QProcess::NotRunning ? a : b;
            QProcess *runs = ended == a ? b : a;
            QCOMPARE(ended->exitStatus(), QProcess::NormalExit);
            QCOMPARE(ended->exitCode(), 0);
            QTRY_VERIFY_WITH_TIMEOUT(Running(runs, StoreIn(data)), 20000);
            QTest::qWait(200);
            QCOMPARE(runs->state(), QProcess::Running);
            runs->terminate();
            QVERIFY(runs->waitForFinished(20000));
        }
    }

    // Asked to end, the running copy saves a large store; a start meanwhile
    // waits for it to end instead of running on the file it is replacing.
    void aStartWhileTheCopyIsSavingWaitsForItsEnd() {
        const QString runtime = Folder("run"), data = Folder("data");
        QDir().mkpath(data + "/plenwick");
        QFile store(StoreIn(data));
        QVERIFY(store.open(QIODevice::WriteOnly));
        const int tasks = 300000;
        store.write("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Plenwick]\n"
                    "\"No Lists\"=dword:00000001\n\"Left\"=dword:00000064\n"
                    "\"Top\"=dword:00000032\n\"Width\"=dword:000000cb\n"
                    "\"Height\"=dword:0000019c\n\"sortlist1\"=dword:00000000\n"
                    "\"stayontop\"=dword:00000001\n\n"
                    "[HKEY_LOCAL_MACHINE\\Software\\Plenwick\\0]\n\"Name\"=\"big\"\n");
        store.write("\"Tasks\"=dword:" + QByteArray::number(tasks, 16).rightJustified(8, '0') +
                    "\n");
        for (int i = 0; i < tasks; ++i)
            store.write("\"" + QByteArray::number(i) + "\"=\"task number " + QByteArray::number(i) +
                        "\"\n");
        store.close();
        const QDateTime written = QFileInfo(store).lastModified();

        QProcess *first = Start(runtime, data);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(runtime + "/plenwick.socket"), 20000);
        // It answers once it has loaded the lists; an imported list gives it
        // something to save when it is asked to end.
        QVERIFY(Handed(Start(runtime, Folder("probe"))));
        const QString exported = top->filePath("windows.reg");
        QFile file(exported);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Plenwick]\n"
                   "\"No Lists\"=dword:00000001\n\n"
                   "[HKEY_LOCAL_MACHINE\\Software\\Plenwick\\0]\n"
                   "\"Name\"=\"imported\"\n\"Tasks\"=dword:00000000\n\n");
        file.close();
        QVERIFY(Handed(Start(runtime, Folder("importer"), {"--import", exported})));
        const qint64 firstPid = first->processId();
        first->terminate();
        const QString laterData = Folder("later");
        QProcess *later = Start(runtime, laterData);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(StoreIn(laterData)), 60000);
        // The later start ran only once the first had saved and let go of its
        // socket (its process may still be ending: a sanitizer build checks
        // for leaks after main returns) ...
        QVERIFY(QFileInfo(store).lastModified() != written);
        QTRY_VERIFY_WITH_TIMEOUT(Ended(firstPid), 30000);
        QTRY_COMPARE(first->state(), QProcess::NotRunning);
        QCOMPARE(first->exitCode(), 0);
        QCOMPARE(later->state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestOneCopy)
#include "tst_onecopy.moc"

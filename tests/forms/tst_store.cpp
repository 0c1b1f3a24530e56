#include "FormFixture.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QProcess>
#include <QResizeEvent>
#include <QScreen>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const AnsiString Main = "Software\\Plenwick\\";

QString StoreFile() {
    return TRegistry::FileName(HKEY_LOCAL_MACHINE);
}

// A store file with the main key's values and the given lists' lines.
QByteArray Store(const QByteArray &mainValues, const QByteArray &lists = {}) {
    return "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Plenwick]\n" + mainValues + "\n" + lists;
}

const QByteArray Bounds = "\"Left\"=dword:00000064\n\"Top\"=dword:00000032\n"
                          "\"Width\"=dword:000000cb\n\"Height\"=dword:0000019c\n";

QByteArray List(int i, const QByteArray &values) {
    return "[HKEY_LOCAL_MACHINE\\Software\\Plenwick\\" + QByteArray::number(i) + "]\n" + values +
           "\n";
}

// What a fresh wrapper reads from the store file.
struct Stored {
    Stored() {
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        open = reg.OpenKey(Main, false);
    }
    int integer(const AnsiString &name) { return reg.ReadInteger(name); }
    bool has(const AnsiString &key) {
        TRegistry probe;
        probe.SetRootKey(HKEY_LOCAL_MACHINE);
        return probe.OpenKey(key, false);
    }
    TRegistry reg;
    bool open = false;
};

QByteArray Fingerprint() {
    return Fingerprint(StoreFile());
}

// The dated copies beside the store file (not those moved aside as damaged).
QStringList Backups() {
    const QString folder = QFileInfo(StoreFile()).absolutePath();
    QStringList result;
    for (const QString &name : QDir(folder).entryList(
             {QStringLiteral("HKEY_LOCAL_MACHINE.*-*.reg")}, QDir::Files, QDir::Name)) {
        if (!name.contains(QLatin1String(".damaged.")))
            result << folder + QLatin1Char('/') + name;
    }
    return result;
}

// Longer than a background save takes to start.
void WaitPastABackgroundSave() {
    QTest::qWait(TForm1::BackgroundSaveDelay + 700);
}

// Replaces the store file as another program would: a new file renamed over
// it, or the same file written in place.
void ChangeElsewhere(const QByteArray &bytes, bool inPlace) {
    if (inPlace) {
        QFile file(StoreFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
        return;
    }
    const QString fresh = StoreFile() + QStringLiteral(".theirs");
    WriteFile(fresh, bytes);
    QVERIFY(::rename(QFile::encodeName(fresh).constData(),
                     QFile::encodeName(StoreFile()).constData()) == 0);
}

// A data folder on a file system of its own that the test can fill: a small
// tmpfs where it may mount one (as root), else the file size limit, which
// fails every write past a few bytes as a full disk does.
struct SmallDisk {
    SmallDisk() {
        mounted = ::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0,
                          "size=256k,mode=0700") == 0;
        getrlimit(RLIMIT_FSIZE, &old);
    }
    ~SmallDisk() {
        Free();
        if (mounted)
            ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
    }
    void Fill() {
        if (!mounted) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit tiny = old;
            tiny.rlim_cur = 16;
            setrlimit(RLIMIT_FSIZE, &tiny);
            return;
        }
        QFile filler(Filler());
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    void Free() {
        setrlimit(RLIMIT_FSIZE, &old);
        QFile::remove(Filler());
    }
    // What a save says of a full disk.
    QString Reason() const {
        return mounted ? QStringLiteral("No space left on device")
                       : QStringLiteral("File too large");
    }
    QString Filler() const { return dir.path() + QStringLiteral("/filler"); }

    QTemporaryDir dir;
    bool mounted = false;
    rlimit old{};
};

// Writes fail past a few bytes while this lives: a disk that is full.
struct FullDisk {
    FullDisk() {
        getrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = old;
        tiny.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &old); }
    rlimit old{};
};
} // namespace

// Lists, tasks, bounds and options kept between runs.
class TestStore : public QObject {
    Q_OBJECT
private slots:
    void firstRunWritesTheDefaults();
    void listsAndTasksSurviveARestart();
    void closeLeavesNothingOfDeletedLists();
    void loadEdgeCases_data();
    void loadEdgeCases();
    void listCountLargerThanTheSubkeys();
    void partlyReadStoreIsKeptBeforeTheNextSave_data();
    void partlyReadStoreIsKeptBeforeTheNextSave();
    void missingTaskValuesAreEmptyTasks_data();
    void missingTaskValuesAreEmptyTasks();
    void noWriteWithoutAChange_data();
    void noWriteWithoutAChange();
    void endSessionWithoutAChangeWritesNothing();
    void storeChangedElsewhereIsKeptAndSaid_data();
    void storeChangedElsewhereIsKeptAndSaid();
    void damagedStoreIsMovedAsideNotOverwritten_data();
    void damagedStoreIsMovedAsideNotOverwritten();
    void storeThatCannotBeReadIsLeftAsItIs();
    void failedSaveAsksBeforeClosing_data();
    void failedSaveAsksBeforeClosing();
    void backgroundSaveAfterAChange();
    void failedBackgroundSaveIsShownOnce();
    void endSessionSavesOnce();
    void boundsOffEveryScreenPlaceTheWindowInTheCorner();
    void closeWithoutActivationKeepsTheStore();
};

void TestStore::firstRunWritesTheDefaults() {
    QTemporaryDir home;
    {
        FormFixture f(home.path());
        QVERIFY(f.messages.empty());
        QVERIFY(f.lists().isEmpty());
        QVERIFY(!f.form->Sorted1->Checked());
        QCOMPARE(f.form->FormStyle(), fsStayOnTop);
        Stored s;
        QVERIFY(s.open);
        QCOMPARE(s.integer("No Lists"), 0);
        QCOMPARE(s.integer("sortlist1"), 1);
        QCOMPARE(s.integer("sortlist2"), 1);
        QCOMPARE(s.integer("stayontop"), 1);
        QCOMPARE(
            QRect(s.integer("Left"), s.integer("Top"), s.integer("Width"), s.integer("Height")),
            f.form->Bounds());
        QCOMPARE(s.integer("Width"), 203);
        QCOMPARE(s.integer("Height"), 412);
    }
    QCOMPARE(QFile::permissions(StoreFile()), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadUser | QFileDevice::WriteUser);
    // A start after a first run that never closed finds sorting on.
    FormFixture again(home.path());
    QVERIFY(again.form->Sorted1->Checked());
    QVERIFY(again.form->SortList1->Checked());
    QCOMPARE(again.form->ListView1->SortType(), stText);
}

void TestStore::listsAndTasksSurviveARestart() {
    QTemporaryDir home;
    const QByteArray longText(300, 'x');
    const QString odd = QString::fromUtf8("caf\xc3\xa9 \"quoted\" back\\slash");
    {
        FormFixture f(home.path());
        f.addList(QStringLiteral("Home"));
        f.addTask(QStringLiteral("a"));
        f.addTask(QStringLiteral("b"));
        f.addList(QStringLiteral("Work"));
        f.addList(odd);
        f.addTask(QString::fromLatin1(longText));
        f.addTask(QString());
        f.form->SetBounds(50, 60, 300, 500);
        f.form->Close();
        QVERIFY(!f.form->isVisible());
    }
    {
        Stored s;
        QCOMPARE(s.integer("No Lists"), 3);
        QVERIFY(!s.has(Main + "3"));
        s.reg.CloseKey();
        QVERIFY(s.reg.OpenKey(Main + "0", false));
        QCOMPARE(s.reg.ReadString("Name"), AnsiString("Home"));
        QCOMPARE(s.reg.ReadInteger("Tasks"), 2);
        QCOMPARE(s.reg.ReadString("1"), AnsiString("b"));
        s.reg.CloseKey();
        QVERIFY(s.reg.OpenKey(Main + "1", false));
        QCOMPARE(s.reg.ReadString("Name"), AnsiString("Work"));
        QCOMPARE(s.reg.ReadInteger("Tasks"), 0);
    }
    FormFixture f(home.path());
    QCOMPARE(f.lists(), (QStringList{"Home", "Work", odd}));
    QCOMPARE(f.storedTasks(0), (QStringList{"a", "b"}));
    QCOMPARE(f.storedTasks(2), (QStringList{QString::fromLatin1(longText), ""}));
    QCOMPARE(CurrentList, 0);
    QCOMPARE(f.shownTasks(), (QStringList{"a", "b"}));
    QVERIFY(!f.form->ListView1->Selected());
    QCOMPARE(f.form->Bounds(), QRect(50, 60, 300, 500));
}

void TestStore::closeLeavesNothingOfDeletedLists() {
    QTemporaryDir home;
    {
        FormFixture f(home.path());
        for (const char *name : {"A", "B", "C"}) {
            f.addList(QString::fromLatin1(name));
            f.addTask(QStringLiteral("1"));
            f.addTask(QStringLiteral("2"));
        }
        f.form->Close();
    }
    {
        FormFixture f(home.path());
        f.form->ListView1->selectRow(0);
        f.ctrl(Qt::Key_D);
        f.clickRow(f.form->ListView1, 1);
        f.form->listview2->selectRow(1);
        f.ctrl(Qt::Key_E);
        f.form->Close();
    }
    Stored s;
    QCOMPARE(s.integer("No Lists"), 2);
    QVERIFY(!s.has(Main + "2"));
    s.reg.CloseKey();
    QVERIFY(s.reg.OpenKey(Main + "1", false));
    QCOMPARE(s.reg.ReadInteger("Tasks"), 1);
    QCOMPARE(s.reg.ReadString("1"), AnsiString());
    // The first close after a first run drops the value that nothing reads.
    s.reg.CloseKey();
    QVERIFY(s.reg.OpenKey(Main, false));
    QVERIFY_THROWS_EXCEPTION(ERegistryException, s.reg.ReadInteger("sortlist2"));
}

void TestStore::loadEdgeCases_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("lists");
    QTest::addColumn<QStringList>("firstTasks");
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<bool>("onTop");
    QTest::addColumn<QRect>("bounds");
    const QByteArray options = "\"sortlist1\"=dword:00000000\n\"stayontop\"=dword:00000001\n";
    const QRect normal(100, 50, 203, 412);
    QTest::newRow("negative counts") << Store("\"No Lists\"=dword:ffffffff\n" + Bounds + options)
                                     << QStringList{} << QStringList{} << false << true << normal;
    QTest::newRow("negative task count")
        << Store("\"No Lists\"=dword:00000001\n" + Bounds + options,
                 List(0, "\"Name\"=\"A\"\n\"Tasks\"=dword:fffffffe"))
        << QStringList{"A"} << QStringList{} << false << true << normal;
    QTest::newRow("missing task value and name")
        << Store("\"No Lists\"=dword:00000001\n" + Bounds + options,
                 List(0, "\"Tasks\"=dword:00000002\n\"1\"=\"second\""))
        << QStringList{""} << QStringList{"", "second"} << false << true << normal;
    QTest::newRow("sorted, stored out of order")
        << Store("\"No Lists\"=dword:00000003\n" + Bounds +
                     "\"sortlist1\"=dword:00000001\n\"stayontop\"=dword:00000001\n",
                 List(0, "\"Name\"=\"b\"\n\"Tasks\"=dword:00000001\n\"0\"=\"b1\"") +
                     List(1, "\"Name\"=\"a\"\n\"Tasks\"=dword:00000001\n\"0\"=\"a1\"") +
                     List(2, "\"Name\"=\"\"\n\"Tasks\"=dword:00000001\n\"0\"=\"e1\""))
        << QStringList{"", "a", "b"} << QStringList{"e1"} << true << true << normal;
    QTest::newRow("not on top")
        << Store("\"No Lists\"=dword:00000000\n" + Bounds +
                 "\"sortlist1\"=dword:00000000\n\"stayontop\"=dword:00000000\n")
        << QStringList{} << QStringList{} << false << false << normal;
    QTest::newRow("bounds outside the constraints")
        << Store("\"No Lists\"=dword:00000000\n\"Left\"=dword:00000064\n\"Top\"=dword:00000032\n"
                 "\"Width\"=dword:00000096\n\"Height\"=dword:000002bc\n" +
                 options)
        << QStringList{} << QStringList{} << false << true << QRect(100, 50, 200, 600);
    QTest::newRow("text values written as hex")
        << Store("\"No Lists\"=dword:00000001\n" + Bounds + options,
                 List(0, "\"Name\"=hex(1):6c,69,6e,65,0a,62,72,65,61,6b,00\n"
                         "\"Tasks\"=dword:00000001\n\"0\"=hex(2):25,48,4f,4d,45,25,00"))
        << QStringList{"line\nbreak"} << QStringList{"%HOME%"} << false << true << normal;
}

void TestStore::loadEdgeCases() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, lists);
    QFETCH(QStringList, firstTasks);
    QFETCH(bool, sorted);
    QFETCH(bool, onTop);
    QFETCH(QRect, bounds);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    WriteFile(StoreFile(), file);
    FormFixture f(home.path());
    QVERIFY(f.messages.empty());
    QCOMPARE(f.lists(), lists);
    QCOMPARE(f.shownTasks(), firstTasks);
    QCOMPARE(CurrentList, lists.isEmpty() ? -1 : 0);
    QCOMPARE(f.form->Sorted1->Checked(), sorted);
    QCOMPARE(f.form->SortList1->Checked(), sorted);
    QCOMPARE(f.form->ListView1->SortType(), sorted ? stText : stNone);
    QCOMPARE(f.form->StayOnTop1->Checked(), onTop);
    QCOMPARE(f.form->FormStyle(), onTop ? fsStayOnTop : fsNormal);
    QCOMPARE(f.form->Bounds(), bounds);
}

void TestStore::listCountLargerThanTheSubkeys() {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    WriteFile(StoreFile(), Store("\"No Lists\"=dword:00000003\n" + Bounds +
                                     "\"sortlist1\"=dword:00000000\n\"stayontop\"=dword:00000001\n",
                                 List(0, "\"Name\"=\"A\"\n\"Tasks\"=dword:00000001\n\"0\"=\"a\"")));
    FormFixture f(home.path());
    QCOMPARE(f.lists(), (QStringList{"A", ""}));
    QCOMPARE(f.messages.size(), size_t(1));
    QCOMPARE(f.messages[0].Text, QStringLiteral("Failed to get data for 'Tasks'"));
    QCOMPARE(CurrentList, -1);
    QCOMPARE(f.shownTasks(), QStringList{});
}

// A store read only in part, stopped by an error or not, stays the user's
// file until the first save, which keeps it byte for byte under a dated
// name first. A count, however large, reads no more than the file holds.
void TestStore::partlyReadStoreIsKeptBeforeTheNextSave_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("lists");
    QTest::addColumn<QStringList>("firstTasks");
    QTest::addColumn<QString>("message");
    const QByteArray options = "\"sortlist1\"=dword:00000000\n\"stayontop\"=dword:00000001\n";
    const auto store = [&](const char *count, const QByteArray &lists) {
        return Store("\"No Lists\"=dword:" + QByteArray(count) + "\n" + Bounds + options, lists);
    };
    const QByteArray a = List(0, "\"Name\"=\"A\"\n\"Tasks\"=dword:00000001\n\"0\"=\"a\"");
    const QByteArray abc = "\"0\"=\"a\"\n\"1\"=\"b\"\n\"2\"=\"c\"";
    const QString partly = QStringLiteral("The store file '");
    QTest::newRow("a value of the wrong type")
        << store("00000002", a + List(1, "\"Name\"=\"Unread\"\n\"Tasks\"=\"x\""))
        << QStringList{"A", "Unread"} << QStringList{"a"}
        << QStringLiteral("Invalid data type for 'Tasks'");
    QTest::newRow("a missing list key")
        << store("00000002", a) << QStringList{"A", ""} << QStringList{"a"}
        << QStringLiteral("Failed to get data for 'Tasks'");
    QTest::newRow("No Lists below the list keys")
        << store("00000001", a + List(1, "\"Name\"=\"B\"\n\"Tasks\"=dword:00000000"))
        << QStringList{"A"} << QStringList{"a"} << partly;
    QTest::newRow("negative No Lists over a list key")
        << store("ffffffff", a) << QStringList{} << QStringList{} << partly;
    QTest::newRow("Tasks below its values")
        << store("00000001", List(0, "\"Name\"=\"A\"\n\"Tasks\"=dword:00000001\n" + abc))
        << QStringList{"A"} << QStringList{"a"} << partly;
    QTest::newRow("negative Tasks over three values")
        << store("00000001", List(0, "\"Name\"=\"A\"\n\"Tasks\"=dword:ffffffff\n" + abc))
        << QStringList{"A"} << QStringList{} << partly;
    QTest::newRow("Tasks far beyond its values")
        << store("00000001", List(0, "\"Name\"=\"A\"\n\"Tasks\"=dword:01000000\n" + abc))
        << QStringList{"A"} << QStringList{"a", "b", "c"} << partly;
    QTest::newRow("Tasks and a value far beyond the others")
        << store("00000001", List(0, "\"Name\"=\"A\"\n\"Tasks\"=dword:01000000\n"
                                     "\"0\"=\"a\"\n\"16000000\"=\"far\""))
        << QStringList{"A"} << QStringList{"a"} << partly;
    QTest::newRow("a value that is no task")
        << store("00000001", List(0, "\"Name\"=\"A\"\n\"Tasks\"=dword:00000001\n\"0\"=\"a\"\n"
                                     "\"note\"=\"kept\""))
        << QStringList{"A"} << QStringList{"a"} << partly;
    QTest::newRow("a key inside a list's key")
        << store("00000001", a + "[HKEY_LOCAL_MACHINE\\Software\\Plenwick\\0\\inner]\n")
        << QStringList{"A"} << QStringList{"a"} << partly;
}

void TestStore::partlyReadStoreIsKeptBeforeTheNextSave() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, lists);
    QFETCH(QStringList, firstTasks);
    QFETCH(QString, message);
    const QString partly = QStringLiteral("The store file '");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    WriteFile(StoreFile(), file);
    const QByteArray before = Fingerprint();
    FormFixture f(home.path());
    QCOMPARE(f.lists(), lists);
    if (!lists.isEmpty())
        QCOMPARE(f.storedTasks(0), firstTasks);
    QCOMPARE(f.messages.size(), size_t(1));
    QVERIFY2(f.messages[0].Text.startsWith(message), qPrintable(f.messages[0].Text));
    if (message == partly)
        QVERIFY(f.messages[0].Text.contains(StoreFile()));

    // The load wrote nothing, not even a key it found missing (the wait for
    // a change is in noWriteWithoutAChange).
    QCOMPARE(Fingerprint(), before);
    QVERIFY(Backups().isEmpty());

    f.addList(QStringLiteral("New"));
    f.form->Close();
    QVERIFY(ReadFile(StoreFile()).contains("\"Name\"=\"New\""));
    const QStringList backups = Backups();
    QCOMPARE(backups.size(), 1);
    QCOMPARE(ReadFile(backups[0]), file);
    QCOMPARE(f.messages.size(), size_t(1));
    // The store now holds what the panes hold, and no more: a large count
    // made no empty tasks.
    Stored s;
    QCOMPARE(s.integer("No Lists"), lists.size() + 1);
    QVERIFY(ReadFile(StoreFile()).size() < 2000);
}

// A missing task value is an empty task: a list loads every task up to the
// last value there, however many are missing before it. Missing values
// after the last one make no tasks: the list's tasks end there, which the
// start-up message says, and the file is kept under a dated name before the
// next save writes the smaller count. The tasks are the same after the
// close and the next start, with no message.
void TestStore::missingTaskValuesAreEmptyTasks_data() {
    QTest::addColumn<QByteArray>("count");
    QTest::addColumn<QByteArray>("values");
    QTest::addColumn<QStringList>("tasks");
    QTest::addColumn<QString>("finding"); // a piece of the message; "" for none
    const QString countedNotThere = QStringLiteral("counts more tasks for a list");
    const QString tooFarApart = QStringLiteral("tasks missing between the tasks it holds");
    const QByteArray abc = "\"0\"=\"a\"\n\"1\"=\"b\"\n\"2\"=\"c\"\n";
    QTest::newRow("first missing")
        << QByteArray("00000003") << QByteArray("\"1\"=\"b\"\n\"2\"=\"c\"\n")
        << QStringList{"", "b", "c"} << QString();
    QTest::newRow("middle missing")
        << QByteArray("00000003") << QByteArray("\"0\"=\"a\"\n\"2\"=\"c\"\n")
        << QStringList{"a", "", "c"} << QString();
    QTest::newRow("only the last there")
        << QByteArray("00000003") << QByteArray("\"2\"=\"third\"\n") << QStringList{"", "", "third"}
        << QString();
    QTest::newRow("last missing") << QByteArray("00000003")
                                  << QByteArray("\"0\"=\"a\"\n\"1\"=\"b\"\n")
                                  << QStringList{"a", "b"} << countedNotThere;
    QTest::newRow("all missing") << QByteArray("00000003") << QByteArray() << QStringList{}
                                 << countedNotThere;
    QTest::newRow("count larger than the values")
        << QByteArray("00000005") << abc << QStringList{"a", "b", "c"} << countedNotThere;
    QTest::newRow("count 0x01000000 over 3 values")
        << QByteArray("01000000") << abc << QStringList{"a", "b", "c"} << countedNotThere;
    QStringList gap{"a"};
    for (int i = 0; i < 999; ++i)
        gap << QString();
    gap << QStringLiteral("far");
    QTest::newRow("more missing than there are values")
        << QByteArray("01000000") << QByteArray("\"0\"=\"a\"\n\"1000\"=\"far\"\n") << gap
        << countedNotThere;
    // One more than a list takes in between two of its tasks.
    QTest::newRow("a task past 1,048,577 missing ones")
        << QByteArray("7fffffff") << QByteArray("\"0\"=\"a\"\n\"1048578\"=\"far\"\n")
        << QStringList{"a"} << tooFarApart;
}

void TestStore::missingTaskValuesAreEmptyTasks() {
    QFETCH(QByteArray, count);
    QFETCH(QByteArray, values);
    QFETCH(QStringList, tasks);
    QFETCH(QString, finding);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const QByteArray file =
        Store("\"No Lists\"=dword:00000001\n" + Bounds +
                  "\"sortlist1\"=dword:00000000\n\"stayontop\"=dword:00000001\n",
              List(0, "\"Name\"=\"L\"\n\"Tasks\"=dword:" + count + "\n" + values));
    WriteFile(StoreFile(), file);
    {
        FormFixture f(home.path());
        QCOMPARE(f.lists(), QStringList{"L"});
        QCOMPARE(f.storedTasks(0), tasks);
        QCOMPARE(f.shownTasks(), tasks);
        if (finding.isEmpty()) {
            QCOMPARE(f.messages.size(), size_t(0));
        } else {
            QCOMPARE(f.messages.size(), size_t(1));
            const QString text = f.messages[0].Text;
            QVERIFY2(text.contains(finding) && text.contains(StoreFile()), qPrintable(text));
        }
        f.addList(QStringLiteral("New"));
        f.form->Close();
    }
    const QStringList backups = Backups();
    if (finding.isEmpty()) {
        QCOMPARE(backups, QStringList{});
    } else {
        QCOMPARE(backups.size(), 1);
        QCOMPARE(ReadFile(backups[0]), file);
    }
    {
        Stored s;
        s.reg.CloseKey();
        QVERIFY(s.reg.OpenKey(Main + "0", false));
        QCOMPARE(s.integer("Tasks"), tasks.size());
    }
    FormFixture f(home.path());
    QCOMPARE(f.messages.size(), size_t(0));
    QCOMPARE(f.lists(), (QStringList{"L", "New"}));
    QCOMPARE(f.storedTasks(0), tasks);
}

// What the window manager sends at start, on expose, on a desktop switch or
// a focus change is no change: the store is not written again, the bytes
// and the file stay the same. A first run's store keeps its first-run
// values until a real change, and a move is one.
void TestStore::noWriteWithoutAChange_data() {
    QTest::addColumn<QByteArray>("file"); // empty: a first run
    QTest::addColumn<int>("messages");
    const QByteArray options = "\"sortlist1\"=dword:00000000\n\"stayontop\"=dword:00000000\n";
    const QByteArray a = List(0, "\"Name\"=\"A\"\n\"Tasks\"=dword:00000001\n\"0\"=\"a\"");
    QTest::newRow("first run") << QByteArray() << 0;
    QTest::newRow("a loaded store")
        << Store("\"No Lists\"=dword:00000001\n" + Bounds + options, a) << 0;
    // Its missing list key is created by nothing.
    QTest::newRow("a store read in part")
        << Store("\"No Lists\"=dword:00000002\n" + Bounds + options, a) << 1;
}

void TestStore::noWriteWithoutAChange() {
    QFETCH(QByteArray, file);
    QFETCH(int, messages);
    const bool firstRun = file.isEmpty();
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    if (!firstRun)
        WriteFile(StoreFile(), file);
    FormFixture f(home.path());
    QCOMPARE(f.messages.size(), size_t(messages));
    const QByteArray before = Fingerprint();
    QVERIFY(!before.isEmpty());

    // Expose and the bounds the window already has, sent again.
    TForm1 *form = f.form.get();
    form->update();
    QMoveEvent move(form->pos(), form->pos());
    QCoreApplication::sendEvent(form, &move);
    QResizeEvent resize(form->size(), form->size());
    QCoreApplication::sendEvent(form, &resize);
    // A desktop switch: the window goes and comes back.
    form->hide();
    QTest::qWait(50);
    form->Show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // The focus goes to another window and back.
    QWidget other;
    other.show();
    other.activateWindow();
    QTest::qWait(50);
    form->activateWindow();
    WaitPastABackgroundSave();
    QCOMPARE(Fingerprint(), before);
    if (firstRun) {
        Stored s;
        QCOMPARE(s.integer("sortlist2"), 1);
    }

    // A move is a change.
    form->SetBounds(form->Left() - 10, form->Top() - 10, form->Width(), form->Height());
    QTRY_VERIFY_WITH_TIMEOUT(Fingerprint() != before, 5000);
    Stored s;
    QCOMPARE(s.integer("Left"), form->Left());
    if (firstRun)
        QVERIFY_THROWS_EXCEPTION(ERegistryException, s.integer("sortlist2"));
}

// Asked to end with nothing changed (logging out, SIGTERM), the program
// leaves the store as it is: a first run ended this way keeps its values,
// and the next start finds sorting on.
void TestStore::endSessionWithoutAChangeWritesNothing() {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QByteArray before;
    {
        FormFixture f(home.path());
        before = Fingerprint();
        f.form->EndSession();
        QCOMPARE(Fingerprint(), before);
    }
    FormFixture again(home.path());
    QVERIFY(again.form->Sorted1->Checked());
}

// A store that another program, a sync tool, a second copy or the user
// changed while Plenwick ran is kept beside it under a dated name before a
// save replaces it, and the user is told once, with the kept file's name.
void TestStore::storeChangedElsewhereIsKeptAndSaid_data() {
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("a new file renamed over it") << false;
    QTest::newRow("the file written in place") << true;
}

void TestStore::storeChangedElsewhereIsKeptAndSaid() {
    QFETCH(bool, inPlace);
    QTemporaryDir home;
    FormFixture f(home.path());
    f.addList(QStringLiteral("Home"));
    QTRY_VERIFY_WITH_TIMEOUT(ReadFile(StoreFile()).contains("\"Name\"=\"Home\""), 5000);
    QVERIFY(Backups().isEmpty());

    const QByteArray theirs =
        Store("\"No Lists\"=dword:00000001\n" + Bounds +
                  "\"sortlist1\"=dword:00000000\n\"stayontop\"=dword:00000001\n",
              List(0, "\"Name\"=\"Theirs\"\n\"Tasks\"=dword:00000000"));
    ChangeElsewhere(theirs, inPlace);
    f.addList(QStringLiteral("Work"));
    QTRY_VERIFY_WITH_TIMEOUT(ReadFile(StoreFile()).contains("\"Name\"=\"Work\""), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(f.messages.size(), size_t(1), 5000);
    const QStringList backups = Backups();
    QCOMPARE(backups.size(), 1);
    QCOMPARE(ReadFile(backups[0]), theirs);
    QVERIFY2(f.messages[0].Text.contains(backups[0]), qPrintable(f.messages[0].Text));
    QVERIFY(!ReadFile(StoreFile()).contains("Theirs"));

    // The next save replaces the program's own file: nothing more is kept
    // or said.
    f.addList(QStringLiteral("Later"));
    QTRY_VERIFY_WITH_TIMEOUT(ReadFile(StoreFile()).contains("\"Name\"=\"Later\""), 5000);
    QTest::qWait(300); // the save's outcome reaches the window
    QCOMPARE(Backups().size(), 1);
    QCOMPARE(f.messages.size(), size_t(1));

    // The close's save does the same.
    ChangeElsewhere(theirs, inPlace);
    f.form->Close();
    QCOMPARE(Backups().size(), 2);
    QCOMPARE(f.messages.size(), size_t(2));
}

void TestStore::damagedStoreIsMovedAsideNotOverwritten_data() {
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<QString>("says");
    const QByteArray head = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Plenwick]\n";
    QTest::newRow("a line that is no value")
        << head + "\"No Lists\"=dword:00000001\nthis line is not a value\n" << "line 5";
    // 2 MB of text, that once took gigabytes and overflowed the stack.
    QTest::newRow("a key a million levels deep")
        << head + "[HKEY_LOCAL_MACHINE\\Software\\Plenwick" + QByteArray(1000000, 'a').replace("a", "\\a") + "]\n"
        << "line 4: the key lies more than 512 levels deep";
}

void TestStore::damagedStoreIsMovedAsideNotOverwritten() {
    QFETCH(QByteArray, damaged);
    QFETCH(QString, says);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    WriteFile(StoreFile(), damaged);
    {
        FormFixture f(home.path());
        QCOMPARE(f.messages.size(), size_t(1));
        QVERIFY(f.messages[0].Text.contains(StoreFile()));
        QVERIFY2(f.messages[0].Text.contains(says), qPrintable(f.messages[0].Text));
        QVERIFY(f.lists().isEmpty());
        f.addList(QStringLiteral("New"));
        f.form->Close();
    }
    const QString folder = QFileInfo(StoreFile()).absolutePath();
    const QStringList aside =
        QDir(folder).entryList({QStringLiteral("*.damaged.reg")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(ReadFile(folder + "/" + aside[0]), damaged);
    FormFixture f(home.path());
    QCOMPARE(f.lists(), QStringList{"New"});
}

namespace {
// Run as a user who may not read the store (or in a process of its own when
// not root): the store is reported as unreadable, not moved aside as
// damaged, and nothing replaces it. Prints "ok" or what went wrong.
int UnreadableStoreScenario(const QString &home) {
    FormFixture f(home);
    const auto fail = [](const QString &what) { return std::puts(qPrintable(what)), 1; };
    if (f.messages.size() != 1)
        return fail(QStringLiteral("%1 messages").arg(f.messages.size()));
    const QString text = f.messages[0].Text;
    if (!text.contains(StoreFile()) || !text.contains(QLatin1String("cannot be read")) ||
        !text.contains(QLatin1String("Permission denied")))
        return fail(text);
    if (!f.lists().isEmpty())
        return fail(QStringLiteral("lists were shown"));
    // A change cannot be saved, and says so; the close asks.
    f.addList(QStringLiteral("New"));
    QTest::qWait(TForm1::BackgroundSaveDelay + 700);
    f.form->Close();
    if (!f.form->isVisible())
        return fail(QStringLiteral("the close went through without asking"));
    // The file is where it was, and nothing was made beside it.
    const QStringList files = QDir(QFileInfo(StoreFile()).absolutePath())
                                  .entryList({QStringLiteral("*.reg")}, QDir::Files);
    if (files != QStringList{QFileInfo(StoreFile()).fileName()})
        return fail(QStringLiteral("the folder holds %1").arg(files.join(QLatin1String(", "))));
    std::puts("ok");
    return 0;
}
} // namespace

// A store that cannot be read (a folder in its place, no right to read it)
// is reported as exactly that, with the system's reason, and left in place.
void TestStore::storeThatCannotBeReadIsLeftAsItIs() {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QVERIFY(QDir().mkpath(StoreFile()));
    {
        FormFixture f(home.path());
        QCOMPARE(f.messages.size(), size_t(1));
        QVERIFY2(f.messages[0].Text.contains(QLatin1String("cannot be read: it is a folder")),
                 qPrintable(f.messages[0].Text));
        QVERIFY(f.lists().isEmpty());
    }
    QVERIFY(QFileInfo(StoreFile()).isDir());
    QVERIFY(QDir().rmdir(StoreFile()));

    const QString folder = QFileInfo(StoreFile()).absolutePath();
    WriteFile(StoreFile(), Store("\"No Lists\"=dword:00000000\n" + Bounds));
    QVERIFY(::chmod(QFile::encodeName(StoreFile()).constData(), 0200) == 0);
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList args{QStringLiteral("--unreadable-store"), home.path()};
    if (::geteuid() == 0) {
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("running as root without setpriv: an unreadable store cannot be tested");
        // The user owns the folder but not the store, which only root may read.
        QVERIFY(::chmod(QFile::encodeName(home.path()).constData(), 0755) == 0);
        QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
        child.start(QStringLiteral("setpriv"),
                    QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"),
                                QCoreApplication::applicationFilePath()} +
                        args);
    } else {
        child.start(QCoreApplication::applicationFilePath(), args);
    }
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
    QVERIFY2(output.trimmed().endsWith("ok"), output.constData());
}

void TestStore::failedSaveAsksBeforeClosing_data() {
    QTest::addColumn<bool>("closeAnyway");
    QTest::newRow("No keeps the window") << false;
    QTest::newRow("Yes closes without saving") << true;
}

void TestStore::failedSaveAsksBeforeClosing() {
    QFETCH(bool, closeAnyway);
    QTemporaryDir home;
    FormFixture f(home.path());
    f.addList(QStringLiteral("Home"));
    f.addTask(QString(300, QLatin1Char('t')));
    const QByteArray before = ReadFile(StoreFile());
    SetMessageBoxHook([&](const TMessageBoxRequest &request) {
        f.messages.push_back(request);
        return request.Buttons.testFlag(QMessageBox::Yes) && closeAnyway ? QMessageBox::Yes
                                                                         : request.DefaultButton;
    });
    {
        FullDisk full;
        f.form->Close();
    }
    QCOMPARE(f.messages.size(), size_t(2));
    QVERIFY(f.messages[0].Text.startsWith(QLatin1String("Failed to set data for '")));
    QCOMPARE(f.messages[1].Buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(f.messages[1].DefaultButton, QMessageBox::No);
    QCOMPARE(f.form->isVisible(), !closeAnyway);
    QCOMPARE(f.lists(), QStringList{"Home"});
    // The store on disk is the one from before, whole.
    QCOMPARE(ReadFile(StoreFile()), before);
    if (!closeAnyway) {
        // With room on the disk again, the next close saves.
        f.form->Close();
        QVERIFY(!f.form->isVisible());
        Stored s;
        QCOMPARE(s.integer("No Lists"), 1);
    }
}

void TestStore::backgroundSaveAfterAChange() {
    QTemporaryDir home;
    FormFixture f(home.path());
    f.addList(QStringLiteral("Home"));
    f.addTask(QStringLiteral("a"));
    // No close: about a second after the last change the store has it.
    QTRY_VERIFY_WITH_TIMEOUT(ReadFile(StoreFile()).contains("\"Name\"=\"Home\""), 5000);
    QVERIFY(ReadFile(StoreFile()).contains("\"0\"=\"a\""));
    QVERIFY(f.messages.empty());
}

// The first failure of the background save in a row is shown at once,
// naming the file and the system's reason; the retries after it stay quiet
// until a save succeeds, and a later failure is shown again.
void TestStore::failedBackgroundSaveIsShownOnce() {
    SmallDisk disk;
    FormFixture f(disk.dir.path());
    f.addList(QStringLiteral("Home"));
    QTRY_VERIFY_WITH_TIMEOUT(ReadFile(StoreFile()).contains("\"Name\"=\"Home\""), 5000);

    disk.Fill();
    f.addTask(QStringLiteral("a"));
    QTRY_COMPARE_WITH_TIMEOUT(f.messages.size(), size_t(1), 5000);
    const QString text = f.messages[0].Text;
    QVERIFY2(text.contains(StoreFile()) && text.contains(disk.Reason()), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("Unknown error")), qPrintable(text));
    QCOMPARE(f.messages[0].Icon, QMessageBox::Warning);
    f.addTask(QStringLiteral("b"));
    WaitPastABackgroundSave();
    f.addTask(QStringLiteral("c"));
    WaitPastABackgroundSave();
    QCOMPARE(f.messages.size(), size_t(1));
    QVERIFY(!ReadFile(StoreFile()).contains("\"0\"=\"a\""));

    disk.Free();
    f.addTask(QStringLiteral("d"));
    QTRY_VERIFY_WITH_TIMEOUT(ReadFile(StoreFile()).contains("\"3\"=\"d\""), 5000);
    QCOMPARE(f.messages.size(), size_t(1));

    disk.Fill();
    f.addTask(QStringLiteral("e"));
    QTRY_COMPARE_WITH_TIMEOUT(f.messages.size(), size_t(2), 5000);
    disk.Free();
}

void TestStore::endSessionSavesOnce() {
    QTemporaryDir home;
    FormFixture f(home.path());
    f.addList(QStringLiteral("Home"));
    f.form->EndSession();
    Stored s;
    QCOMPARE(s.integer("No Lists"), 1);
    // The window is not saved again when it goes away afterwards.
    QFile::remove(StoreFile());
    f.form->Close();
    QVERIFY(!QFile::exists(StoreFile()));
}

void TestStore::boundsOffEveryScreenPlaceTheWindowInTheCorner() {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    WriteFile(StoreFile(), Store("\"No Lists\"=dword:00000000\n\"Left\"=dword:00002710\n"
                                 "\"Top\"=dword:00000032\n\"Width\"=dword:0000012c\n"
                                 "\"Height\"=dword:000001c2\n\"sortlist1\"=dword:00000000\n"
                                 "\"stayontop\"=dword:00000001\n"));
    FormFixture f(home.path());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(f.form->Bounds(), QRect(screen.width() - 300, screen.height() - 450 - 28, 300, 450));
}

void TestStore::closeWithoutActivationKeepsTheStore() {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const QByteArray original = Store("\"No Lists\"=dword:00000000\n" + Bounds);
    WriteFile(StoreFile(), original);
    TForm1 form;
    form.Close();
    QCOMPARE(ReadFile(StoreFile()), original);
}

int main(int argc, char *argv[]) {
    if (argc > 2 && argv[1] == QByteArray("--unreadable-store")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return UnreadableStoreScenario(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    TestStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_store.moc"

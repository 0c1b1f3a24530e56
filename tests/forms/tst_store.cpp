#include "FormFixture.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <csignal>
#include <sys/resource.h>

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
    void failedLoadKeepsABackupBeforeTheNextSave();
    void damagedStoreIsMovedAsideNotOverwritten();
    void failedSaveAsksBeforeClosing_data();
    void failedSaveAsksBeforeClosing();
    void backgroundSaveAfterAChange();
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
                 List(0, "\"Name\"=\"A\"\n\"Tasks\"=dword:fffffffe\n\"0\"=\"x\""))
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

// The lists that a load could not read survive in a backup when the next
// save replaces the store.
void TestStore::failedLoadKeepsABackupBeforeTheNextSave() {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const QByteArray original =
        Store("\"No Lists\"=dword:00000002\n" + Bounds +
                  "\"sortlist1\"=dword:00000000\n\"stayontop\"=dword:00000001\n",
              List(0, "\"Name\"=\"A\"\n\"Tasks\"=dword:00000001\n\"0\"=\"a\"") +
                  List(1, "\"Name\"=\"Unread\"\n\"Tasks\"=\"x\""));
    WriteFile(StoreFile(), original);
    {
        FormFixture f(home.path());
        QCOMPARE(f.messages.size(), size_t(1));
        QCOMPARE(f.messages[0].Text, QStringLiteral("Invalid data type for 'Tasks'"));
        f.form->Close();
    }
    const QStringList backups =
        QDir(QFileInfo(StoreFile()).absolutePath())
            .entryList({QStringLiteral("HKEY_LOCAL_MACHINE.*-*.reg")}, QDir::Files);
    QCOMPARE(backups.size(), 1);
    QVERIFY(!backups[0].contains(QLatin1String("damaged")));
    QVERIFY(ReadFile(QFileInfo(StoreFile()).absolutePath() + "/" + backups[0])
                .contains("\"Name\"=\"Unread\""));
    // The store itself now holds what the panes held.
    Stored s;
    QCOMPARE(s.integer("No Lists"), 2);
}

void TestStore::damagedStoreIsMovedAsideNotOverwritten() {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const QByteArray damaged = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Plenwick]\n"
                               "\"No Lists\"=dword:00000001\nthis line is not a value\n";
    WriteFile(StoreFile(), damaged);
    {
        FormFixture f(home.path());
        QCOMPARE(f.messages.size(), size_t(1));
        QVERIFY(f.messages[0].Text.contains(StoreFile()));
        QVERIFY(f.messages[0].Text.contains(QLatin1String("line 5")));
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
    // A failed background save shows nothing and is tried again.
    {
        FullDisk full;
        f.addTask(QStringLiteral("b"));
        QTest::qWait(TForm1::BackgroundSaveDelay + 300);
    }
    QVERIFY(f.messages.empty());
    QVERIFY(!ReadFile(StoreFile()).contains("\"1\"=\"b\""));
    f.addTask(QStringLiteral("c"));
    QTRY_VERIFY_WITH_TIMEOUT(ReadFile(StoreFile()).contains("\"2\"=\"c\""), 5000);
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

QTEST_MAIN(TestStore)
#include "tst_store.moc"

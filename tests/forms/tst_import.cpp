/*
 * Checks reading task lists out of registry exports and adding them to the program's own store or
 * to a running window. Helpers at the top turn one text body into the bytes of a version 5.00,
 * REGEDIT4 or Wine file, and the data slots pair such bytes with the lists or the error text
 * expected. The first tests call ReadListsToImport alone, the next AppendListsToStore, and the
 * last go through the form's ImportLists. Tests that write the store file themselves point
 * XDG_DATA_HOME at a temporary folder first, then start a FormFixture on the same folder to see
 * what a window loads.
 */
#include "FormFixture.h"
#include "ListImport.h"
#include "TestFiles.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

using Lists = QList<ImportedList>;

// Keys under which lists are looked for, spelled the way read.Key reports them. The tests compare
// that spelling exactly, while the files themselves may use other upper and lower case.
const QString LocalMachine = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Plenwick");
const QString Wow64 = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\Plenwick");
const QString VirtualStore = QStringLiteral(
    "HKEY_CURRENT_USER\\Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\Plenwick");
const QString VirtualWow64 = QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\VirtualStore\\"
                                            "MACHINE\\SOFTWARE\\WOW6432Node\\Plenwick");

// "Home" with two tasks, "Work" with none: what the fixtures hold unless a
// row says otherwise. "é" comes through each file's own encoding.
const Lists HomeAndWork = {{"Home", {"a", "Caf\xC3\xA9"}}, {"Work", {}}};

// The lines of a regedit export of the two lists under key.
QString RegeditLists(const QString &key) {
    // Each %1 takes the key, so the lists land in its subkeys 0 and 1. The layout matters to other
    // rows: they replace pieces of this text by exact match, and the damaged export expects its
    // error at the line where "Work" stands.
    return QStringLiteral("[%1]\n"
                          "\"No Lists\"=dword:00000002\n"
                          "\"Left\"=dword:00000325\n"
                          "\"sortlist1\"=dword:00000000\n"
                          "\n"
                          "[%1\\0]\n"
                          "\"Name\"=\"Home\"\n"
                          "\"Tasks\"=dword:00000002\n"
                          "\"0\"=\"a\"\n"
                          "\"1\"=\"Caf\u00e9\"\n"
                          "\n"
                          "[%1\\1]\n"
                          "\"Name\"=\"Work\"\n"
                          "\"Tasks\"=dword:00000000\n\n")
        .arg(key);
}

// As regedit writes them: CR LF, and version 5.00 in UTF-16LE with its mark.
QByteArray Version5(const QString &body) {
    QString text = QStringLiteral("Windows Registry Editor Version 5.00\n\n") + body;
    // Done once on the joined text, so a body must come with bare LF; one that already had CR LF
    // would end up with CR CR LF.
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    // The mark goes in as two raw bytes, ahead of the text's 16-bit units.
    QByteArray bytes("\xFF\xFE");
    // size() counts 16-bit units, hence twice as many bytes. The length must be given, because
    // ordinary letters have a zero high byte and a plain C string would end at the first one.
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes;
}
// REGEDIT4 writes texts in the Windows code page: "é" is the byte E9.
QByteArray Regedit4(const QString &body) {
    QString text = QStringLiteral("REGEDIT4\n\n") + body;
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    // Latin-1 and the Windows code page agree on "é", the one letter beyond ASCII in these bodies.
    // A fixture with a character outside Latin-1 could not go through here.
    return text.toLatin1();
}

// A Wine prefix's file: keys relative to its root, backslashes doubled,
// a time after each key, texts with Wine's escapes.
QByteArray Wine(const QByteArray &root, const QByteArray &key) {
    return "WINE REGISTRY Version 2\n"
           ";; All keys relative to " +
           root +
           "\n\n#arch=win32\n\n"
           "[" +
           key +
           "] 1700000000\n"
           "#time=1da2b3c4d5e6f70\n"
           "\"No Lists\"=dword:00000002\n"
           "\"Height\"=dword:0000019c\n\n"
           "[" +
           key +
           "\\\\0] 1700000000\n"
           "#time=1da2b3c4d5e6f70\n"
           "\"0\"=\"a\"\n"
           "\"1\"=\"Caf\\xe9\"\n"
           "\"Name\"=\"Home\"\n"
           "\"Tasks\"=dword:00000002\n\n"
           "[" +
           key +
           "\\\\1] 1700000000\n"
           "\"Name\"=\"Work\"\n"
           "\"Tasks\"=dword:00000000\n";
}

// The file lives as long as dir does: QTemporaryDir removes its folder when destroyed. The name is
// fixed, so a second call with the same dir would replace the first file.
QString WriteFixture(const QTemporaryDir &dir, const QByteArray &bytes) {
    const QString path = dir.filePath(QStringLiteral("lists.reg"));
    WriteFile(path, bytes);
    return path;
}

// Writes a text the way a hex value holds it: each UTF-16 unit low byte first, two digits a byte,
// with the closing zero unit included. "é" alone gives e9,00,00,00.
QByteArray Utf16Hex(const QString &text) {
    QByteArray hex;
    for (const QChar c : text + QChar(0))
        hex += QByteArray::number(c.unicode() & 0xFF, 16).rightJustified(2, '0') + ',' +
               QByteArray::number(c.unicode() >> 8, 16).rightJustified(2, '0') + ',';
    // The loop leaves a comma after the last byte; a value must not end in one.
    hex.chop(1);
    return hex;
}

// Call it after XDG_DATA_HOME is set, as the tests here do, so that the path belongs to the test's
// temporary folder.
QString StoreFile() {
    return TRegistry::FileName(HKEY_LOCAL_MACHINE);
}

// A store with one list and settings a test can recognize: Left is hex 64, so 100, and sorting is
// off, whereas a first run has it on. The rows for stores that cannot be extended replace exact
// pieces of this text, so a changed value here has to be changed there too.
const QByteArray OwnStore = "REGEDIT4\n\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\Plenwick]\n"
                            "\"No Lists\"=dword:00000001\n"
                            "\"Left\"=dword:00000064\n\"Top\"=dword:00000032\n"
                            "\"Width\"=dword:000000cb\n\"Height\"=dword:0000019c\n"
                            "\"sortlist1\"=dword:00000000\n\"stayontop\"=dword:00000001\n\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\Plenwick\\0]\n"
                            "\"Name\"=\"Mine\"\n\"Tasks\"=dword:00000001\n\"0\"=\"own task\"\n\n";

} // namespace

// Lets Qt carry the alias through QTest's data columns and QFETCH. The macro specializes a
// template of the global namespace, so it has to stand outside the unnamed one.
Q_DECLARE_METATYPE(Lists)

// Lists from the Windows version, in the files its users can make.
class TestImport : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs slots by name: the one ending in _data fills the table, then its partner runs
    // once for each row.
    void readsEachKindOfFile_data();
    void readsEachKindOfFile();
    void refusesWhatHoldsNoLists_data();
    void refusesWhatHoldsNoLists();
    void appendsAfterTheStoredLists();
    void firstImportMakesAStoreThatStartsInTheCorner();
    void leavesAStoreItCannotExtendAlone_data();
    void leavesAStoreItCannotExtendAlone();
    void runningWindowAddsTheListsAfterItsOwn();
    void runningWindowKeepsItsListsWhenTheFileIsBad_data();
    void runningWindowKeepsItsListsWhenTheFileIsBad();
    void windowNotYetActivatedAddsToTheStore();
};

// The key column says which of the possible keys must win, and stoppedAt holds the error at which
// reading ended, empty if it reached the end. Lists read before such an error are still expected
// in the lists column.
void TestImport::readsEachKindOfFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<Lists>("lists");
    QTest::addColumn<QString>("stoppedAt");

    QTest::newRow("version 5.00 in UTF-16LE")
        << Version5(RegeditLists(LocalMachine)) << LocalMachine << HomeAndWork << QString();
    // The file says SOFTWARE but the expected key says Software: keys are matched without regard
    // to case and reported in the program's own spelling.
    QTest::newRow("REGEDIT4 in the Windows code page")
        << Regedit4(RegeditLists(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Plenwick")))
        << LocalMachine << HomeAndWork << QString();
    QTest::newRow("32-bit view") << Version5(RegeditLists(Wow64)) << Wow64 << HomeAndWork
                                 << QString();
    QTest::newRow("per-user copy")
        << Regedit4(RegeditLists(VirtualStore)) << VirtualStore << HomeAndWork << QString();
    QTest::newRow("per-user copy of the 32-bit view")
        << Version5(RegeditLists(VirtualWow64)) << VirtualWow64 << HomeAndWork << QString();
    QTest::newRow("Wine system.reg")
        << Wine("\\\\Machine", "Software\\\\Plenwick") << LocalMachine << HomeAndWork << QString();
    QTest::newRow("Wine system.reg, 32-bit view")
        << Wine("\\\\Machine", "Software\\\\Wow6432Node\\\\Plenwick") << Wow64 << HomeAndWork
        << QString();
    // The root of a user.reg is the user's SID under \User, which has to come out as
    // HKEY_CURRENT_USER.
    QTest::newRow("Wine user.reg, per-user copy")
        << Wine("\\\\User\\\\S-1-5-21-1-2-3-1000",
                "Software\\\\Classes\\\\VirtualStore\\\\MACHINE\\\\SOFTWARE\\\\Plenwick")
        << VirtualStore << HomeAndWork << QString();

    // Windows reads the per-user copy whenever there is one.
    QTest::newRow("per-user copy before the machine's key")
        << Version5(
               RegeditLists(LocalMachine).replace(QLatin1String("Home"), QLatin1String("Stale")) +
               RegeditLists(VirtualStore))
        << VirtualStore << HomeAndWork << QString();
    // In these rows of two keys the losing one has its first list renamed to "Stale", so a wrong
    // choice shows in the lists as well as in the key.
    QTest::newRow("32-bit view before the key itself")
        << Regedit4(
               RegeditLists(LocalMachine).replace(QLatin1String("Home"), QLatin1String("Stale")) +
               RegeditLists(Wow64))
        << Wow64 << HomeAndWork << QString();
    QTest::newRow("per-user copies: the 32-bit view first")
        << Version5(
               RegeditLists(VirtualStore).replace(QLatin1String("Home"), QLatin1String("Stale")) +
               RegeditLists(VirtualWow64))
        << VirtualWow64 << HomeAndWork << QString();
    // The per-user copy would normally win, but without "No Lists" it is passed over for the next
    // key. The row "no list count" below shows the other side: with no other key to turn to, the
    // same lack is reported as an error.
    QTest::newRow("a key without a list count gives way")
        << Version5(QStringLiteral("[%1]\n\"Left\"=dword:00000001\n\n").arg(VirtualStore) +
                    RegeditLists(LocalMachine))
        << LocalMachine << HomeAndWork << QString();
    // The lists sit between keys of two other roots, which must neither stop the reader nor add
    // anything.
    QTest::newRow("whole export with other root keys")
        << Version5(QStringLiteral("[HKEY_CURRENT_USER\\Software\\Other]\n\"x\"=\"y\"\n\n") +
                    RegeditLists(LocalMachine) +
                    QStringLiteral("[HKEY_USERS\\.DEFAULT]\n\"z\"=dword:00000001\n\n"))
        << LocalMachine << HomeAndWork << QString();

    // Texts kept in other forms of value.
    QTest::newRow("texts as hex: expandable and plain, in UTF-16")
        << Version5(QStringLiteral("[%1]\n\"No Lists\"=dword:00000001\n\n[%1\\0]\n"
                                   "\"Name\"=hex(2):%2\n\"Tasks\"=dword:00000001\n"
                                   "\"0\"=hex(1):%3\n")
                        .arg(LocalMachine, QString::fromLatin1(Utf16Hex(QStringLiteral("%TEMP%"))),
                             QString::fromLatin1(Utf16Hex(QStringLiteral("Caf\u00e9")))))
        << LocalMachine << Lists{{"%TEMP%", {"Caf\xC3\xA9"}}} << QString();
    // Small traps in one file: a dword of one digit, an escaped backslash before "now" that must
    // not be taken for a line break, an expandable text whose %HOME% stays as written, and hex
    // bytes that go on after a backslash at the line's end. 41,00,42,00,00,00 reads as "AB"
    // without its closing zero.
    QTest::newRow("Wine escapes and a hex text over two lines")
        << QByteArray("WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n"
                      "[Software\\\\Plenwick] 1\n\"No Lists\"=dword:1\n\n"
                      "[Software\\\\Plenwick\\\\0] 1\n\"Name\"=\"say \\\"hi\\\"\\\\now\"\n"
                      "\"Tasks\"=dword:00000002\n\"0\"=str(2):\"%HOME%\\\\x\"\n"
                      "\"1\"=hex(1):41,00,\\\n  42,00,00,00\n")
        << LocalMachine << Lists{{"say \"hi\"\\now", {"%HOME%\\x", "AB"}}} << QString();

    // The store's own rules for what is missing or wrong.
    QTest::newRow("a missing task is an empty one")
        << Regedit4(QStringLiteral("[%1]\n\"No Lists\"=dword:00000001\n\n[%1\\0]\n"
                                   "\"Name\"=\"Gaps\"\n\"Tasks\"=dword:00000003\n"
                                   "\"0\"=\"first\"\n\"2\"=\"third\"\n")
                        .arg(LocalMachine))
        << LocalMachine << Lists{{"Gaps", {"first", "", "third"}}} << QString();
    // The match runs on into "Left" because the task count of "Home" is the same dword:00000002
    // and must stay. With a count of 0 the subkeys 0 and 1 are still in the file but are not read,
    // and that is no error.
    QTest::newRow("no list at all")
        << Regedit4(RegeditLists(LocalMachine)
                        .replace(QLatin1String("dword:00000002\n\"Left"),
                                 QLatin1String("dword:00000000\n\"Left")))
        << LocalMachine << Lists{} << QString();
    // Lists 0 and 1 are read and kept; the third, subkey 2, does not exist, so reading stops at
    // its task count.
    QTest::newRow("more lists counted than there are")
        << Regedit4(RegeditLists(LocalMachine)
                        .replace(QLatin1String("\"No Lists\"=dword:00000002"),
                                 QLatin1String("\"No Lists\"=dword:00000003")))
        << LocalMachine << HomeAndWork << QStringLiteral("Failed to get data for 'Tasks'");
    // "Work" is dropped whole when its count is a text, even though the text is "0"; "Home", read
    // before it, stays.
    QTest::newRow("a task count of the wrong type")
        << Regedit4(RegeditLists(LocalMachine)
                        .replace(QLatin1String("\"Tasks\"=dword:00000000"),
                                 QLatin1String("\"Tasks\"=\"0\"")))
        << LocalMachine << Lists{HomeAndWork.first()}
        << QStringLiteral("Invalid data type for 'Tasks'");
    // The four bytes would make the number 2, yet a binary value is not accepted in place of a
    // dword.
    QTest::newRow("a list count of the wrong type")
        << Regedit4(RegeditLists(LocalMachine)
                        .replace(QLatin1String("\"No Lists\"=dword:00000002"),
                                 QLatin1String("\"No Lists\"=hex:02,00,00,00")))
        << LocalMachine << Lists{} << QStringLiteral("Invalid data type for 'No Lists'");
    QTest::newRow("no list count")
        << Regedit4(RegeditLists(LocalMachine)
                        .replace(QLatin1String("\"No Lists\"=dword:00000002\n"), QString()))
        << LocalMachine << Lists{} << QStringLiteral("Failed to get data for 'No Lists'");
    // Hex 7fffffff is 2147483647, while subkey 1 holds just "Name" and "Tasks". Since a missing
    // task counts as an empty one, the count has to be held against the number of values before
    // the tasks are read, or two thousand million empty tasks would be made. "Gaps" above passes
    // with 3 tasks and 4 values.
    QTest::newRow("a task count beyond every value")
        << Regedit4(RegeditLists(LocalMachine)
                        .replace(QLatin1String("\"Tasks\"=dword:00000000"),
                                 QLatin1String("\"Tasks\"=dword:7fffffff")))
        << LocalMachine << Lists{HomeAndWork.first()}
        << QStringLiteral("List 1 counts 2147483647 tasks but holds 2 values");
}

void TestImport::readsEachKindOfFile() {
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(Lists, lists);
    QFETCH(QString, stoppedAt);
    QTemporaryDir dir;
    // The fixture is read back from disk, so the encoding is recognized from the file's bytes and
    // not from its name, which is the same for each row.
    const ListsToImport read = ReadListsToImport(WriteFixture(dir, file));
    QCOMPARE(read.Key, key);
    QCOMPARE(read.Lists, lists);
    QCOMPARE(read.StoppedAt, stoppedAt);
    const QString report = ImportReport(QStringLiteral("lists.reg"), read);
    QVERIFY2(report.contains(key), qPrintable(report));
    // Covers both cases at once. With an error, the report must hold the phrase followed by that
    // error; with an empty stoppedAt, the phrase alone is searched for and must be absent.
    QCOMPARE(report.contains(QLatin1String("stopped at an error: ") + stoppedAt),
             !stoppedAt.isEmpty());
}

// The message column holds a part of the expected error, and where tells the test what kind of
// path to hand over.
void TestImport::refusesWhatHoldsNoLists_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("where"); // the fixture, the folder, or no file

    QTest::newRow("a text file") << QByteArray("-Home-\r\na\r\n \r\n")
                                 << QStringLiteral("is not a registry file") << "fixture";
    // Zero bytes have no header, so this is a wrong kind of file and not a registry file without
    // lists.
    QTest::newRow("an empty file")
        << QByteArray() << QStringLiteral("is not a registry file") << "fixture";
    // The length is given because the text has zero bytes in it: two for the mark and ten for five
    // letters make 12.
    QTest::newRow("UTF-16 text that is no export")
        << QByteArray("\xFF\xFEh\0e\0l\0l\0o\0", 12) << QStringLiteral("is not a registry file")
        << "fixture";
    QTest::newRow("damaged export")
        << Regedit4(
               RegeditLists(LocalMachine)
                   .replace(QLatin1String("\"Name\"=\"Work\""), QLatin1String("\"Name\"=\"Work")))
        << QStringLiteral("is damaged at line 15: the text has no closing quote") << "fixture";
    QTest::newRow("damaged Wine file")
        << Wine("\\\\Machine", "Software\\\\Plenwick").replace("dword:00000002", "dword:xyz")
        << QStringLiteral("is damaged at line 8: a dword needs 1 to 8 hex digits") << "fixture";
    QTest::newRow("Wine file of an unknown root")
        << Wine("\\\\Elsewhere", "Software\\\\Plenwick")
        << QStringLiteral("is damaged at line 2: keys relative to an unknown root") << "fixture";
    QTest::newRow("another program's key")
        << Version5(RegeditLists(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Other")))
        << QStringLiteral("holds no lists of Plenwick") << "fixture";
    // A current user's own Software\Plenwick is not among the keys looked for; under that root the
    // lists are found only inside VirtualStore.
    QTest::newRow("the key where Windows never kept it")
        << Version5(RegeditLists(QStringLiteral("HKEY_CURRENT_USER\\Software\\Plenwick")))
        << QStringLiteral("holds no lists of Plenwick") << "fixture";
    QTest::newRow("Wine file without the key")
        << Wine("\\\\Machine", "Software\\\\Wine") << QStringLiteral("holds no lists of Plenwick")
        << "fixture";
    // A million levels in 2 MB of text, in each kind of file.
    const QString deep = QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\Plenwick") +
                         QString(1000000, u'a').replace(QStringLiteral("a"), QStringLiteral("\\a")) + QStringLiteral("]\n");
    QTest::newRow("a key a million levels deep, version 5.00")
        << Version5(deep) << QStringLiteral("is damaged at line 3: the key lies more than 512 levels deep")
        << "fixture";
    QTest::newRow("a key a million levels deep, REGEDIT4")
        << Regedit4(deep) << QStringLiteral("is damaged at line 3: the key lies more than 512 levels deep")
        << "fixture";
    // Here each level needs a doubled backslash, as in the rest of a Wine key. The expected text
    // leaves out the line, unlike the two rows above.
    QTest::newRow("a key a million levels deep, Wine")
        << Wine("\\\\Machine", "Software\\\\Plenwick" + QByteArray(1000000, 'a').replace("a", "\\\\a"))
        << QStringLiteral("the key lies more than 512 levels deep") << "fixture";
    // Refused by its size, unread: it would not fit in memory.
    QTest::newRow("a sparse file of 100 GB")
        << QByteArray("REGEDIT4\n\n") << QStringLiteral("holds 102400 MB, more than the 1024 MB") << "sparse";
    QTest::newRow("a folder") << QByteArray() << QStringLiteral("is not a file") << "folder";
    QTest::newRow("no such file") << QByteArray() << QStringLiteral("cannot be read") << "none";
}

void TestImport::refusesWhatHoldsNoLists() {
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QFETCH(QString, where);
    QTemporaryDir dir;
    // Anything but the three named kinds falls through to a name that was never written in the
    // fresh folder.
    const QString path = where == QLatin1String("fixture") || where == QLatin1String("sparse")
                             ? WriteFixture(dir, file)
                         : where == QLatin1String("folder")
                             ? dir.path()
                             : dir.filePath(QStringLiteral("missing.reg"));
    // 100 shifted by 30 gives 100 GB, which needs the 64-bit type. Growing the file leaves a hole
    // after the header, so a file system with sparse files stores next to nothing.
    if (where == QLatin1String("sparse"))
        QVERIFY(QFile::resize(path, qint64(100) << 30));
    // QFAIL leaves the test when nothing is thrown. Only EImportError is caught, so an error of
    // another type fails the row as well.
    try {
        ReadListsToImport(path);
        QFAIL("no error");
    } catch (const EImportError &e) {
        QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
        // The user must be able to tell from the message which file was refused.
        QVERIFY2(e.Message().contains(path), qPrintable(e.Message()));
    }
}

void TestImport::appendsAfterTheStoredLists() {
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    // A list the store no longer counts, left behind by hand: the import
    // takes its place whole.
    WriteFile(StoreFile(), OwnStore + "[HKEY_LOCAL_MACHINE\\Software\\Plenwick\\1]\n"
                                      "\"Name\"=\"Leftover\"\n\"Tasks\"=dword:00000002\n"
                                      "\"0\"=\"x\"\n\"1\"=\"y\"\n");
    // The result is the index of the first list added: "Mine" holds 0, so the new ones begin at 1.
    // Into an empty store it is 0, as the next test shows.
    QCOMPARE(AppendListsToStore({{"Imported", {"t"}}, {"Empty", {}}}), 1);

    FormFixture f(data.path());
    QVERIFY(f.messages.empty());
    QCOMPARE(f.lists(), QStringList({"Mine", "Imported", "Empty"}));
    QCOMPARE(f.storedTasks(0), QStringList{"own task"});
    QCOMPARE(f.storedTasks(1), QStringList{"t"});
    QCOMPARE(f.storedTasks(2), QStringList{});
    // The store's own settings are as they were.
    QCOMPARE(f.form->Left(), 100);
    QVERIFY(!f.form->SortList1->Checked());
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    QVERIFY(reg.OpenKey("Software\\Plenwick\\1", false));
    // "Imported" has one task, value "0". The leftover list had "y" as value "1", which would
    // still be there had the new list been written over the old key without clearing it.
    QCOMPARE(reg.ReadString("1"), AnsiString());
    QVERIFY(!reg.OpenKey("Software\\Plenwick\\3", false));
}

void TestImport::firstImportMakesAStoreThatStartsInTheCorner() {
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    // No store file exists yet, so the import has to create one, and its first list gets index 0.
    QCOMPARE(AppendListsToStore(HomeAndWork), 0);
    QVERIFY(QFile::exists(StoreFile()));

    FormFixture f(data.path());
    QVERIFY(f.messages.empty());
    QCOMPARE(f.lists(), QStringList({"Home", "Work"}));
    QCOMPARE(f.shownTasks(), QStringList({"a", "Café"}));
    // As a first run: sorted and on top, and the window in the corner.
    QVERIFY(f.form->SortList1->Checked());
    QVERIFY(f.form->StayOnTop1->Checked());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The window's right edge meets the screen's, and its lower edge ends 28 pixels above the
    // bottom. On a screen of 1000 by 800, a window of 200 by 400 would stand at 800, 372.
    QCOMPARE(f.form->Left(), screen.width() - f.form->Width());
    QCOMPARE(f.form->Top(), screen.height() - f.form->Height() - 28);
}

// Each store fails at a different point: while the file is parsed, at a list, and at a setting
// read before the lists. In the last two the file itself is well formed, so parsing it is not
// enough to find out that it cannot be extended.
void TestImport::leavesAStoreItCannotExtendAlone_data() {
    QTest::addColumn<QByteArray>("store");
    QTest::addColumn<QString>("message");
    QTest::newRow("damaged") << QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\n")
                             << QStringLiteral("cannot be read: line 3");
    // The copy is needed because replace() changes its object and OwnStore is shared by the tests.
    // Two lists are counted but only subkey 0 exists, so there is no sound place to append after.
    QTest::newRow("its load stops at a list")
        << QByteArray(OwnStore).replace("\"No Lists\"=dword:00000001",
                                        "\"No Lists\"=dword:00000002")
        << QStringLiteral("cannot all be read (Failed to get data for 'Tasks')");
    QTest::newRow("its load stops before the lists")
        << QByteArray(OwnStore).replace("\"Width\"=dword:000000cb\n", "")
        << QStringLiteral("cannot all be read (Failed to get data for 'Width')");
}

void TestImport::leavesAStoreItCannotExtendAlone() {
    QFETCH(QByteArray, store);
    QFETCH(QString, message);
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    WriteFile(StoreFile(), store);
    try {
        AppendListsToStore(HomeAndWork);
        QFAIL("no error");
    } catch (const EImportError &e) {
        QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
        QVERIFY(e.Message().contains(QLatin1String("Nothing was imported")));
    }
    // Compared byte by byte: the refusal has to come before anything is written, not even the same
    // content in another form.
    QCOMPARE(ReadFile(StoreFile()), store);
}

void TestImport::runningWindowAddsTheListsAfterItsOwn() {
    FormFixture f;
    f.addList(QStringLiteral("Mine"));
    f.addTask(QStringLiteral("own task"));
    QCOMPARE(CurrentList, 0);
    QTemporaryDir dir;
    const QString path = WriteFixture(dir, Version5(RegeditLists(Wow64)));

    // The text returned is also the one shown in the message box; the checks below hold the two
    // against each other.
    const QString report = f.form->ImportLists(path);
    QCOMPARE(f.lists(), QStringList({"Mine", "Home", "Work"}));
    QCOMPARE(f.storedTasks(1), QStringList({"a", "Café"}));
    // The current list and its tasks stay on screen.
    QCOMPARE(CurrentList, 0);
    QCOMPARE(f.shownTasks(), QStringList{"own task"});
    QCOMPARE(f.messages.size(), size_t(1));
    QCOMPARE(f.messages.back().Icon, QMessageBox::Information);
    QCOMPARE(f.messages.back().Text, report);
    QVERIFY2(report.contains(QLatin1String("2 lists imported")), qPrintable(report));

    // Saved with the window's own lists.
    f.action("Exit1")->trigger();
    // Read from the registry after Exit1 rather than from the window: one own list and two
    // imported ones make 3, and "Work" as the last has subkey 2.
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    QVERIFY(reg.OpenKey("Software\\Plenwick", false));
    QCOMPARE(reg.ReadInteger("No Lists"), 3);
    reg.CloseKey();
    QVERIFY(reg.OpenKey("Software\\Plenwick\\2", false));
    QCOMPARE(reg.ReadString("Name"), AnsiString("Work"));
}

// One file fails at its header, the other only once its key is parsed, and both must end in the
// same kind of warning.
void TestImport::runningWindowKeepsItsListsWhenTheFileIsBad_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a registry file") << QByteArray("not a registry file\n") << "is not a registry file";
    QTest::newRow("a key a million levels deep")
        << Regedit4(QStringLiteral("[HKEY_LOCAL_MACHINE") + QString(1000000, u'a').replace(QStringLiteral("a"), QStringLiteral("\\a")) +
                    QStringLiteral("]\n"))
        << "the key lies more than 512 levels deep";
}

void TestImport::runningWindowKeepsItsListsWhenTheFileIsBad() {
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    FormFixture f;
    f.addList(QStringLiteral("Mine"));
    QTemporaryDir dir;
    const QString path = WriteFixture(dir, file);
    // ImportLists has to catch the EImportError itself and show it; if it escaped, it would end
    // the test here.
    f.form->ImportLists(path);
    QCOMPARE(f.lists(), QStringList{"Mine"});
    QCOMPARE(f.messages.size(), size_t(1));
    QCOMPARE(f.messages.back().Icon, QMessageBox::Warning);
    QVERIFY2(f.messages.back().Text.contains(message), qPrintable(f.messages.back().Text));
}

void TestImport::windowNotYetActivatedAddsToTheStore() {
    QTemporaryDir dir;
    const QString path = WriteFixture(dir, Version5(RegeditLists(LocalMachine)));
    {
        FormFixture first; // the application object, and a window that ran
    }
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    WriteFile(StoreFile(), OwnStore);
    QStringList shown;
    // Stands in for the real message box, which would wait for a click, and collects the texts. It
    // keeps a reference to shown.
    SetMessageBoxHook([&](const TMessageBoxRequest &request) {
        shown << request.Text;
        return QMessageBox::Ok;
    });
    {
        // Made directly and never activated, so it has not loaded the store. Its list view must
        // stay empty after the import, because the new lists go to the store file behind "Mine"
        // and not into this window.
        TForm1 hidden;
        hidden.ImportLists(path);
        QCOMPARE(hidden.ListView1->Items()->Count(), 0);
    }
    // Taken out again because the hook refers to a local variable and must not outlive it.
    SetMessageBoxHook({});
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(QLatin1String("2 lists imported")), qPrintable(shown.first()));

    // Its first activation loads them with the others.
    FormFixture f(data.path());
    QCOMPARE(f.lists(), QStringList({"Mine", "Home", "Work"}));
}

// Supplies main() with the application object that the forms need. The .moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestImport)
#include "tst_import.moc"

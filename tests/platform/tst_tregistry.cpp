/*
 * Tests TRegistry, which keeps registry keys in a REGEDIT4 text file below XDG_DATA_HOME. Changes
 * stay in memory until Release or the destructor writes them, so the tests make their edits,
 * release, and then look at the file's bytes or read it through another TRegistry. init points the
 * data home at a fresh folder, and child processes inherit that setting. Cases that need a killed
 * writer or a user with fewer rights run this same program again with a special argument, which
 * main sends to one of the child functions.
 */
#include "RegFormat.h"
#include "TRegistry.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The closing backslash lets a subkey be appended directly: Main + "0" is Software\Plenwick\0.
// With no backslash in front, the path is taken from the current key, or from the root if no key
// is open.
const AnsiString Main = "Software\\Plenwick\\";

QString StoreFile() {
    // Asked anew at each call, as the answer depends on XDG_DATA_HOME and the tests change that
    // variable.
    return TRegistry::FileName(HKEY_LOCAL_MACHINE);
}

// A store as the program writes it, large enough that writing it takes a
// while; variant tells two such stores apart.
void WriteLargeStore(TRegistry &reg, int variant) {
    // Clears what the other variant left; the result is ignored because there may be nothing to
    // delete on the first run.
    reg.DeleteKey(Main);
    reg.OpenKey(Main, true);
    const int lists = 200;
    reg.WriteInteger("No Lists", lists);
    reg.WriteInteger("Variant", variant);
    // Closed before the loop opens Main again: that path is relative, and with a key still open it
    // would lead to a key below the current one.
    reg.CloseKey();
    for (int i = 0; i < lists; ++i) {
        reg.OpenKey(Main + QByteArray::number(i), true);
        reg.WriteString("Name", "List " + QByteArray::number(i) + " of variant " +
                                    QByteArray::number(variant));
        reg.WriteInteger("Tasks", 40);
        // Length and letter both depend on the variant. The first text of list 0 is 30 times "a"
        // in variant 0 and 31 times "b" in variant 1. The line end and the byte E9 after it are
        // characters that a plain quoted text cannot simply be assumed to carry.
        for (int j = 0; j < 40; ++j)
            reg.WriteString(QByteArray::number(j),
                            QByteArray(30 + (i + j + variant) % 50, 'a' + (j + variant) % 26) +
                                "\n\xe9");
        reg.CloseKey();
    }
}

QByteArray LargeStoreFile(int variant) {
    QTemporaryDir dir;
    // The variable belongs to the whole process, so it is put back before returning; otherwise the
    // caller's StoreFile() would lead into this folder, which is deleted on return.
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        WriteLargeStore(reg, variant);
        reg.Release();
    }
    // Read while the variable still leads to the temporary folder.
    const QByteArray bytes = ReadFile(StoreFile());
    qputenv("XDG_DATA_HOME", old);
    return bytes;
}

// Child: writes the two large stores in turn until it is killed.
int AlternatingWriter() {
    for (;;) {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        reg.OpenKey(Main, false);
        // Always the other store than the one on disk, so every save changes it.
        const int variant = 1 - reg.ReadInteger("Variant");
        // Back to the root, as WriteLargeStore uses paths without a leading backslash.
        reg.CloseKey();
        WriteLargeStore(reg, variant);
        reg.Release();
        // Printed after Release has returned, so one "saved" stands for one finished save. The
        // flush is needed because output to a pipe is buffered, and the parent waits for this
        // word.
        std::fputs("saved\n", stdout);
        std::fflush(stdout);
    }
}

// Child, run as a user who may not read the store: it cannot be read at all
// (line 0, the system's reason), which is not damage.
int UnreadableScenario() {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    try {
        reg.KeyExists(Main);
        // The comma operator prints the reason and then makes 1 the exit code. The parent expects
        // code 0 and the single word "ok", and shows the output otherwise.
        return std::puts("the store was read"), 1;
    } catch (const ERegistryFileError &e) {
        if (e.Line() != 0 || !e.Reason().contains(QLatin1String("Permission denied")))
            return std::puts(qPrintable(e.Message())), 1;
    }
    std::puts("ok");
    return 0;
}

// Child, run as a user without write rights to the store: the key test is
// false, the open fails, and the first write fails with its message; the
// file stays as it was.
int ReadOnlyScenario() {
    // Taken from the file directly, so that the comparison at the end does not depend on the class
    // under test.
    const QByteArray before = ReadFile(StoreFile());
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (reg.KeyExists(Main))
        return std::puts("key test true"), 1;
    if (reg.OpenKey(Main, true))
        return std::puts("open succeeded"), 1;
    try {
        reg.WriteInteger("No Lists", 0);
        return std::puts("write succeeded"), 1;
    } catch (const ERegistryException &e) {
        if (e.Message() != QLatin1String("Failed to set data for 'No Lists'"))
            return std::puts(qPrintable(e.Message())), 1;
    }
    if (reg.DeleteKey(Main))
        return std::puts("delete succeeded"), 1;
    // Stands outside a try block: with nothing changed the release must not throw, and an
    // exception here would end the child abnormally and fail the parent's test.
    reg.Release();
    if (ReadFile(StoreFile()) != before)
        return std::puts("file changed"), 1;
    std::puts("ok");
    return 0;
}

} // namespace

// Each test function and data row works on a store of its own below FDir. The slots ending in
// _data supply the rows for the slot of the same name.
class TestTRegistry : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void writesReachTheDiskAtRelease();
    void destructorCommitsWithoutRelease();
    void keyTestAndOpen();
    void relativeAndRootPaths();
    void deleteRemovesTheWholeKey();
    void readsWithTheirResultsAndMessages_data();
    void readsWithTheirResultsAndMessages();
    void writesWithoutACurrentKeyFail();
    void releaseFailureIsReported();
    void damagedFileIsNeverTakenAsEmpty();
    void deleteFirstSkipsTheDeletedKey_data();
    void deleteFirstSkipsTheDeletedKey();
    void backupAndMoveAside();
    void readOnlyStore_data();
    void readOnlyStore();
    void killDuringSaveLeavesOldOrNew();
    void lockNoPlenwickHoldsIsPassedOver_data();
    void lockNoPlenwickHoldsIsPassedOver();
    void lockPathThatIsAFolderIsNamed();
    void failedSavesGiveTheSystemsReason_data();
    void failedSavesGiveTheSystemsReason();
    void storeThatIsASymbolicLink_data();
    void storeThatIsASymbolicLink();
    void storeChangedElsewhereIsKeptBeforeASave();
    void storeThatCannotBeReadIsNotDamaged();

private:
    std::unique_ptr<QTemporaryDir> FDir;
};

void TestTRegistry::init() {
    FDir = std::make_unique<QTemporaryDir>();
    // Set for the process, so the children started by a test find the same store.
    qputenv("XDG_DATA_HOME", FDir->path().toUtf8());
}

void TestTRegistry::cleanup() {
    FDir.reset();
}

void TestTRegistry::writesReachTheDiskAtRelease() {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    QVERIFY(reg.OpenKey(Main, true));
    reg.WriteInteger("No Lists", 2);
    reg.WriteBool("sortlist1", true);
    reg.WriteInteger("Left", -5);
    reg.WriteString("Name", "Home");
    // Nothing is on disk yet: the writes have changed the copy in memory alone.
    QVERIFY(!QFile::exists(StoreFile()));
    reg.Release();

    // The key in between, Software, gets a section of its own, and the values keep the order in
    // which they were written. A bool is stored as a dword, and -5 as its two's complement
    // fffffffb.
    QCOMPARE(ReadFile(StoreFile()), QByteArray("REGEDIT4\n\n"
                                               "[HKEY_LOCAL_MACHINE\\Software]\n\n"
                                               "[HKEY_LOCAL_MACHINE\\Software\\Plenwick]\n"
                                               "\"No Lists\"=dword:00000002\n"
                                               "\"sortlist1\"=dword:00000001\n"
                                               "\"Left\"=dword:fffffffb\n"
                                               "\"Name\"=\"Home\"\n\n"));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(StoreFile()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600u); // readable by its owner only

    TRegistry again;
    again.SetRootKey(HKEY_LOCAL_MACHINE);
    // Other spellings on purpose: key and value names are found without regard to case.
    QVERIFY(again.OpenKey("SOFTWARE\\plenwick", false));
    QCOMPARE(again.ReadInteger("no lists"), 2);
    QCOMPARE(again.ReadBool("SortList1"), true);
    QCOMPARE(again.ReadInteger("Left"), -5);
    QCOMPARE(again.ReadString("Name"), AnsiString("Home"));
}

void TestTRegistry::destructorCommitsWithoutRelease() {
    {
        // The inner block ends the object's life with no call to Release, so the destructor has to
        // save.
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        reg.OpenKey(Main, true);
        reg.WriteInteger("No Lists", 7);
    }
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.OpenKey(Main, false);
    QCOMPARE(reg.ReadInteger("No Lists"), 7);
}

void TestTRegistry::keyTestAndOpen() {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    QVERIFY(!reg.KeyExists(Main));
    QVERIFY(!reg.OpenKey(Main, false));
    QVERIFY(reg.OpenKey(Main, true));
    reg.WriteInteger("x", 1);
    // The key test leaves the current key as it is.
    QVERIFY(reg.KeyExists("\\Software\\Plenwick"));
    QVERIFY(!reg.KeyExists("\\Software\\Other"));
    QCOMPARE(reg.ReadInteger("x"), 1);
    // A failed open leaves no key current.
    QVERIFY(!reg.OpenKey("\\Missing", false));
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadInteger("x"));
    // The failed open above does not discard the earlier changes; they are still written here.
    reg.Release();
    QVERIFY(QFile::exists(StoreFile()));
}

void TestTRegistry::relativeAndRootPaths() {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    QVERIFY(reg.OpenKey("Software", true));
    QVERIFY(reg.OpenKey("Plenwick\\0", true)); // below the current key
    reg.WriteString("Name", "a");
    QVERIFY(reg.OpenKey("\\Software\\Plenwick\\1", true)); // from the root
    reg.WriteString("Name", "b");
    // Without this, the next path would be looked up below Software\Plenwick\1.
    reg.CloseKey();
    QVERIFY(reg.OpenKey("Software\\Plenwick\\0", false)); // below the root
    QCOMPARE(reg.ReadString("Name"), AnsiString("a"));
    QVERIFY(!reg.OpenKey("Software", false)); // below Software\Plenwick\0
}

void TestTRegistry::deleteRemovesTheWholeKey() {
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        reg.OpenKey(Main + "0", true);
        reg.WriteString("Name", "gone");
        reg.OpenKey("\\Software\\Keep", true);
        reg.WriteString("Name", "kept");
        reg.Release();
    }
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // Opens a subkey of the key about to be deleted, so that the deletion takes the current key
    // away too.
    QVERIFY(reg.OpenKey(Main + "0", false));
    // The leading backslash makes the path start at the root although a key is open.
    QVERIFY(reg.DeleteKey("\\" + Main));
    // The current key went with it.
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.WriteString("Name", "x"));
    QVERIFY(!reg.DeleteKey(Main));
    QVERIFY(!reg.KeyExists(Main));
    reg.Release();
    const QByteArray file = ReadFile(StoreFile());
    // The subkey 0 went with its parent, while the neighbouring key Keep is still in the file.
    QVERIFY(!file.contains("Plenwick"));
    QVERIFY(file.contains("\"Name\"=\"kept\""));
}

void TestTRegistry::readsWithTheirResultsAndMessages_data() {
    QTest::addColumn<QByteArray>("value"); // the line in the file; empty: none
    QTest::addColumn<QString>("read");     // integer, bool or string
    QTest::addColumn<QVariant>("result");  // expected result, or the message
    // The result column holds either the value to be returned or, where the read has to throw, the
    // text of the exception.
    const auto row = [](const char *name, const char *line, const char *read, QVariant result) {
        QTest::newRow(name) << QByteArray(line) << QString::fromLatin1(read) << result;
    };
    row("integer", "\"v\"=dword:0000002a", "integer", 42);
    row("negative integer", "\"v\"=dword:ffffffff", "integer", -1);
    // hex(4) is a dword spelled out as bytes. A single byte is enough here: 05 reads as 5.
    row("short dword", "\"v\"=hex(4):05", "integer", 5);
    row("integer missing", "", "integer", "Failed to get data for 'v'");
    // The size decides which message comes. "abc" with its zero byte is 4 bytes, which fits an
    // integer, so the type is what is wrong; "abcd" takes 5 bytes and does not fit, so the read
    // itself fails. In the same way the 8-byte qword fails, while one byte of binary data is the
    // wrong type.
    row("integer from a text", "\"v\"=\"abc\"", "integer", "Invalid data type for 'v'");
    row("integer from a long text", "\"v\"=\"abcd\"", "integer", "Failed to get data for 'v'");
    row("integer from a qword", "\"v\"=hex(b):01,00,00,00,00,00,00,00", "integer",
        "Failed to get data for 'v'");
    row("integer from binary", "\"v\"=hex:01", "integer", "Invalid data type for 'v'");
    row("bool 2", "\"v\"=dword:00000002", "bool", true);
    row("bool 0", "\"v\"=dword:00000000", "bool", false);
    row("bool missing", "", "bool", "Failed to get data for 'v'");
    row("string", "\"v\"=\"Home\"", "string", QByteArray("Home"));
    // A missing text reads as empty, whereas a missing integer or bool throws.
    row("string missing", "", "string", QByteArray());
    row("string empty", "\"v\"=\"\"", "string", QByteArray());
    // The bytes spell %HOME%, and the variable's name comes back as it is instead of its value.
    row("expand string unexpanded", "\"v\"=hex(2):25,48,4f,4d,45,25,00", "string",
        QByteArray("%HOME%"));
    // The text is cut at the first zero byte: 61 00 62 00 gives "a", not "a" and "b".
    row("string ends at its zero byte", "\"v\"=hex(1):61,00,62,00", "string", QByteArray("a"));
    row("string without zero byte", "\"v\"=hex(1):61,62", "string", QByteArray("ab"));
    row("string from a dword", "\"v\"=dword:00000001", "string", "Invalid data type for 'v'");
    row("string from empty binary", "\"v\"=hex:", "string", QByteArray());
}

void TestTRegistry::readsWithTheirResultsAndMessages() {
    QFETCH(QByteArray, value);
    QFETCH(QString, read);
    QFETCH(QVariant, result);
    // The value goes in as a raw line of the file, so the row can use spellings that TRegistry
    // itself might not write. An empty value leaves a blank line.
    WriteFile(StoreFile(), "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Plenwick]\n" + value + "\n");
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    QVERIFY(reg.OpenKey(Main, false));
    QVariant actual;
    try {
        if (read == QLatin1String("integer"))
            actual = reg.ReadInteger("V");
        else if (read == QLatin1String("bool"))
            actual = reg.ReadBool("V");
        else
            actual = reg.ReadString("V");
    } catch (const ERegistryException &e) {
        actual = e.Message();
        // The file says "v" but the reads ask for "V". The message quotes the name as the caller
        // wrote it, so the expected text is adapted.
        result = result.toString().replace(QLatin1String("'v'"), QLatin1String("'V'"));
    }
    QCOMPARE(actual, result);
}

void TestTRegistry::writesWithoutACurrentKeyFail() {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // Returns the message of the exception, or an empty text when the call went through, so a
    // write that wrongly succeeded fails the comparison.
    const auto message = [&](const std::function<void()> &call) {
        try {
            call();
        } catch (const ERegistryException &e) {
            return e.Message();
        }
        return QString();
    };
    QCOMPARE(message([&] { reg.WriteInteger("No Lists", 1); }),
             QStringLiteral("Failed to set data for 'No Lists'"));
    QCOMPARE(message([&] { reg.WriteBool("sortlist1", true); }),
             QStringLiteral("Failed to set data for 'sortlist1'"));
    QCOMPARE(message([&] { reg.WriteString("Name", "x"); }),
             QStringLiteral("Failed to set data for 'Name'"));
    QCOMPARE(message([&] { reg.ReadInteger("Tasks"); }),
             QStringLiteral("Failed to get data for 'Tasks'"));
    // Reading a text does not throw even with no key open; it gives an empty one.
    QCOMPARE(reg.ReadString("Name"), AnsiString());
    reg.Release();
    // The failed writes changed nothing, so the release has nothing to save and creates no file.
    QVERIFY(!QFile::exists(StoreFile()));
}

void TestTRegistry::releaseFailureIsReported() {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.OpenKey(Main, true);
    reg.WriteInteger("No Lists", 0);
    // The data folder turns into a file before the release: nothing can be
    // written there, even by root.
    WriteFile(FDir->path() + QStringLiteral("/plenwick"), "in the way");
    try {
        reg.Release();
        QFAIL("the release did not report the failure");
    } catch (const ERegistryException &e) {
        // A failed release names the store file in the place where a failed write names the value.
        QVERIFY2(e.Message().startsWith(QStringLiteral("Failed to set data for '") + StoreFile()),
                 qPrintable(e.Message()));
    }
}

void TestTRegistry::damagedFileIsNeverTakenAsEmpty() {
    // The damage is the cut-off "dwor" on the third line, which is the line number the error has
    // to give.
    const QByteArray damaged = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Plenwick]\n\"x\"=dwor\n";
    WriteFile(StoreFile(), damaged);
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        try {
            reg.KeyExists(Main);
            QFAIL("a damaged file was read");
        } catch (const ERegistryFileError &e) {
            QCOMPARE(e.FileName(), StoreFile());
            QCOMPARE(e.Line(), 3);
        }
        // The first error does not leave an empty store behind for later calls. If it did, this
        // open would create the key and the release would overwrite the user's file.
        QVERIFY_THROWS_EXCEPTION(ERegistryFileError, reg.OpenKey(Main, true));
        QVERIFY_THROWS_EXCEPTION(ERegistryFileError, reg.DeleteKey(Main));
        // No key could be opened, so this fails as a write without a current key, not as a file
        // error.
        QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.WriteInteger("x", 1));
        reg.Release();
    }
    QCOMPARE(ReadFile(StoreFile()), damaged);
}

// A save deletes the program's key before it writes it again: the file is
// read without that key, so nothing of it is parsed. Damage inside the key
// being replaced does not stop the save; damage anywhere else does.
void TestTRegistry::deleteFirstSkipsTheDeletedKey_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("readable");
    const QByteArray head = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"keep\"=\"me\"\n";
    // Includes a subkey and a hex value continued on a second line, so skipping the key has to get
    // past both.
    QTest::newRow("sound") << head + "[HKEY_LOCAL_MACHINE\\Software\\Plenwick]\n"
                                     "\"No Lists\"=dword:00000001\n"
                                     "[HKEY_LOCAL_MACHINE\\Software\\Plenwick\\0]\n"
                                     "\"x\"=hex:01,\\\n  02\n"
                           << true;
    // The key is written in lower case here: the section to skip must be recognised regardless of
    // case.
    QTest::newRow("damage inside the deleted key")
        << head + "[HKEY_LOCAL_MACHINE\\Software\\plenwick\\0]\n\"x\"=dwor\n"
        << true;
    QTest::newRow("damage elsewhere")
        << head + "\"y\"=dwor\n[HKEY_LOCAL_MACHINE\\Software\\Plenwick]\n"
        << false;
}

void TestTRegistry::deleteFirstSkipsTheDeletedKey() {
    QFETCH(QByteArray, file);
    QFETCH(bool, readable);
    WriteFile(StoreFile(), file);
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!readable) {
        QVERIFY_THROWS_EXCEPTION(ERegistryFileError, reg.DeleteKey(Main));
        reg.Release();
        QCOMPARE(ReadFile(StoreFile()), file);
        return;
    }
    // Must be the first access to the store. KeyExists or OpenKey would read the whole file, and
    // the damage inside the key would then throw.
    QVERIFY(reg.DeleteKey(Main));
    QVERIFY(reg.OpenKey(Main, true));
    reg.WriteInteger("No Lists", 0);
    reg.Release();
    TRegistry after;
    after.SetRootKey(HKEY_LOCAL_MACHINE);
    // The old subkey must not come back: the file was read without it, and the new key replaces
    // the whole of the old one.
    QVERIFY(!after.KeyExists(Main + "0"));
    QVERIFY(after.OpenKey(Main, false));
    QCOMPARE(after.ReadInteger("No Lists"), 0);
    QVERIFY(after.OpenKey("\\Software\\Other", false));
    QCOMPARE(after.ReadString("keep"), AnsiString("me"));
}

void TestTRegistry::backupAndMoveAside() {
    const RegFile file(StoreFile(), "HKEY_LOCAL_MACHINE");
    // With no store file there is nothing to copy or move, which gives an empty name and not an
    // error.
    QCOMPARE(TRegistry::KeepBackup(HKEY_LOCAL_MACHINE), QString());
    QCOMPARE(TRegistry::MoveAside(HKEY_LOCAL_MACHINE), QString());
    const QByteArray content = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n\n";
    WriteFile(StoreFile(), content);

    // Date and time to the second, with dashes in place of colons. The optional number at the end
    // keeps apart names made within the same second, which the two backups below are likely to be.
    const QString stamp = QStringLiteral("\\.\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d(-\\d+)?");
    const QRegularExpression backupName(QStringLiteral("/HKEY_LOCAL_MACHINE") + stamp +
                                        QStringLiteral("\\.reg$"));
    const QRegularExpression asideName(QStringLiteral("/HKEY_LOCAL_MACHINE") + stamp +
                                       QStringLiteral("\\.damaged\\.reg$"));
    const QString backup = file.KeepBackup();
    QVERIFY2(backupName.match(backup).hasMatch(), qPrintable(backup));
    const QString second = file.KeepBackup();
    QVERIFY(second != backup);
    QCOMPARE(ReadFile(backup), content);
    QCOMPARE(ReadFile(second), content);
    // A backup is a copy and leaves the store in place; MoveAside below takes the store itself
    // away.
    QCOMPARE(ReadFile(StoreFile()), content);

    const QString aside = TRegistry::MoveAside(HKEY_LOCAL_MACHINE);
    QVERIFY2(asideName.match(aside).hasMatch(), qPrintable(aside));
    QVERIFY(!QFile::exists(StoreFile()));
    QCOMPARE(ReadFile(aside), content);
}

void TestTRegistry::readOnlyStore_data() {
    QTest::addColumn<bool>("readOnlyFolder");
    // Two ways of being read-only: a file with mode 0400 in a writable folder, and a writable file
    // in a folder with mode 0500, where no new file can be created beside it.
    QTest::newRow("read-only file") << false;
    QTest::newRow("read-only folder") << true;
}

void TestTRegistry::readOnlyStore() {
    QFETCH(bool, readOnlyFolder);
    const QString folder = FDir->path() + QStringLiteral("/plenwick");
    WriteFile(StoreFile(),
              "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Plenwick]\n\"No Lists\"=dword:1\n");
    const bool root = ::geteuid() == 0;
    const uid_t nobody = 65534;
    // Permission bits do not stop root, so the child has to run as an unprivileged user. The
    // temporary folder is private to its owner at first and must be opened to let that user pass
    // through.
    if (root) {
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("running as root without setpriv: a read-only store cannot be tested");
        // The unprivileged user owns the store but may not write it.
        QVERIFY(::chmod(QFile::encodeName(FDir->path()).constData(), 0755) == 0);
        QVERIFY(::chown(QFile::encodeName(folder).constData(), nobody, nobody) == 0);
        QVERIFY(::chown(QFile::encodeName(StoreFile()).constData(), nobody, nobody) == 0);
    }
    QVERIFY(::chmod(QFile::encodeName(StoreFile()).constData(), readOnlyFolder ? 0600 : 0400) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), readOnlyFolder ? 0500 : 0700) == 0);

    QProcess child;
    // The test program itself is the child; main recognises the argument.
    const QString self = QCoreApplication::applicationFilePath();
    if (root)
        child.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                     QStringLiteral("--clear-groups"), self, QStringLiteral("--read-only-child")});
    else
        child.start(self, {QStringLiteral("--read-only-child")});
    QVERIFY(child.waitForFinished(60000));
    // The folder gets its write permission back right after this, ahead of the checks: a failed
    // check returns at once, and the temporary folder could not be cleared away otherwise.
    const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
    QCOMPARE(output.trimmed(), QByteArray("ok"));
}

void TestTRegistry::killDuringSaveLeavesOldOrNew() {
    // Built by the same function that the child uses, so its saves can be compared byte for byte.
    // Both are made in folders of their own, which leaves this test's store untouched.
    const QByteArray stores[2] = {LargeStoreFile(0), LargeStoreFile(1)};
    // A small store would be written so fast that a kill would hardly hit a save.
    QVERIFY(stores[0].size() > 200000);
    WriteFile(StoreFile(), stores[0]);

    auto *random = QRandomGenerator::global();
    int savesSeen = 0;
    int changed = 0;
    QByteArray before = stores[0];
    for (int round = 0; round < 25; ++round) {
        QProcess child;
        // What the writer says on either channel shows when it fails.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--alternating-writer")});
        QVERIFY(child.waitForStarted());
        // Once the writer is saving over and over, kill it at a random moment
        // of a save: before, while or after it writes the temporary file.
        QByteArray output;
        // The loop also ends when the writer exits or stays silent for 30 seconds; the check below
        // then fails and reports what it said.
        while (!output.contains("saved") && child.waitForReadyRead(30000))
            output += child.readAllStandardOutput();
        QVERIFY2(output.contains("saved"),
                 qPrintable(QStringLiteral("round %1, the writer %2: %3")
                                .arg(round)
                                .arg(child.state() == QProcess::NotRunning
                                         ? QStringLiteral("ended with %1").arg(child.exitCode())
                                         : QStringLiteral("still runs"))
                                .arg(QString::fromUtf8(output))));
        // From 0 to 399 ms, as the upper bound is not included.
        QTest::qSleep(static_cast<int>(random->bounded(0, 400)));
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));
        // Fetches what was still in the pipe, so that the saves finished before the kill are
        // counted.
        output += child.readAllStandardOutput();
        savesSeen += static_cast<int>(output.count("saved"));

        const QByteArray now = ReadFile(StoreFile());
        // A save must replace the file as a whole. A cut-off or mixed file would equal neither
        // store.
        QVERIFY2(
            now == stores[0] || now == stores[1],
            qPrintable(
                QStringLiteral("round %1: %2 bytes, neither store").arg(round).arg(now.size())));
        QVERIFY(RegFormat::Read(now, StoreFile(), "HKEY_LOCAL_MACHINE"));
        // Adds 0 or 1. A round with an even number of finished saves ends on the store it began
        // with, so an unchanged store is no failure; the number is reported, not checked.
        changed += now != before;
        before = now;
    }
    qInfo("25 writers killed after %d complete saves; the store changed in %d rounds", savesSeen,
          changed);
}

// Runs a save of one value and tells how long it took.
qint64 TimedSave() {
    QElapsedTimer timer;
    timer.start();
    // The measured time covers reading the store, waiting for the lock and writing the file.
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.OpenKey(Main, true);
    reg.WriteInteger("No Lists", 0);
    reg.Release();
    return timer.elapsed();
}

// A lock file that no running copy of Plenwick holds does not hold up a
// save (QLockFile alone would wait for it for its whole stale time).
void TestTRegistry::lockNoPlenwickHoldsIsPassedOver_data() {
    QTest::addColumn<QByteArray>("lock");
    QTest::addColumn<int>("ageInSeconds");
    // A writer killed between creating the lock file and writing its number.
    QTest::newRow("empty, left by a killed writer") << QByteArray() << 10;
    QTest::newRow("text that is no lock") << QByteArray("garbage\n\x01\x02 not a lock\n") << 0;
    // Has the three lines of a QLockFile: process number, program name and host name. Process 1 is
    // running on this very host, so asking whether the process is alive is not enough; the save
    // has to find out that it is another program.
    QTest::newRow("a running program that is not Plenwick")
        << "1\nplenwick\n" + QSysInfo::machineHostName().toUtf8() + "\n"
        << 0;
}

void TestTRegistry::lockNoPlenwickHoldsIsPassedOver() {
    QFETCH(QByteArray, lock);
    QFETCH(int, ageInSeconds);
    const QString lockPath = StoreFile() + QStringLiteral(".lock");
    WriteFile(lockPath, lock);
    // The age is set after the content is written, since writing would set the modification time
    // to now.
    QFile file(lockPath);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageInSeconds),
                             QFileDevice::FileModificationTime));
    file.close();

    const qint64 elapsed = TimedSave();
    QVERIFY(ReadFile(StoreFile()).contains("\"No Lists\"=dword:00000000"));
    QVERIFY2(elapsed < 5000, "the save waited for a lock nobody holds");
    // The passed-over lock file must be gone after the save, and so must the save's own.
    QVERIFY(!QFile::exists(lockPath));
}

// Something in the way of the lock file is named at once, not waited for.
void TestTRegistry::lockPathThatIsAFolderIsNamed() {
    const QString lockPath = StoreFile() + QStringLiteral(".lock");
    // Creates a folder under the lock file's name, together with the data folder above it.
    QVERIFY(QDir().mkpath(lockPath));
    QElapsedTimer timer;
    timer.start();
    try {
        TimedSave();
        QFAIL("the save went through a folder in the lock file's place");
    } catch (const ERegistryException &e) {
        QVERIFY2(e.Message().contains(lockPath) && e.Message().contains(QLatin1String("folder")),
                 qPrintable(e.Message()));
    }
    QVERIFY2(timer.elapsed() < 5000, "the save waited on a folder");
    // The load passes over it: reading needs no lock.
    WriteFile(StoreFile(), "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Plenwick]\n");
    timer.restart();
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    QVERIFY(reg.KeyExists(Main));
    QVERIFY2(timer.elapsed() < 5000, "the load waited on a folder");
}

// A data folder on a small file system of its own, where the test may mount
// one (as root); the disk is full once Fill() has written a file as large
// as the room left.
struct SmallDisk {
    // Mounts over the temporary folder. Without the right to mount this fails, mounted stays
    // false, and the test that needs the disk skips.
    SmallDisk() {
        mounted = ::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0,
                          "size=256k,mode=0700") == 0;
    }
    // Runs before the member dir is destroyed, so the mount is gone by the time the folder is
    // removed. MNT_DETACH lets go of it even if something there is still in use.
    ~SmallDisk() {
        if (mounted)
            ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
    }
    void Fill() const {
        QFile filler(dir.path() + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        // The flush belongs to the condition: write may merely fill QFile's buffer, and a full
        // disk shows when the buffer goes out.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    QTemporaryDir dir;
    bool mounted = false;
};

// A store of about 2 MB: larger than the writer's block, so that a full
// disk takes part of a block before it fails.
void WriteLargeTasks(TRegistry &reg) {
    // 20000 texts of 100 characters are 2,000,000 bytes before names and quotes, far beyond both
    // the 256k disk and the 100000-byte limit used below.
    reg.OpenKey(Main + "0", true);
    for (int j = 0; j < 20000; ++j)
        reg.WriteString(QByteArray::number(j), QByteArray(100, 'a' + j % 26));
}

void TestTRegistry::failedSavesGiveTheSystemsReason_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a full disk") << "full disk"
                                 << "No space left on device";
    QTest::newRow("a full disk, keeping a backup") << "backup"
                                                   << "No space left on device";
    QTest::newRow("the file size limit") << "size limit"
                                         << "File too large";
}

void TestTRegistry::failedSavesGiveTheSystemsReason() {
    QFETCH(QString, how);
    QFETCH(QString, reason);
    SmallDisk disk;
    // The two disk cases need the mounted file system; the size limit works in the ordinary folder
    // and so runs without root.
    const bool tmpfs = how != QLatin1String("size limit");
    if (tmpfs && !disk.mounted)
        QSKIP("a small file system can be mounted by root only");
    qputenv("XDG_DATA_HOME", (tmpfs ? disk.dir.path() : FDir->path()).toUtf8());
    QString message;
    if (how == QLatin1String("backup")) {
        // The store of about 100 KB is written while there is still room. Filling the disk comes
        // after it, so that the copy is what fails.
        WriteFile(StoreFile(), "REGEDIT4\n\n" + QByteArray(100000, ';') + "\n");
        disk.Fill();
        try {
            TRegistry::KeepBackup(HKEY_LOCAL_MACHINE);
        } catch (const ERegistryException &e) {
            message = e.Message();
        }
    } else {
        if (tmpfs)
            disk.Fill();
        // The limit applies to the whole process and would hit later tests too, so the old one is
        // kept for putting back.
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        if (!tmpfs) {
            // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored,
            // it lets the write fail with an error whose text is "File too large".
            std::signal(SIGXFSZ, SIG_IGN);
            // Lowers the soft limit alone. With the hard limit unchanged, the old value can be
            // restored without special rights.
            rlimit small = old;
            small.rlim_cur = 100000;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        try {
            TRegistry reg;
            reg.SetRootKey(HKEY_LOCAL_MACHINE);
            WriteLargeTasks(reg);
            reg.Release();
        } catch (const ERegistryException &e) {
            message = e.Message();
        }
        // Restored before the checks, as a failed one returns from the test.
        setrlimit(RLIMIT_FSIZE, &old);
    }
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY2(!message.contains(QLatin1String("Unknown error")), qPrintable(message));
    // Turns the data home away from the small disk, which is unmounted when the function ends.
    qputenv("XDG_DATA_HOME", FDir->path().toUtf8());
}

// A store file that is a symbolic link (to a file kept elsewhere) is written
// through to where it points; one that points into a missing folder is
// refused, saying so, and left as it is.
void TestTRegistry::storeThatIsASymbolicLink_data() {
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("folderExists");
    QTest::newRow("to a file") << true << true;
    QTest::newRow("to a missing file") << false << true;
    QTest::newRow("into a missing folder") << false << false;
}

void TestTRegistry::storeThatIsASymbolicLink() {
    QFETCH(bool, targetExists);
    QFETCH(bool, folderExists);
    const QString folder = FDir->path() + QStringLiteral("/elsewhere");
    const QString target = folder + QStringLiteral("/store.reg");
    if (folderExists)
        QVERIFY(QDir().mkpath(folder));
    if (targetExists)
        WriteFile(target, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"keep\"=\"me\"\n");
    // The link itself needs its folder to exist; what it points to may be missing.
    QVERIFY(QDir().mkpath(QFileInfo(StoreFile()).absolutePath()));
    QVERIFY(QFile::link(target, StoreFile()));

    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // Works in each of the three cases: an absent target counts as an empty store here, and a
    // missing folder comes to light at the release.
    QVERIFY(reg.OpenKey(Main, true));
    reg.WriteInteger("No Lists", 3);
    QString message;
    try {
        reg.Release();
    } catch (const ERegistryException &e) {
        message = e.Message();
    }
    // Renaming a new file over the store's path would turn the link into an ordinary file; the
    // write has to go to the target instead.
    QVERIFY(QFileInfo(StoreFile()).isSymLink());
    QCOMPARE(QFileInfo(StoreFile()).symLinkTarget(), target);
    if (!folderExists) {
        QVERIFY2(message.contains(QLatin1String("symbolic link")) && message.contains(target),
                 qPrintable(message));
        QVERIFY(!QFileInfo::exists(folder));
        return;
    }
    QVERIFY2(message.isEmpty(), qPrintable(message));
    const QByteArray written = ReadFile(target);
    QVERIFY(written.contains("\"No Lists\"=dword:00000003"));
    // The other program's key survives if the target was there to be read. If it was not, there is
    // nothing to keep.
    QCOMPARE(written.contains("\"keep\"=\"me\""), targetExists);
    // Owner read and write with nothing for group or others, which also holds for a target that
    // existed before. Qt reports the owner's rights a second time as those of the current user.
    QCOMPARE(QFile::permissions(target) & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadUser |
                                                      QFileDevice::WriteUser);
}

// A save keeps the file it is about to replace when that is not the version
// this process last read or wrote: someone else changed it meanwhile.
void TestTRegistry::storeChangedElsewhereIsKeptBeforeASave() {
    // A new TRegistry for each save: what this process last read or wrote has to be remembered
    // beyond the life of one object, or the second save would keep a file needlessly.
    const auto save = [](int lists) {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        reg.DeleteKey(Main);
        reg.OpenKey(Main, true);
        reg.WriteInteger("No Lists", lists);
        reg.Release();
        return reg.KeptFiles();
    };
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        // Having found no file is a known state as well, so the first save has nothing to set
        // aside.
        QVERIFY(!reg.KeyExists(Main)); // read: there is no file
    }
    QCOMPARE(save(1), QStringList());
    QCOMPARE(save(2), QStringList());

    // Another program puts a file of its own in its place.
    const QByteArray theirs = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Plenwick]\n"
                              "\"No Lists\"=dword:00000007\n";
    WriteFile(StoreFile() + QStringLiteral(".new"), theirs);
    // The rename puts a different file under the store's name in one step, the way many programs
    // save.
    QVERIFY(::rename(QFile::encodeName(StoreFile() + QStringLiteral(".new")).constData(),
                     QFile::encodeName(StoreFile()).constData()) == 0);
    const QStringList kept = save(3);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(ReadFile(kept[0]), theirs);
    QVERIFY(ReadFile(StoreFile()).contains("\"No Lists\"=dword:00000003"));
    // Saved over once, the file is this process's version again.
    QCOMPARE(save(4), QStringList());

    // Edited in place, the same.
    {
        QFile file(StoreFile());
        // Appending keeps the same file and changes its content, so noticing a swapped file is not
        // enough to pass this part.
        QVERIFY(file.open(QIODevice::Append));
        file.write("; a note\n");
    }
    const QStringList again = save(5);
    QCOMPARE(again.size(), 1);
    QVERIFY(ReadFile(again[0]).endsWith("; a note\n"));
}

// A store that cannot be read at all is not damaged: the error says why,
// with no line, and nothing is moved.
void TestTRegistry::storeThatCannotBeReadIsNotDamaged() {
    // A folder in the store's place exists but cannot be read as a file.
    QVERIFY(QDir().mkpath(StoreFile()));
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    try {
        reg.KeyExists(Main);
        QFAIL("a folder was read as the store");
    } catch (const ERegistryFileError &e) {
        QCOMPARE(e.Line(), 0);
        QVERIFY2(e.Message().contains(QLatin1String("folder")), qPrintable(e.Message()));
    }
    QVERIFY(QFileInfo(StoreFile()).isDir());

    // A file the user may not read: run as a user without the right.
    QVERIFY(QDir().rmdir(StoreFile()));
    WriteFile(StoreFile(), "REGEDIT4\n");
    // Write permission without read permission, for the owner alone.
    QVERIFY(::chmod(QFile::encodeName(StoreFile()).constData(), 0200) == 0);
    const bool root = ::geteuid() == 0;
    QProcess child;
    const QString self = QCoreApplication::applicationFilePath();
    // Root could read the file regardless of its mode. The folder is given to the unprivileged
    // user so that the child can reach the file; the file stays root's, and its mode grants others
    // nothing.
    if (root) {
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("running as root without setpriv: an unreadable store cannot be tested");
        const QString folder = QFileInfo(StoreFile()).absolutePath();
        QVERIFY(::chmod(QFile::encodeName(FDir->path()).constData(), 0755) == 0);
        QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
        child.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                     QStringLiteral("--clear-groups"), self, QStringLiteral("--unreadable-child")});
    } else {
        child.start(self, {QStringLiteral("--unreadable-child")});
    }
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
    QCOMPARE(output.trimmed(), QByteArray("ok"));
}

// Written out in place of a QTest main macro because the child modes must be recognised first.
// They return without creating an application object or running a test; other arguments go on to
// QTest. Comparing with a QByteArray compares the text, not the pointers.
int main(int argc, char *argv[]) {
    if (argc > 1 && argv[1] == QByteArray("--alternating-writer"))
        return AlternatingWriter();
    if (argc > 1 && argv[1] == QByteArray("--read-only-child"))
        return ReadOnlyScenario();
    if (argc > 1 && argv[1] == QByteArray("--unreadable-child"))
        return UnreadableScenario();
    QCoreApplication app(argc, argv);
    TestTRegistry test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tregistry.moc"

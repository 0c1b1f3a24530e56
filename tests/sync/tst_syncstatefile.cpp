#include "Exception.h"
#include "SyncStateFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTest>

#include "TestFiles.h"

#include <memory>
#include <sys/stat.h>

using namespace Sync;

Q_DECLARE_METATYPE(Sync::SyncState)

namespace {

SyncedTask Task(const QString &uid, const AnsiString &text, qint64 sortOrder) {
    return {uid, QStringLiteral("/cal/home/") + uid + QStringLiteral(".ics"), QStringLiteral("\"e1\""),
            text, QString::fromUtf8(text), sortOrder};
}

SyncState Full() {
    SyncState state;
    state.Server = QUrl(QStringLiteral("https://dav.example.org/remote.php/dav/"));
    state.User = QStringLiteral("zoë");
    state.HomeUrl = QStringLiteral("/remote.php/dav/calendars/zoe/");
    state.LastSync = QDateTime(QDate(2026, 12, 16), QTime(13, 5, 7, 123), QTimeZone::utc());
    state.LastError = QStringLiteral("The server at dav.example.org did not answer");
    SyncedList home{QStringLiteral("/cal/home/"), "Home", QStringLiteral("Home"),
                    QStringLiteral("http://sync/1"), QStringLiteral("ctag-1"), {}, {}, {}, {}};
    home.Tasks = {Task(QStringLiteral("u1"), "milk", 1024),
                  Task(QStringLiteral("u2"), "", -4096),
                  Task(QStringLiteral("u3"), "bread \"and\" \\ butter\n", qint64(1) << 60)};
    home.PastStates = {QStringLiteral("state-1"), QStringLiteral("state-2")};
    home.Replaced = {QStringLiteral("version-1"), QStringLiteral("version-2")};
    home.Completed = {QStringLiteral("version-3")};
    state.Lists = {home, SyncedList{QStringLiteral("/cal/empty/"), "", QString(), {}, {}, {}, {}, {}, {}}};
    state.Deleted = {{1, "Home", {}, AnsiString("milk\xff"), {}, QStringLiteral("u1"), -1},
                     {7, "Work", {"report", ""}, std::nullopt, QStringLiteral("/cal/work/"), {}, -1},
                     {8, "", {}, AnsiString(""), {}, {}, -1}};
    state.Reopened = {{QStringLiteral("/cal/home/u9.ics"), QStringLiteral("u9"), "Home", "eggs"}};
    state.Troubles = {{Trouble::ReadOnly, QStringLiteral("/cal/shared/"), {}, 2, true},
                      {Trouble::Unreadable, QStringLiteral("/cal/broken/"), {}, 1, true},
                      {Trouble::Unwritable, {}, QStringLiteral("Neue Liste"), 3, true},
                      {Trouble::TooLarge, QStringLiteral("/cal/home/"), QStringLiteral("/cal/home/big.ics"), 7, true},
                      {Trouble::Conflicts, QStringLiteral("/cal/home/"), {}, 2, false}};
    state.LeftBehind = {{QStringLiteral("/cal/old/"), QStringLiteral("Old"), QStringLiteral("http://sync/9"), {}},
                        {QStringLiteral("/cal/gone/"), QStringLiteral("Gone"), {}, QStringLiteral("ctag-4")}};
    return state;
}

} // namespace

class TestSyncStateFile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void roundTrip_data();
    void roundTrip();
    void missingFileIsAnEmptyState();
    void damagedFile_data();
    void damagedFile();
    void aTroubleOfAnUnknownKindIsLeftOut();
    void fileWithoutPastStates();
    void deletionsOfAnEarlierVersion();
    void aDeletionsPlaceIsNotKept();
    void writesIntoAFolderNotThereYet();
    void unwritableFolderIsReported();
    void passwordIsNeverKept();
    void besideTheStore();
    void removal();

private:
    QString Path() const { return FDir->path() + QStringLiteral("/sync-state.json"); }
    std::unique_ptr<QTemporaryDir> FDir;
};

void TestSyncStateFile::init() {
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
}

void TestSyncStateFile::roundTrip_data() {
    QTest::addColumn<SyncState>("state");
    QTest::newRow("empty") << SyncState{};
    QTest::newRow("every field") << Full();
    SyncState bytes = Full();
    bytes.Lists[0].Name = "Liste \xe9t\xe9";
    bytes.Lists[0].DisplayName = QString::fromUtf8(bytes.Lists[0].Name);
    bytes.Lists[0].Tasks[0].Text = QByteArray("caf\xe9\xff\x00z", 7);
    bytes.Lists[0].Tasks[0].Summary = QString::fromUtf8(bytes.Lists[0].Tasks[0].Text);
    QTest::newRow("bytes that are not UTF-8") << bytes;
}

void TestSyncStateFile::roundTrip() {
    QFETCH(SyncState, state);
    WriteState(Path(), state);
    QCOMPARE(ReadState(Path()), state);
    // Task texts and the user's name are nobody else's business.
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(Path()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
}

void TestSyncStateFile::missingFileIsAnEmptyState() {
    QCOMPARE(ReadState(Path()), SyncState{});
}

void TestSyncStateFile::damagedFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not JSON") << QByteArray("REGEDIT4\n") << QStringLiteral("at byte");
    QTest::newRow("cut off") << QByteArray("{\"version\": 1, \"server\": \"ht")
                             << QStringLiteral("at byte");
    QTest::newRow("not an object") << QByteArray("[1, 2]") << QStringLiteral("not a JSON object");
    QTest::newRow("another version") << QByteArray("{\"version\": 2}")
                                     << QStringLiteral("version 2");
    const QByteArray good = [] {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/s.json");
        WriteState(path, Full());
        return ReadFile(path);
    }();
    QTest::newRow("a field of the wrong type")
        << QByteArray(good).replace("\"sortOrder\": 1024", "\"sortOrder\": \"1024\"")
        << QStringLiteral("\"sortOrder\" of task 0 of list 0 is not an integer");
    QTest::newRow("a fraction for an integer")
        << QByteArray(good).replace("\"sortOrder\": 1024", "\"sortOrder\": 10.5")
        << QStringLiteral("not an integer");
    QTest::newRow("bytes that are not base64")
        << QByteArray(good).replace("\"name\": \"SG9tZQ==\"", "\"name\": \"#!\"")
        << QStringLiteral("\"name\" of list 0 is not base64");
    QTest::newRow("a deletion's task that is not base64")
        << QByteArray("{\"version\": 1, \"server\": \"\", \"user\": \"\", \"home\": \"\", "
                      "\"lastSync\": \"\", \"lastError\": \"\", \"lists\": [], \"deleted\": "
                      "[{\"id\": 1, \"list\": \"\", \"tasks\": [\"*\"]}]}")
        << QStringLiteral("not base64");
    QTest::newRow("a past state that is not a string")
        << QByteArray(good).replace("\"state-1\"", "1")
        << QStringLiteral("state 0 of list 0 is not a string");
    QTest::newRow("a task's version that is not a string")
        << QByteArray(good).replace("\"version-3\"", "null")
        << QStringLiteral("state 0 of list 0 is not a string");
    QTest::newRow("a field missing")
        << QByteArray(good).replace("\"user\"", "\"usr\"")
        << QStringLiteral("\"user\" of the file is not a string");
    QTest::newRow("a trouble told neither true nor false")
        << QByteArray(good).replace("\"told\": false", "\"told\": \"no\"")
        << QStringLiteral("\"told\" of trouble 4 is not true or false");
    QTest::newRow("not a date")
        << QByteArray(good).replace("2026-12-16T13:05:07.123Z", "yesterday")
        << QStringLiteral("\"lastSync\" is not a date");
}

void TestSyncStateFile::damagedFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    WriteFile(Path(), bytes);
    try {
        ReadState(Path());
        QFAIL("a damaged file was read");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().contains(Path()), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
    }
    // The file is left for the user to see.
    QCOMPARE(ReadFile(Path()), bytes);
}

// A later Plenwick may keep kinds this one does not know: the rest is read.
void TestSyncStateFile::aTroubleOfAnUnknownKindIsLeftOut() {
    WriteState(Path(), Full());
    WriteFile(Path(), ReadFile(Path()).replace("\"kind\": \"unreadable\"", "\"kind\": \"from-the-future\""));
    SyncState expected = Full();
    expected.Troubles.removeAt(1);
    QCOMPARE(ReadState(Path()), expected);
}

// A file written before the lists kept their past states and their tasks'
// versions is read as it is, without them: the sync goes on.
void TestSyncStateFile::fileWithoutPastStates() {
    WriteState(Path(), Full());
    QJsonObject root = QJsonDocument::fromJson(ReadFile(Path())).object();
    QJsonArray lists = root.value(QStringLiteral("lists")).toArray();
    for (QJsonValueRef list : lists) {
        QJsonObject object = list.toObject();
        for (const char *Key : {"pastStates", "replaced", "completed"})
            object.remove(QLatin1String(Key));
        list = object;
    }
    root.insert(QStringLiteral("lists"), lists);
    WriteFile(Path(), QJsonDocument(root).toJson());
    SyncState wanted = Full();
    wanted.Lists[0].PastStates.clear();
    wanted.Lists[0].Replaced.clear();
    wanted.Lists[0].Completed.clear();
    QCOMPARE(ReadState(Path()), wanted);
}

// Deletions written before they named what the last sync knew them as are
// read with nothing named: the merge tells them by names and texts.
void TestSyncStateFile::deletionsOfAnEarlierVersion() {
    WriteState(Path(), Full());
    QJsonObject root = QJsonDocument::fromJson(ReadFile(Path())).object();
    QJsonArray deleted = root.value(QStringLiteral("deleted")).toArray();
    for (QJsonValueRef deletion : deleted) {
        QJsonObject object = deletion.toObject();
        object.remove(QStringLiteral("url"));
        object.remove(QStringLiteral("uid"));
        deletion = object;
    }
    root.insert(QStringLiteral("deleted"), deleted);
    WriteFile(Path(), QJsonDocument(root).toJson());
    SyncState wanted = Full();
    for (Deletion &deletion : wanted.Deleted)
        deletion.Url = deletion.Uid = QString();
    QCOMPARE(ReadState(Path()), wanted);
}

// A place counts only in the run that was going on when the deletion was
// made; a program started again has no such run.
void TestSyncStateFile::aDeletionsPlaceIsNotKept() {
    SyncState state = Full();
    state.Deleted[0].Place = 3;
    WriteState(Path(), state);
    QCOMPARE(ReadState(Path()), Full());
}

void TestSyncStateFile::writesIntoAFolderNotThereYet() {
    const QString path = FDir->path() + QStringLiteral("/new/folder/sync-state.json");
    WriteState(path, Full());
    QCOMPARE(ReadState(path), Full());
}

void TestSyncStateFile::unwritableFolderIsReported() {
    // A file where the folder should be: nobody can write there, not even root.
    WriteFile(FDir->path() + QStringLiteral("/plenwick"), "in the way");
    const QString path = FDir->path() + QStringLiteral("/plenwick/sync-state.json");
    try {
        WriteState(path, Full());
        QFAIL("the failure was not reported");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().contains(path), qPrintable(e.Message()));
    }
    QCOMPARE(ReadFile(FDir->path() + QStringLiteral("/plenwick")), QByteArray("in the way"));
}

void TestSyncStateFile::passwordIsNeverKept() {
    SyncState state = Full();
    state.Server = QUrl(QStringLiteral("https://zoe:s3cret-word@dav.example.org/dav/"));
    state.HomeUrl = QStringLiteral("https://zoe:s3cret-word@dav.example.org/dav/calendars/zoe/");
    WriteState(Path(), state);
    QVERIFY(!ReadFile(Path()).contains("s3cret-word"));
    const SyncState read = ReadState(Path());
    QCOMPARE(read.Server, QUrl(QStringLiteral("https://zoe@dav.example.org/dav/")));
    QCOMPARE(read.HomeUrl, QStringLiteral("https://zoe@dav.example.org/dav/calendars/zoe/"));
}

void TestSyncStateFile::besideTheStore() {
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", FDir->path().toUtf8());
    const QString path = StateFilePath();
    qputenv("XDG_DATA_HOME", old);
    QCOMPARE(path, FDir->path() + QStringLiteral("/plenwick/sync-state.json"));
}

void TestSyncStateFile::removal() {
    WriteState(Path(), Full());
    RemoveState(Path());
    QVERIFY(!QFile::exists(Path()));
    QCOMPARE(ReadState(Path()), SyncState{});
    RemoveState(Path()); // nothing there: nothing to do
}

QTEST_GUILESS_MAIN(TestSyncStateFile)
#include "tst_syncstatefile.moc"

// The sync against real CalDAV servers (Radicale and Xandikos), with a
// second client that this project did not write (phone.py, on the Python
// caldav library) playing the phone. Each case checks both sides: the
// window's lists and the server's open tasks are the same, nothing lost and
// nothing doubled, and a second sync right after changes nothing and costs
// one request.

#include "CalDavClient.h"
#include "SyncEngine.h"
#include "TaskText.h"
#include "TestServer.h"
#include "TodomanDevice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>
#include <QThreadPool>

#include <csignal>
#include <tuple>

using namespace Sync;

namespace {

struct PhoneTask {
    QString Summary;
    QString Status;
    int Percent = 0;
    bool CompletedStamp = false;
    std::optional<qint64> Sort;
    QString Uid;
    // What a phone shows beside the text: due date, note, priority, tags.
    QString Due;
    QString Description;
    int Priority = 0;
    QStringList Categories;
};
struct PhoneList {
    QString Name;
    QList<PhoneTask> Tasks; // every task, open ones first in the server's order
    QStringList Open() const {
        QStringList Result;
        for (const PhoneTask &Task : Tasks)
            if (Task.Status != u"COMPLETED" && Task.Status != u"CANCELLED")
                Result << Task.Summary;
        return Result;
    }
};

// What the sync hands over and gets back, as the program keeps it.
struct Device {
    SyncState State;
    QList<LocalList> Window;
};

LocalList List(const char *Name, const QStringList &Tasks) {
    LocalList Result{Name, {}};
    for (const QString &Task : Tasks)
        Result.Tasks << Task.toUtf8();
    return Result;
}

QStringList Texts(const LocalList &List) {
    QStringList Result;
    for (const AnsiString &Task : List.Tasks)
        Result << QString::fromUtf8(Task);
    return Result;
}

const LocalList *Find(const QList<LocalList> &Lists, const QString &Name) {
    for (const LocalList &List : Lists)
        if (QString::fromUtf8(List.Name) == Name)
            return &List;
    return nullptr;
}

// The person deletes a task or a list in the window: gone from the window,
// and kept as a deletion for the sync, as the window does.
void DeleteTask(Device &D, int List, int Task) {
    const quint64 Id = D.State.Deleted.size() + 1;
    D.State.Deleted << Deletion{Id, D.Window[List].Name, {}, D.Window[List].Tasks[Task], {}, {}, -1};
    D.Window[List].Tasks.removeAt(Task);
}
void DeleteList(Device &D, int List) {
    const quint64 Id = D.State.Deleted.size() + 1;
    D.State.Deleted << Deletion{Id, D.Window[List].Name, D.Window[List].Tasks, std::nullopt, {}, {}, -1};
    D.Window.removeAt(List);
}

QStringList Sorted(QStringList List) {
    List.sort();
    return List;
}


// A helper process, ended with the case that started it.
struct HelperProcess : QProcess {
    ~HelperProcess() override {
        if (state() != NotRunning) {
            kill();
            waitForFinished(5000);
        }
    }
};

} // namespace

class tst_SyncServers : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstSync_data() { Servers(); }
    void firstSync();
    void firstSyncRequests_data();
    void firstSyncRequests();
    void bothAdd_data() { Servers(); }
    void bothAdd();
    void renameAndEditOnBoth_data() { Servers(); }
    void renameAndEditOnBoth();
    void deleteAgainstEdit_data() { Servers(); }
    void deleteAgainstEdit();
    void completeOnPhone_data() { Servers(); }
    void completeOnPhone();
    void reorder_data() { Servers(); }
    void reorder();
    void listDeleted_data();
    void listDeleted();
    void ownListDeleted_data();
    void ownListDeleted();
    void lostIsNotDeleted_data();
    void lostIsNotDeleted();
    void renamedThereDeletedHere_data() { Servers(); }
    void renamedThereDeletedHere();
    void deletionKeepsWhatOthersAdd_data();
    void deletionKeepsWhatOthersAdd();
    void deletionWithoutListETags_data();
    void deletionWithoutListETags();
    void deletedListKeepsEvents_data();
    void deletedListKeepsEvents();
    void deletedListLeftOnTheServer_data();
    void deletedListLeftOnTheServer();
    void undoAfterSyncReopens_data();
    void undoAfterSyncReopens();
    void undoListLeftOnTheServer_data();
    void undoListLeftOnTheServer();
    void serverRestored_data() { Servers(); }
    void serverRestored();
    void serverRestoredWithNewerCache_data();
    void serverRestoredWithNewerCache();
    void serverRestoredBetweenSyncs_data() { serverRestoredWithNewerCache_data(); }
    void serverRestoredBetweenSyncs();
    void deletedElsewhereTwice_data() { Servers(); }
    void deletedElsewhereTwice();
    void serverEmptied_data() { Servers(); }
    void serverEmptied();
    void anotherServer_data() { Servers(); }
    void anotherServer();
    void changedWhileWriting_data();
    void changedWhileWriting();
    void wrongPassword_data();
    void wrongPassword();
    void serverGoneMidSync_data();
    void serverGoneMidSync();
    void cutOffAndRunAgain_data() { Servers(); }
    void cutOffAndRunAgain();
    void listDeletionCutOff_data();
    void listDeletionCutOff();
    void readOnlyList_data();
    void readOnlyList();
    void textsByteForByte_data() { Servers(); }
    void textsByteForByte();
    void listNamesByteForByte_data();
    void listNamesByteForByte();
    void controlCharactersOnTheServer_data() { Servers(); }
    void controlCharactersOnTheServer();
    void taskWithoutUid_data();
    void taskWithoutUid();
    void listUnderAnotherSpelling_data() { Servers(); }
    void listUnderAnotherSpelling();
    void changeKeepsTheServersLines_data() { Servers(); }
    void changeKeepsTheServersLines();
    void todomanReadsARename_data();
    void todomanReadsARename();
    void todomanAsADevice_data();
    void todomanAsADevice();
    void listOrderOnANewDevice_data() { Servers(); }
    void listOrderOnANewDevice();

private:
    static QStringList ServerNames();
    static bool Runs(const QString &Server);
    static bool KeepsDeletedLists(const QString &Server);
    static void Servers();
    Result Run(const Device &From, const std::function<void(int)> &Hook = {}, const Account *Other = nullptr);
    QString Sync(Device &D);
    QString Phone(const QStringList &Args);
    QString PhoneLists(QList<PhoneList> &Lists);
    QString Converged(Device &D, const QStringList &LeftThere = {});
    QString FirstSync(Device &D, const QList<LocalList> &Window);
    QString SecondComputer(Device &A, Device &B, const QList<LocalList> *Expected = nullptr);
    QByteArray ServerBytes(const QString &Href);
    QString PutRaw(const QString &Href, const QByteArray &ICalendar);
    QString RestoreItemsAndSync(Device &D, const QList<LocalList> &Wanted);
    QString WithoutListETags(QProcess &Proxy, const QStringList &Command = {});
    QString LeavingDeletedLists(const QString &Server, QProcess &Proxy);
    QList<LocalList> Mine(const QList<LocalList> &Window) const;
    QString SameTasks(const QList<LocalList> &Shown, const QList<LocalList> &Expected) const;

    std::unique_ptr<TestServer> FServer;
    Account FAccount;
};

// The servers this run covers: the one named in PLENWICK_SYNC_SERVER (each
// server is its own ctest test, so they run side by side), or all of them.
QStringList tst_SyncServers::ServerNames() {
    const QString Chosen = qEnvironmentVariable("PLENWICK_SYNC_SERVER");
    return Chosen.isEmpty() ? TestServer::Names() : QStringList{Chosen};
}

bool tst_SyncServers::Runs(const QString &Server) {
    return ServerNames().contains(Server);
}

// Cyrus will not delete a list only if unchanged, and sabre/dav and DAViCal
// give their lists no ETag: there a deleted list stays, its tasks completed.
bool tst_SyncServers::KeepsDeletedLists(const QString &Server) {
    return Server == u"cyrus" || Server == u"sabredav" || Server == u"davical";
}

void tst_SyncServers::Servers() {
    QTest::addColumn<QString>("server");
    for (const QString &Server : ServerNames())
        QTest::newRow(qPrintable(Server)) << Server;
}

void tst_SyncServers::init() {
    // A case written for servers this run does not cover has no rows.
    if (!QTest::currentDataTag())
        QSKIP("This case is for another server.");
    QFETCH(QString, server);
    FServer = std::make_unique<TestServer>(TestServer::KindOf(server));
    const QString Error = FServer->Start();
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    FAccount = Account{FServer->Url(), FServer->User(), FServer->Password()};
}

void tst_SyncServers::cleanup() {
    FServer.reset();
}

// The sync runs as the program runs it: on a pool thread, off the test's.
Result tst_SyncServers::Run(const Device &From, const std::function<void(int)> &Hook, const Account *Other) {
    Result Out;
    QThreadPool Pool;
    Pool.start([&] { Out = SyncOnce(Other ? *Other : FAccount, From.State, From.Window, nullptr, Hook); });
    Pool.waitForDone();
    return Out;
}

// The window's lists but those a fresh account has of its own while they
// are still empty: the exact checks are about the lists the cases make.
QList<LocalList> tst_SyncServers::Mine(const QList<LocalList> &Window) const {
    const QStringList Own = FServer ? FServer->OwnLists() : QStringList();
    QList<LocalList> Result;
    for (const LocalList &List : Window)
        if (!List.Tasks.isEmpty() || !Own.contains(QString::fromUtf8(List.Name)))
            Result << List;
    return Result;
}

// The same lists with the same tasks, in any order; else what differs.
QString tst_SyncServers::SameTasks(const QList<LocalList> &Shown, const QList<LocalList> &Expected) const {
    const QList<LocalList> Window = Mine(Shown), Wanted = Mine(Expected);
    if (Window.size() != Wanted.size())
        return QStringLiteral("%1 lists, not %2").arg(Window.size()).arg(Wanted.size());
    for (const LocalList &Kept : Wanted) {
        const LocalList *Here = Find(Window, QString::fromUtf8(Kept.Name));
        if (!Here)
            return QStringLiteral("no list %1").arg(QString::fromUtf8(Kept.Name));
        if (Sorted(Texts(*Here)) != Sorted(Texts(Kept)))
            return QStringLiteral("list %1: [%2], not [%3]")
                .arg(QString::fromUtf8(Kept.Name), Sorted(Texts(*Here)).join(u", "), Sorted(Texts(Kept)).join(u", "));
    }
    return {};
}

// One sync that ended well; the device takes its outcome.
QString tst_SyncServers::Sync(Device &D) {
    const Result Out = Run(D);
    if (!Out.Ok)
        return QStringLiteral("sync failed: ") + Out.Error;
    D.Window = Out.Window;
    D.State = Out.State;
    return {};
}

QString tst_SyncServers::Phone(const QStringList &Args) {
    QProcess Process;
    Process.start(QStringLiteral(PYTHON3_PROGRAM),
                  QStringList{QStringLiteral(PHONE_SCRIPT), FAccount.Server.toString(), FAccount.User,
                              FAccount.Password} +
                      Args);
    if (!Process.waitForFinished(60000) || Process.exitStatus() != QProcess::NormalExit || Process.exitCode() != 0)
        return QStringLiteral("phone %1 failed: %2").arg(Args.join(u' '), QString::fromUtf8(Process.readAllStandardError()));
    return {};
}

QString tst_SyncServers::PhoneLists(QList<PhoneList> &Lists) {
    QProcess Process;
    Process.start(QStringLiteral(PYTHON3_PROGRAM), {QStringLiteral(PHONE_SCRIPT), FAccount.Server.toString(),
                                                     FAccount.User, FAccount.Password, QStringLiteral("list")});
    if (!Process.waitForFinished(60000) || Process.exitCode() != 0)
        return QStringLiteral("phone list failed: ") + QString::fromUtf8(Process.readAllStandardError());
    Lists.clear();
    for (const QJsonValue &Value : QJsonDocument::fromJson(Process.readAllStandardOutput()).array()) {
        PhoneList List;
        List.Name = Value[u"name"].toString();
        for (const QJsonValue &Task : Value[u"tasks"].toArray()) {
            PhoneTask T{Task[u"summary"].toString(), Task[u"status"].toString(), Task[u"percent"].toInt(),
                        Task[u"completed"].toBool(), std::nullopt, Task[u"uid"].toString(),
                        Task[u"due"].toString(), Task[u"description"].toString(), Task[u"priority"].toInt(), {}};
            if (!Task[u"sort"].isNull())
                T.Sort = Task[u"sort"].toInteger();
            for (const QJsonValue &Category : Task[u"categories"].toArray())
                T.Categories << Category.toString();
            List.Tasks << T;
        }
        // The server's order: by sort order, those without one last.
        std::stable_sort(List.Tasks.begin(), List.Tasks.end(), [](const PhoneTask &A, const PhoneTask &B) {
            return A.Sort.has_value() != B.Sort.has_value() ? A.Sort.has_value() : A.Sort < B.Sort;
        });
        // A fresh account's own list, still empty, is not one the case made.
        if (List.Tasks.isEmpty() && FServer && FServer->OwnLists().contains(List.Name))
            continue;
        Lists << List;
    }
    return {};
}

// Both sides hold the same lists with the same open tasks in the same order,
// and a second sync right after writes nothing and costs one request.
// LeftThere: lists deleted here that the server keeps, with nothing open.
QString tst_SyncServers::Converged(Device &D, const QStringList &LeftThere) {
    QList<PhoneList> Server;
    if (QString Error = PhoneLists(Server); !Error.isEmpty())
        return Error;
    // A list left there is not the window's, and the only one of its name.
    for (const QString &Name : LeftThere) {
        const auto Named = [&](const PhoneList &L) { return L.Name == Name; };
        const auto Left = std::find_if(Server.begin(), Server.end(), Named);
        if (Left == Server.end() || !Left->Open().isEmpty() || std::count_if(Server.begin(), Server.end(), Named) != 1 ||
            Find(D.Window, Name))
            return QStringLiteral("list %1 is not left on the server with nothing open").arg(Name);
        Server.erase(Left);
    }
    const qsizetype Shown = Mine(D.Window).size();
    if (Server.size() != Shown)
        return QStringLiteral("%1 lists in the window, %2 on the server").arg(Shown).arg(Server.size());
    for (const PhoneList &Remote : Server) {
        const LocalList *Local = Find(D.Window, Remote.Name);
        if (!Local)
            return QStringLiteral("list %1 is on the server only").arg(Remote.Name);
        if (Texts(*Local) != Remote.Open())
            return QStringLiteral("list %1: window [%2], server [%3]")
                .arg(Remote.Name, Texts(*Local).join(u", "), Remote.Open().join(u", "));
    }
    const Result Again = Run(D);
    if (!Again.Ok)
        return QStringLiteral("second sync failed: ") + Again.Error;
    if (Again.Window != D.Window)
        return QStringLiteral("the second sync changed the window");
    if (Again.Requests != 1)
        return QStringLiteral("the second sync made %1 requests").arg(Again.Requests);
    D.State = Again.State;
    return {};
}

// A resource's bytes as the server keeps them.
QByteArray tst_SyncServers::ServerBytes(const QString &Href) {
    CalDavClient Client(FAccount, nullptr);
    return Client.Get(Href).Body;
}

// Another program's task, written as it is; empty when the server took it.
QString tst_SyncServers::PutRaw(const QString &Href, const QByteArray &ICalendar) {
    CalDavClient Client(FAccount, nullptr);
    try {
        const DavReply Reply = Client.Put(Href, ICalendar, {});
        return Reply.Status / 100 == 2 ? QString() : QStringLiteral("PUT answered %1").arg(Reply.Status);
    } catch (const Exception &Error) {
        return Error.Message();
    }
}

// The server's items restored from the backup, their newer history kept
// (Radicale's cache, the git objects of Xandikos); then D syncs, keeps
// Wanted, and is told that "Home" went back.
QString tst_SyncServers::RestoreItemsAndSync(Device &D, const QList<LocalList> &Wanted) {
    if (QString Error = FServer->RestoreItemsOnly(); !Error.isEmpty())
        return Error;
    const Result Out = Run(D);
    if (!Out.Ok)
        return QStringLiteral("sync failed: ") + Out.Error;
    D.Window = Out.Window;
    D.State = Out.State;
    if (QString Error = SameTasks(D.Window, Wanted); !Error.isEmpty())
        return Error;
    if (!Out.Notices.join(u'\n').contains(u"\"Home\""))
        return QStringLiteral("not told that \"Home\" went back");
    return {};
}

// Puts etagless.py in front of the server, for a server that gives its
// lists no ETag: the account goes through it from now on. Command, when
// given, runs right before the first DELETE it passes on.
QString tst_SyncServers::WithoutListETags(QProcess &Proxy, const QStringList &Command) {
    Proxy.start(QStringLiteral(PYTHON3_PROGRAM),
                QStringList{QStringLiteral(ETAGLESS_SCRIPT), FAccount.Server.toString()} + Command);
    if (!Proxy.waitForReadyRead(20000))
        return QStringLiteral("etagless.py did not start: ") + QString::fromUtf8(Proxy.readAllStandardError());
    const int Port = Proxy.readLine().trimmed().toInt();
    if (Port <= 0)
        return QStringLiteral("etagless.py gave no port");
    FAccount.Server.setPort(Port);
    return {};
}

// The server as one that leaves a deleted list there, its tasks completed:
// Cyrus is one, the others become one behind etagless.py.
QString tst_SyncServers::LeavingDeletedLists(const QString &Server, QProcess &Proxy) {
    return Server == u"cyrus" ? QString() : WithoutListETags(Proxy);
}

QString tst_SyncServers::FirstSync(Device &D, const QList<LocalList> &Window) {
    D = Device{};
    D.Window = Window;
    if (QString Error = Sync(D); !Error.isEmpty())
        return Error;
    return Converged(D);
}

// B, a computer new to the account, gets A's lists byte for byte (or
// Expected, where the server cannot carry them), and a sync of either right
// after keeps its bytes and costs one request.
QString tst_SyncServers::SecondComputer(Device &A, Device &B, const QList<LocalList> *Expected) {
    B = Device{};
    if (QString Error = Sync(B); !Error.isEmpty())
        return Error;
    if (Mine(B.Window) != (Expected ? *Expected : Mine(A.Window)))
        return QStringLiteral("the second computer's lists are not the first's");
    for (Device *D : {&A, &B}) {
        const Result Again = Run(*D);
        if (!Again.Ok)
            return QStringLiteral("the sync right after failed: ") + Again.Error;
        if (Again.Window != D->Window)
            return QStringLiteral("the sync right after changed the lists");
        if (Again.Requests != 1)
            return QStringLiteral("the sync right after made %1 requests").arg(Again.Requests);
    }
    return {};
}

void tst_SyncServers::firstSync() {
    QVERIFY2(Phone({"make-list", "Phone"}).isEmpty(), "");
    QVERIFY2(Phone({"add", "Phone", "p1", "1"}).isEmpty(), "");
    QVERIFY2(Phone({"add", "Phone", "p2", "2"}).isEmpty(), "");
    // A calendar for events only is no task list. (Xandikos makes every
    // calendar take every kind of component, whatever it was made with.)
    QFETCH(QString, server);
    if (server == u"radicale")
        QVERIFY2(Phone({"make-calendar", "Events"}).isEmpty(), "");
    const Probe Found = TestAccount(FAccount);
    QVERIFY2(Found.Ok, qPrintable(Found.Error));
    const int Own = int(FServer->OwnLists().size());
    QCOMPARE(Found.TaskLists, 1 + Own);

    Device D;
    QString Error = FirstSync(D, {List("Home", {"buy milk", "call bob", "fix bike"}), List("Work", {"report"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    const QList<LocalList> Expected = {List("Home", {"buy milk", "call bob", "fix bike"}), List("Work", {"report"}),
                                       List("Phone", {"p1", "p2"})};
    QCOMPARE(Mine(D.Window), Expected);
    QCOMPARE(TestAccount(FAccount).TaskLists, 3 + Own);
}

void tst_SyncServers::firstSyncRequests_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("discovery"); // requests before the home is known and listed
    QTest::addColumn<int>("settle");    // requests per list written, for its new marks
    QTest::addColumn<int>("refused");   // sync-collection asked for and refused
    // Cyrus takes two requests more to find the home (it answers without
    // the password as for anyone). sabre/dav has no sync-collection: it
    // refuses it on the first list written, and then each list's CTag and
    // its tasks' ETags are read again without asking for it any more.
    const QList<std::tuple<QString, int, int, int>> Known = {
        {QStringLiteral("radicale"), 3, 1, 0}, {QStringLiteral("xandikos"), 3, 1, 0},
        {QStringLiteral("cyrus"), 5, 1, 0}, {QStringLiteral("sabredav"), 3, 2, 1},
        {QStringLiteral("davical"), 3, 1, 0}};
    for (const auto &[Server, Discovery, Settle, Refused] : Known)
        if (Runs(Server))
            QTest::newRow(qPrintable(Server)) << Server << Discovery << Settle << Refused;
}

// The first sync into an empty account costs the bare writes (a
// MKCALENDAR per list, a PUT per task), the home's discovery and listing,
// and what each written list needs so that the next sync is one request.
void tst_SyncServers::firstSyncRequests() {
    QFETCH(int, discovery);
    QFETCH(int, settle);
    QFETCH(int, refused);
    const QList<LocalList> Window = {List("Home", {"a", "b"}), List("Work", {"c", "d"}), List("Misc", {"e", "f"})};
    Device D;
    D.Window = Window;
    const Result Out = Run(D);
    QVERIFY2(Out.Ok, qPrintable(Out.Error));
    QCOMPARE(Out.Requests, discovery + 3 * (1 + 2) + 3 * settle + refused);
    D.Window = Out.Window;
    D.State = Out.State;
    const QString Error = Converged(D);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
}

void tst_SyncServers::bothAdd() {
    Device D;
    QString Error = FirstSync(D, {List("Home", {"a", "b"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    D.Window[0].Tasks << "window new";
    D.Window << List("Mine", {"m1"});
    QVERIFY2(Phone({"add", "Home", "phone new", "999999"}).isEmpty(), "");
    QVERIFY2(Phone({"make-list", "Theirs"}).isEmpty(), "");
    QVERIFY2(Phone({"add", "Theirs", "t1"}).isEmpty(), "");
    // The same list added on both sides is one list.
    D.Window << List("Both", {"from window"});
    QVERIFY2(Phone({"make-list", "Both"}).isEmpty(), "");
    QVERIFY2(Phone({"add", "Both", "from phone"}).isEmpty(), "");

    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));
    QCOMPARE(Mine(D.Window).size(), 4);
    QCOMPARE(Sorted(Texts(*Find(D.Window, "Home"))), QStringList({"a", "b", "phone new", "window new"}));
    QCOMPARE(Texts(*Find(D.Window, "Mine")), QStringList({"m1"}));
    QCOMPARE(Texts(*Find(D.Window, "Theirs")), QStringList({"t1"}));
    QCOMPARE(Sorted(Texts(*Find(D.Window, "Both"))), QStringList({"from phone", "from window"}));
}

void tst_SyncServers::renameAndEditOnBoth() {
    Device D;
    QString Error = FirstSync(D, {List("Home", {"a", "b"}), List("Work", {"c"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    D.Window[0].Name = "House";
    D.Window[0].Tasks[0] = "a window";
    QVERIFY2(Phone({"rename-list", "Work", "Office"}).isEmpty(), "");
    QVERIFY2(Phone({"edit", "Home", "a", "a phone"}).isEmpty(), "");

    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));
    // Changed on both sides: both texts, the window's in place.
    QCOMPARE(Mine(D.Window), QList<LocalList>({List("House", {"a window", "a phone", "b"}), List("Office", {"c"})}));
}

void tst_SyncServers::deleteAgainstEdit() {
    Device D;
    QString Error = FirstSync(D, {List("Home", {"a", "b", "c"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    DeleteTask(D, 0, 1);
    D.Window[0].Tasks[1] = "c window";
    QVERIFY2(Phone({"edit", "Home", "b", "b phone"}).isEmpty(), "");
    QVERIFY2(Phone({"delete", "Home", "c"}).isEmpty(), "");

    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));
    // Deleted on one side and changed on the other: the changed one stays.
    QCOMPARE(Sorted(Texts(D.Window[0])), QStringList({"a", "b phone", "c window"}));
}

void tst_SyncServers::completeOnPhone() {
    Device D;
    QString Error = FirstSync(D, {List("Home", {"a", "b", "c"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QVERIFY2(Phone({"complete", "Home", "a"}).isEmpty(), "");
    DeleteTask(D, 0, 2); // c deleted in the window: done on the server

    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));
    QCOMPARE(Mine(D.Window), QList<LocalList>({List("Home", {"b"})}));
    QList<PhoneList> Server;
    QVERIFY2((Error = PhoneLists(Server)).isEmpty(), qPrintable(Error));
    QCOMPARE(Server.size(), 1);
    QCOMPARE(Server[0].Tasks.size(), 3); // nothing deleted on the server
    for (const PhoneTask &Task : Server[0].Tasks) {
        if (Task.Summary != u"c")
            continue;
        QCOMPARE(Task.Status, QStringLiteral("COMPLETED"));
        QCOMPARE(Task.Percent, 100);
        QVERIFY(Task.CompletedStamp);
    }
}

void tst_SyncServers::reorder() {
    Device D;
    QString Error = FirstSync(D, {List("Home", {"a", "b", "c", "d"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QVERIFY2(Phone({"reorder", "Home", "d", "-1000"}).isEmpty(), "");
    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));
    QCOMPARE(Mine(D.Window), QList<LocalList>({List("Home", {"d", "a", "b", "c"})}));

    D.Window[0].Tasks = {"c", "d", "a", "b"};
    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));
    QCOMPARE(Mine(D.Window), QList<LocalList>({List("Home", {"c", "d", "a", "b"})}));
}

void tst_SyncServers::listDeleted_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("changedThere");
    QTest::addColumn<QString>("addedHere"); // a new list made after the deletion
    QTest::addColumn<QStringList>("addedTasks"); // its tasks
    for (const QString &Server : ServerNames()) {
        QTest::addRow("%s, unchanged on the server", qPrintable(Server)) << Server << false << QString() << QStringList();
        QTest::addRow("%s, changed on the server", qPrintable(Server)) << Server << true << QString() << QStringList();
        QTest::addRow("%s, another list added in its stead", qPrintable(Server))
            << Server << false << QStringLiteral("New") << QStringList();
        QTest::addRow("%s, made anew under its name", qPrintable(Server))
            << Server << false << QStringLiteral("Work") << QStringList();
        QTest::addRow("%s, made anew under its name with a task", qPrintable(Server))
            << Server << false << QStringLiteral("Work") << QStringList{"n"};
    }
}

void tst_SyncServers::listDeleted() {
    QFETCH(QString, server);
    QFETCH(bool, changedThere);
    QFETCH(QString, addedHere);
    QFETCH(QStringList, addedTasks);
    Device D;
    QString Error = FirstSync(D, {List("Home", {"a"}), List("Work", {"c"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    DeleteList(D, 1);
    // Not a rename of the deleted list: its task must not come back in it.
    if (!addedHere.isEmpty())
        D.Window << List(qPrintable(addedHere), addedTasks);
    if (changedThere)
        QVERIFY2(Phone({"add", "Work", "c2", "999999"}).isEmpty(), "");

    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    // There it stays, its task completed; a list made anew under its name
    // in the same sync takes it, so the other devices show one list.
    const bool MadeAnew = addedHere == u"Work";
    const bool Kept = !changedThere && KeepsDeletedLists(server);
    const QStringList LeftThere = Kept && !MadeAnew ? QStringList{"Work"} : QStringList();
    QVERIFY2((Error = Converged(D, LeftThere)).isEmpty(), qPrintable(Error));
    if (changedThere) // comes back with the new task
        QCOMPARE(Mine(D.Window), QList<LocalList>({List("Home", {"a"}), List("Work", {"c", "c2"})}));
    else if (!addedHere.isEmpty())
        QCOMPARE(Mine(D.Window), QList<LocalList>({List("Home", {"a"}), List(qPrintable(addedHere), addedTasks)}));
    else
        QCOMPARE(Mine(D.Window), QList<LocalList>({List("Home", {"a"})}));
    if (!MadeAnew)
        return;
    // The one list of that name holds the new tasks open, and the old one
    // completed where the server kept the old collection.
    QList<PhoneList> Server;
    QVERIFY2((Error = PhoneLists(Server)).isEmpty(), qPrintable(Error));
    QCOMPARE(std::count_if(Server.cbegin(), Server.cend(), [](const PhoneList &L) { return L.Name == u"Work"; }), 1);
    const PhoneList &Work = Server[0].Name == u"Work" ? Server[0] : Server[1];
    QCOMPARE(Work.Open(), addedTasks);
    QStringList Closed;
    for (const PhoneTask &Task : Work.Tasks)
        if (Task.Status == u"COMPLETED")
            Closed << Task.Summary;
    QCOMPARE(Closed, Kept ? QStringList{"c"} : QStringList());
    QCOMPARE(Work.Tasks.size(), Closed.size() + addedTasks.size());
}

void tst_SyncServers::ownListDeleted_data() {
    QTest::addColumn<QString>("server");
    for (const QString &Server : ServerNames())
        if (!TestServer(TestServer::KindOf(Server)).OwnLists().isEmpty())
            QTest::newRow(qPrintable(Server)) << Server;
}

// A list every account has and the server will not delete (SOGo's
// "Personal Calendar"): deleted here, the person is told, it comes back
// with the task the phone put there, and it still takes what is written
// into it here; it is not taken for a list the account may not write.
void tst_SyncServers::ownListDeleted() {
    const QString Own = FServer->OwnLists().first();
    QVERIFY2(Phone({"add", Own, "from the phone"}).isEmpty(), "");
    Device D;
    QString Error = FirstSync(D, {List("Home", {"a"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    const auto At = [&] {
        for (qsizetype I = 0; I < D.Window.size(); ++I)
            if (QString::fromUtf8(D.Window[I].Name) == Own)
                return int(I);
        return -1;
    };
    QVERIFY(At() >= 0);
    DeleteList(D, At());
    const Result Out = Run(D);
    QVERIFY2(Out.Ok, qPrintable(Out.Error));
    QVERIFY(Out.RunAgain);
    QCOMPARE(Out.Notices, QStringList{QStringLiteral("The server does not let this account delete the list \"%1\": "
                                                     "it comes back with its tasks as they are there.")
                                          .arg(Own)});
    D.Window = Out.Window;
    D.State = Out.State;
    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QVERIFY(At() >= 0);
    QCOMPARE(Texts(D.Window[At()]), QStringList{"from the phone"});
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));

    D.Window[At()].Tasks << "from here";
    const Result Written = Run(D);
    QVERIFY2(Written.Ok, qPrintable(Written.Error));
    QCOMPARE(Written.Notices, QStringList());
    D.Window = Written.Window;
    D.State = Written.State;
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));
    QCOMPARE(Texts(D.Window[At()]), (QStringList{"from the phone", "from here"}));
}

void tst_SyncServers::lostIsNotDeleted_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("lost");
    for (const QString &Server : ServerNames())
        for (const char *Lost : {"every list", "one list", "an older copy"})
            QTest::addRow("%s, %s", qPrintable(Server), Lost) << Server << QString::fromLatin1(Lost);
}

// The window lacks lists or tasks it did not delete: a store that was
// damaged or deleted (every list), read in part (one list), or restored
// from an older backup. Nothing leaves the server; all of it comes back.
void tst_SyncServers::lostIsNotDeleted() {
    QFETCH(QString, lost);
    Device D;
    QString Error = FirstSync(D, {List("Groceries", {"milk", "eggs"}), List("Work", {"report"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    const QList<LocalList> Older = D.Window;
    D.Window[0].Tasks << "bread";
    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    const QList<LocalList> Whole = D.Window;
    QVERIFY2(Phone({"add", "Work", "from phone"}).isEmpty(), "");

    if (lost == u"every list")
        D.Window.clear();
    else if (lost == u"one list")
        D.Window.removeLast();
    else
        D.Window = Older;
    const Result Out = Run(D);
    QVERIFY2(Out.Ok, qPrintable(Out.Error));
    QVERIFY(Out.RestoredLists + Out.RestoredTasks > 0);
    D.Window = Out.Window;
    D.State = Out.State;
    QCOMPARE(Texts(*Find(D.Window, "Groceries")), Texts(Whole[0]));
    QCOMPARE(Texts(*Find(D.Window, "Work")), QStringList({"report", "from phone"}));
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));
    QList<PhoneList> Server;
    QVERIFY2((Error = PhoneLists(Server)).isEmpty(), qPrintable(Error));
    for (const PhoneList &Remote : Server)
        QCOMPARE(Remote.Open().size(), Remote.Tasks.size()); // nothing completed
}

// A list renamed on the phone and deleted here is a changed list: it comes
// back under its new name (Radicale keeps the sync token on a rename).
void tst_SyncServers::renamedThereDeletedHere() {
    Device D;
    QString Error = FirstSync(D, {List("Home", {"a"}), List("Work", {"c"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QVERIFY2(Phone({"rename-list", "Work", "Office"}).isEmpty(), "");
    DeleteList(D, 1);
    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));
    QCOMPARE(Mine(D.Window), QList<LocalList>({List("Home", {"a"}), List("Office", {"c"})}));
}

void tst_SyncServers::deletionKeepsWhatOthersAdd_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("runAgain"); // the deletion met the change
    QTest::addColumn<QStringList>("back"); // the list's open tasks after
    const QStringList Both{"added meanwhile", "o"};
    for (const QString &Server : ServerNames()) {
        // Request 1 lists the home; the list is unchanged, so request 2 asks
        // for its ETag, and request 3 is the DELETE, and the last one. Cyrus
        // drops a conditional DELETE of a collection unanswered: request 4
        // reads the list's ETag again, finds it changed and deletes nothing.
        // Xandikos's calendars take events and journals too: requests 3 and
        // 4 look for them (none), and 5 is the DELETE. SOGo's take events:
        // request 3 looks for them, and 4 is the DELETE.
        // sabre/dav gives its lists no ETag: request 3 reads o to complete
        // it (4); the list, left on the server, has its CTag read (5), its
        // tasks listed (6) and the new one read (7), open: it comes back
        // with that one, o completed. DAViCal gives no list ETag either, but
        // has sync-collection: after o is read (3) and completed (4), the
        // list's changes since its token (5) show the new one.
        const int Delete = Server == u"xandikos" ? 5 : Server == u"sogo" ? 4 : 3;
        QTest::addRow("%s, before its ETag is read", qPrintable(Server)) << Server << 2 << 2 << true << Both;
        if (Server == u"sabredav" || Server == u"davical")
            QTest::addRow("%s, before the first write", qPrintable(Server))
                << Server << 3 << (Server == u"sabredav" ? 7 : 5) << false << QStringList{"added meanwhile"};
        else
            QTest::addRow("%s, before the DELETE", qPrintable(Server))
                << Server << Delete << (Server == u"cyrus" ? 4 : Delete) << true << Both;
    }
    // Cyrus again: the ETag read after the dropped DELETE is unchanged, so
    // the list's task is completed (requests 5 and 6), its changes are
    // asked for (7), and the collection stays, with what the phone adds
    // right then.
    if (Runs(QStringLiteral("cyrus")))
        QTest::newRow("cyrus, after the dropped DELETE")
            << QStringLiteral("cyrus") << 5 << 7 << false << QStringList{"added meanwhile"};
}

// The phone adds a task to a list right before the sync reads the list's
// ETag, or right before the DELETE of that list goes out: the list stays on
// the server with the new task, and comes back.
void tst_SyncServers::deletionKeepsWhatOthersAdd() {
    QFETCH(int, before);
    QFETCH(int, requests);
    QFETCH(bool, runAgain);
    QFETCH(QStringList, back);
    Device D;
    QString Error = FirstSync(D, {List("Home", {"a"}), List("Old", {"o"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    DeleteList(D, 1);
    QString PhoneError;
    const Result Out = Run(D, [&](int Number) {
        if (Number == before)
            PhoneError = Phone({"add", "Old", "added meanwhile"});
    });
    QVERIFY2(PhoneError.isEmpty(), qPrintable(PhoneError));
    QVERIFY2(Out.Ok, qPrintable(Out.Error));
    QCOMPARE(Out.Requests, requests);
    QCOMPARE(Out.RunAgain, runAgain);
    D.Window = Out.Window;
    D.State = Out.State;
    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));
    const LocalList *Old = Find(D.Window, "Old");
    QVERIFY(Old);
    QCOMPARE(Sorted(Texts(*Old)), back);
}

void tst_SyncServers::deletionWithoutListETags_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("before");
    for (const QString &Server : ServerNames()) {
        // Request 1 lists the home, request 2 reads the list's marks again;
        // what follows is the deletion itself.
        QTest::addRow("%s, before its marks are read again", qPrintable(Server)) << Server << 2;
        QTest::addRow("%s, before the deletion's first write", qPrintable(Server)) << Server << 3;
    }
}

// A server that gives its lists no ETag (sabre/dav's collections), played
// by a proxy that takes them out of every PROPFIND answer. The phone adds a
// task to the list deleted here while the deletion goes on, and another one
// right before any DELETE the proxy passes on: each stays on the server,
// open, and comes back with its list.
void tst_SyncServers::deletionWithoutListETags() {
    QFETCH(int, before);
    const QStringList PhoneAt = {QStringLiteral(PHONE_SCRIPT), FAccount.Server.toString(), FAccount.User,
                                 FAccount.Password};
    QProcess Proxy;
    const auto Stop = qScopeGuard([&] {
        Proxy.kill();
        Proxy.waitForFinished(5000);
    });
    QString Error = WithoutListETags(Proxy, QStringList{QStringLiteral(PYTHON3_PROGRAM)} + PhoneAt +
                                                QStringList{"add", "Old", "added at the DELETE"});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));

    Device D;
    Error = FirstSync(D, {List("Home", {"a"}), List("Old", {"o", "p"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    DeleteList(D, 1);
    QString PhoneError;
    const Result Out = Run(D, [&](int Number) {
        if (Number == before)
            PhoneError = Phone({"add", "Old", "added meanwhile"});
    });
    QVERIFY2(PhoneError.isEmpty(), qPrintable(PhoneError));
    QVERIFY2(Out.Ok, qPrintable(Out.Error));
    D.Window = Out.Window;
    D.State = Out.State;
    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QByteArray Requests;
    while (Proxy.waitForReadyRead(500))
        Requests += Proxy.readAllStandardOutput();
    const bool Deleted = Requests.startsWith("DELETE ") || Requests.contains("\nDELETE ");
    QList<PhoneList> Server;
    QVERIFY2((Error = PhoneLists(Server)).isEmpty(), qPrintable(Error));
    QStringList Open;
    for (const PhoneList &Remote : Server)
        Open += Remote.Open();
    QVERIFY(Open.contains("added meanwhile"));
    QCOMPARE(Open.contains("added at the DELETE"), Deleted);
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));
    // The list is back whole (it changed before the sync could tell), or
    // with the new tasks only.
    const QList<LocalList> Shown = Mine(D.Window);
    QCOMPARE(Shown.size(), 2);
    QCOMPARE(Shown[0], List("Home", {"a"}));
    QVERIFY(Texts(Shown[1]).contains("added meanwhile"));
}

void tst_SyncServers::deletedListKeepsEvents_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("withEvent");
    QTest::addColumn<QStringList>("madeAnew"); // a list of its name made here before the sync, its tasks
    // Xandikos's calendars take events whatever they were made for;
    // Radicale's and Cyrus's lists made for tasks take tasks only.
    if (Runs(QStringLiteral("xandikos"))) {
        QTest::newRow("xandikos, with an event") << QStringLiteral("xandikos") << true << QStringList();
        QTest::newRow("xandikos, tasks only") << QStringLiteral("xandikos") << false << QStringList();
        QTest::newRow("xandikos, with an event, made anew under its name")
            << QStringLiteral("xandikos") << true << QStringList{"n"};
    }
}

// A list deleted here whose calendar holds an event another program put
// there: the calendar stays with its event, the list's tasks are completed
// there, and the person is told. The calendar then holds the list made
// anew under its name, if any; else it stays out of the window, also when
// another event comes, until the phone adds a task to it. Without an event
// the calendar goes, as any list.
void tst_SyncServers::deletedListKeepsEvents() {
    QFETCH(bool, withEvent);
    QFETCH(QStringList, madeAnew);
    Device D;
    QString Error = FirstSync(D, {List("Home", {"a"}), List("Both", {"b1", "b2"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    if (withEvent) {
        QVERIFY2(Phone({"add-event", "Both", "dentist"}).isEmpty(), "");
        QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error)); // the event changed the list's marks
    }
    DeleteList(D, 1);
    if (!madeAnew.isEmpty())
        D.Window << List("Both", madeAnew);
    const QList<LocalList> Kept = D.Window;
    const Result Out = Run(D);
    QVERIFY2(Out.Ok, qPrintable(Out.Error));
    QCOMPARE(Out.Window, Kept);
    QCOMPARE(Out.Notices.join(u'\n').contains(u"\"Both\""), withEvent);
    D.Window = Out.Window;
    D.State = Out.State;

    QList<PhoneList> Server;
    QVERIFY2((Error = PhoneLists(Server)).isEmpty(), qPrintable(Error));
    QCOMPARE(Server.size(), withEvent ? 2 : 1);
    if (!withEvent)
        return;
    const PhoneList &Calendar = Server[0].Name == u"Both" ? Server[0] : Server[1];
    QCOMPARE(Calendar.Tasks.size(), 2 + madeAnew.size());
    QCOMPARE(Calendar.Open(), madeAnew);
    QProcess Events;
    Events.start(QStringLiteral(PYTHON3_PROGRAM), {QStringLiteral(PHONE_SCRIPT), FAccount.Server.toString(),
                                                    FAccount.User, FAccount.Password, QStringLiteral("events"),
                                                    QStringLiteral("Both")});
    QVERIFY(Events.waitForFinished(60000) && Events.exitCode() == 0);
    QCOMPARE(QJsonDocument::fromJson(Events.readAllStandardOutput()).array(), QJsonArray({"dentist"}));
    QStringList Back = madeAnew;
    if (madeAnew.isEmpty()) {
        for (const char *Then : {"", "gym"}) {
            if (*Then)
                QVERIFY2((Error = Phone({"add-event", "Both", Then})).isEmpty(), qPrintable(Error));
            QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
            QCOMPARE(D.Window, QList<LocalList>({List("Home", {"a"})}));
            QVERIFY2((Error = Converged(D, {"Both"})).isEmpty(), qPrintable(Error));
        }
        QVERIFY2((Error = Phone({"add", "Both", "b3"})).isEmpty(), qPrintable(Error));
        Back = {"b3"};
    }
    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QCOMPARE(Mine(D.Window), QList<LocalList>({List("Home", {"a"}), List("Both", Back)}));
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));
}

// When the person makes a list of a deleted one's name again.
enum MadeAgain : int { NotMadeAgain, MadeAfterTheSync, MadeBeforeTheSync };

void tst_SyncServers::deletedListLeftOnTheServer_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("phone"); // what the phone does after the deletion; empty: nothing
    QTest::addColumn<int>("madeAgain");     // a list of the same name made here (MadeAgain)
    QTest::addColumn<QByteArray>("back");   // the list back in the window under this name; empty: none
    QTest::addColumn<QStringList>("open");  // its open tasks then
    for (const QString &Server : ServerNames()) {
        const QByteArray Name = Server.toUtf8();
        const char *At = Name.constData();
        QTest::addRow("%s, nothing changes there", At)
            << Server << QStringList() << int(NotMadeAgain) << QByteArray() << QStringList();
        QTest::addRow("%s, the phone adds a task", At) << Server << QStringList{"add", "Old", "new"}
                                                       << int(NotMadeAgain) << QByteArray("Old") << QStringList{"new"};
        QTest::addRow("%s, the phone reopens a task", At) << Server << QStringList{"reopen", "Old", "o"}
                                                          << int(NotMadeAgain) << QByteArray("Old") << QStringList{"o"};
        QTest::addRow("%s, the phone renames it", At) << Server << QStringList{"rename-list", "Old", "Older"}
                                                      << int(NotMadeAgain) << QByteArray("Older") << QStringList();
        QTest::addRow("%s, a list of its name made here", At)
            << Server << QStringList() << int(MadeAfterTheSync) << QByteArray("Old") << QStringList{"n"};
        QTest::addRow("%s, a list of its name made here before that sync", At)
            << Server << QStringList() << int(MadeBeforeTheSync) << QByteArray("Old") << QStringList{"n"};
    }
}

// A list deleted here that the server cannot be asked to delete only if
// unchanged (no ETag for lists, played by etagless.py; Cyrus, which drops
// that request) keeps its collection, its tasks completed. It stays out of
// the window at the syncs after, until another device opens a task there
// or renames it, or the person makes a list of that name again (before the
// sync that deletes it, or after): then it is the one list of that name,
// on both sides, and the old tasks are still there.
void tst_SyncServers::deletedListLeftOnTheServer() {
    QFETCH(QString, server);
    QFETCH(QStringList, phone);
    QFETCH(int, madeAgain);
    QFETCH(QByteArray, back);
    QFETCH(QStringList, open);
    HelperProcess Proxy;
    QString Error = LeavingDeletedLists(server, Proxy);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));

    Device D;
    QVERIFY2((Error = FirstSync(D, {List("Home", {"a"}), List("Old", {"o", "p"})})).isEmpty(), qPrintable(Error));
    DeleteList(D, 1);
    if (madeAgain == MadeBeforeTheSync)
        D.Window << List("Old", {"n"});
    const QList<LocalList> Left = D.Window;
    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QCOMPARE(D.Window, Left);
    if (!phone.isEmpty())
        QVERIFY2((Error = Phone(phone)).isEmpty(), qPrintable(Error));
    if (madeAgain == MadeAfterTheSync)
        D.Window << List("Old", {"n"});
    for (int Run = 0; Run < 2; ++Run)
        QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));

    QList<LocalList> Wanted{List("Home", {"a"})};
    if (!back.isEmpty())
        Wanted << List(back.constData(), open);
    QVERIFY2((Error = SameTasks(D.Window, Wanted)).isEmpty(), qPrintable(Error));
    // On the server: one list of each name, each with the window's open
    // tasks; the one left there, when it stays out, holds nothing open.
    QList<PhoneList> Lists;
    QVERIFY2((Error = PhoneLists(Lists)).isEmpty(), qPrintable(Error));
    QStringList Names, Kept;
    for (const PhoneList &Remote : Lists) {
        Names << Remote.Name;
        const LocalList *Here = Find(D.Window, Remote.Name);
        QCOMPARE(Sorted(Remote.Open()), Here ? Sorted(Texts(*Here)) : QStringList());
        for (const PhoneTask &Task : Remote.Tasks)
            Kept << Task.Summary;
    }
    QCOMPARE(Sorted(Names), Sorted(QStringList{"Home", back.isEmpty() ? "Old" : QString::fromUtf8(back)}));
    QVERIFY(Kept.contains("o") && Kept.contains("p")); // the old tasks, completed or reopened
    // Settled: a sync right after reads nothing and changes nothing.
    const Result Again = Run(D);
    QVERIFY2(Again.Ok, qPrintable(Again.Error));
    QCOMPARE(Again.Window, D.Window);
    QCOMPARE(Again.Requests, 1);
}

void tst_SyncServers::undoAfterSyncReopens_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("fromPhone");
    for (const QString &Server : ServerNames()) {
        QTest::addRow("%s, made here", qPrintable(Server)) << Server << false;
        QTest::addRow("%s, made on the phone with details", qPrintable(Server)) << Server << true;
    }
}

// Ctrl+Z after the sync completed the task: the same VTODO is opened again,
// no copy is made, and what the phone gave it (due date, note, priority,
// tags) stays.
void tst_SyncServers::undoAfterSyncReopens() {
    QFETCH(bool, fromPhone);
    Device D;
    QString Error = FirstSync(D, {List("Home", fromPhone ? QStringList{"a"} : QStringList{"a", "b"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    if (fromPhone) {
        Error = Phone({"add", "Home", "b", "999999", "DUE;VALUE=DATE:20270401", "DESCRIPTION:bring the receipt",
                       "PRIORITY:2", "CATEGORIES:errands,weekend"});
        QVERIFY2(Error.isEmpty(), qPrintable(Error));
        QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
        QCOMPARE(Mine(D.Window), QList<LocalList>({List("Home", {"a", "b"})}));
    }
    QList<PhoneList> Before;
    QVERIFY2((Error = PhoneLists(Before)).isEmpty(), qPrintable(Error));
    DeleteTask(D, 0, 1);
    const Result Out = Run(D);
    QVERIFY2(Out.Ok, qPrintable(Out.Error));
    QVERIFY(Out.Completed.contains(1));
    D.Window = Out.Window;
    D.State = Out.State;
    D.Window[0].Tasks << "b"; // Ctrl+Z, as the window does it
    D.State.Reopened << Out.Completed.value(1);
    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));
    QCOMPARE(Mine(D.Window), QList<LocalList>({List("Home", {"a", "b"})}));
    QList<PhoneList> Server;
    QVERIFY2((Error = PhoneLists(Server)).isEmpty(), qPrintable(Error));
    QCOMPARE(Server.size(), 1);
    QCOMPARE(Server[0].Tasks.size(), 2);
    QCOMPARE(Server[0].Open(), QStringList({"a", "b"}));
    for (const PhoneTask &Task : Server[0].Tasks)
        QVERIFY(!Task.CompletedStamp && Task.Percent == 0 && Task.Status == u"NEEDS-ACTION");
    const PhoneTask &Was = Before[0].Tasks[1];
    const PhoneTask &Now = Server[0].Tasks[1];
    QCOMPARE(Now.Uid, Was.Uid);
    QCOMPARE(Now.Due, Was.Due);
    QCOMPARE(Now.Description, Was.Description);
    QCOMPARE(Now.Priority, Was.Priority);
    QCOMPARE(Now.Categories, Was.Categories);
    if (fromPhone) {
        QCOMPARE(Was.Due, QStringLiteral("20270401"));
        QCOMPARE(Was.Description, QStringLiteral("bring the receipt"));
        QCOMPARE(Was.Priority, 2);
        QCOMPARE(Was.Categories, QStringList({"errands", "weekend"}));
    }
}

void tst_SyncServers::undoListLeftOnTheServer_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("syncsBetween"); // syncs between the deletion's and Ctrl+Z
    for (const QString &Server : ServerNames()) {
        QTest::addRow("%s, right after the sync", qPrintable(Server)) << Server << 0;
        QTest::addRow("%s, syncs later", qPrintable(Server)) << Server << 2;
    }
}

// Ctrl+Z on a list deletion that a sync carried out by leaving the list on
// the server, its tasks completed (no ETag for lists, played by
// etagless.py; Cyrus, which drops the conditional DELETE): the list takes
// its collection back and the same tasks open again, with what the phone
// gave them; nothing doubled.
void tst_SyncServers::undoListLeftOnTheServer() {
    QFETCH(QString, server);
    QFETCH(int, syncsBetween);
    HelperProcess Proxy;
    QString Error = LeavingDeletedLists(server, Proxy);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));

    Device D;
    QVERIFY2((Error = FirstSync(D, {List("Home", {"a"}), List("Old", {"o"})})).isEmpty(), qPrintable(Error));
    Error = Phone({"add", "Old", "p", "999999", "DUE;VALUE=DATE:20270401", "DESCRIPTION:bring the receipt",
                   "PRIORITY:2", "CATEGORIES:errands,weekend"});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    const QList<LocalList> Whole{List("Home", {"a"}), List("Old", {"o", "p"})};
    QCOMPARE(D.Window, Whole);
    QList<PhoneList> Before;
    QVERIFY2((Error = PhoneLists(Before)).isEmpty(), qPrintable(Error));

    DeleteList(D, 1);
    const Result Out = Run(D);
    QVERIFY2(Out.Ok, qPrintable(Out.Error));
    QVERIFY(Out.ListsLeft.contains(1));
    D.Window = Out.Window;
    D.State = Out.State;
    for (int Run = 0; Run < syncsBetween; ++Run)
        QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QCOMPARE(D.Window, QList<LocalList>{List("Home", {"a"})});
    D.Window << List("Old", {"o", "p"}); // Ctrl+Z, as the window does it
    TakeBack(D.State, Out.ListsLeft.value(1), "Old");
    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QCOMPARE(D.Window, Whole);
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));

    QList<PhoneList> Server;
    QVERIFY2((Error = PhoneLists(Server)).isEmpty(), qPrintable(Error));
    QCOMPARE(Server.size(), 2);
    const auto OldOf = [](const QList<PhoneList> &Lists) {
        return *std::find_if(Lists.begin(), Lists.end(), [](const PhoneList &L) { return L.Name == u"Old"; });
    };
    const PhoneList Was = OldOf(Before), Now = OldOf(Server);
    QCOMPARE(Now.Tasks.size(), Was.Tasks.size());
    for (qsizetype I = 0; I < Was.Tasks.size(); ++I) {
        const PhoneTask &Then = Was.Tasks[I], &Again = Now.Tasks[I];
        QCOMPARE(Again.Summary, Then.Summary);
        QCOMPARE(Again.Uid, Then.Uid);
        QVERIFY(!Again.CompletedStamp && Again.Percent == 0 && Again.Status == u"NEEDS-ACTION");
        QCOMPARE(Again.Due, Then.Due);
        QCOMPARE(Again.Description, Then.Description);
        QCOMPARE(Again.Priority, Then.Priority);
        QCOMPARE(Again.Categories, Then.Categories);
    }
    QCOMPARE(Was.Tasks[1].Description, QStringLiteral("bring the receipt"));
}

// The server restored from a backup older than the last sync: the sync
// does not fail on the token it no longer knows, and the tasks added since
// the backup go up again, nothing leaves the window.
void tst_SyncServers::serverRestored() {
    Device D;
    QString Error = FirstSync(D, {List("Home", {"a"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QVERIFY2((Error = FServer->Backup()).isEmpty(), qPrintable(Error));
    D.Window[0].Tasks << "b";
    D.Window << List("Work", {"w"});
    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    const QList<LocalList> Wanted = D.Window;
    QVERIFY2((Error = FServer->RestoreBackup()).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QCOMPARE(D.Window, Wanted);
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));
}

// Radicale and Xandikos keep their items' history apart from the items
// (Radicale's cache, Xandikos's git objects), so only they can have the
// items alone restored.
void tst_SyncServers::serverRestoredWithNewerCache_data() {
    QTest::addColumn<QString>("server");
    for (const char *Server : {"radicale", "xandikos"})
        if (Runs(QString::fromLatin1(Server)))
            QTest::newRow(Server) << QString::fromLatin1(Server);
}

// Only the server's items restored from a backup, with its newer record of
// their history kept (Radicale's cache, the git objects of Xandikos): the
// old sync token still works, and answers what came since the backup as
// removed. Nobody deleted it: the tasks of both computers and of the phone
// and the list made since all go up again, and both computers keep them.
void tst_SyncServers::serverRestoredWithNewerCache() {
    Device A, B;
    QString Error = FirstSync(A, {List("Home", {"a"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QVERIFY2((Error = FirstSync(B, {})).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = FServer->Backup()).isEmpty(), qPrintable(Error));
    A.Window[0].Tasks << "from A";
    A.Window << List("Work", {"w"});
    QVERIFY2((Error = Sync(A)).isEmpty(), qPrintable(Error));
    B.Window[0].Tasks << "from B";
    QVERIFY2((Error = Sync(B)).isEmpty(), qPrintable(Error));
    QVERIFY2(Phone({"add", "Home", "from phone"}).isEmpty(), "");
    QVERIFY2((Error = Sync(A)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Converged(A)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Sync(B)).isEmpty(), qPrintable(Error));
    const QList<LocalList> Wanted = A.Window;
    QCOMPARE(Sorted(Texts(*Find(Wanted, "Home"))), QStringList({"a", "from A", "from B", "from phone"}));

    QVERIFY2((Error = RestoreItemsAndSync(B, Wanted)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Sync(A)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = SameTasks(A.Window, Wanted)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Converged(A)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Sync(B)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Converged(B)).isEmpty(), qPrintable(Error));
    QList<PhoneList> Server;
    QVERIFY2((Error = PhoneLists(Server)).isEmpty(), qPrintable(Error));
    for (const PhoneList &Remote : Server)
        QCOMPARE(Remote.Open().size(), Remote.Tasks.size()); // nothing completed
}

// The server's items restored, with their newer history kept, to a backup
// taken between two syncs of this computer (after the phone added a task):
// no state this computer synced shows it, but the tasks changed and
// completed since are back at versions it saw replaced. What was added,
// changed, completed or made since the backup is done again, on the server
// too, and the other computer keeps it all; a later deletion elsewhere
// still counts.
void tst_SyncServers::serverRestoredBetweenSyncs() {
    Device A, B;
    QString Error = FirstSync(A, {List("Home", {"a", "b", "c", "d"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QVERIFY2(Phone({"add", "Home", "p"}).isEmpty(), "");
    QVERIFY2((Error = FServer->Backup()).isEmpty(), qPrintable(Error));
    QVERIFY2(Phone({"add", "Home", "q"}).isEmpty(), "");
    QVERIFY2(Phone({"complete", "Home", "b"}).isEmpty(), "");
    A.Window[0].Tasks[2] = "c2";
    DeleteTask(A, 0, 3); // d: completed on the server
    A.Window << List("Work", {"w"});
    QVERIFY2((Error = Sync(A)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Converged(A)).isEmpty(), qPrintable(Error));
    const QList<LocalList> Wanted = A.Window;
    QCOMPARE(Sorted(Texts(*Find(Wanted, "Home"))), QStringList({"a", "c2", "p", "q"}));
    QVERIFY2((Error = FirstSync(B, {})).isEmpty(), qPrintable(Error));

    QVERIFY2((Error = RestoreItemsAndSync(A, Wanted)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Converged(A)).isEmpty(), qPrintable(Error));
    QList<PhoneList> Server;
    QVERIFY2((Error = PhoneLists(Server)).isEmpty(), qPrintable(Error));
    const auto Home = std::find_if(Server.cbegin(), Server.cend(), [](const PhoneList &L) { return L.Name == u"Home"; });
    QVERIFY(Home != Server.cend());
    QStringList Closed;
    for (const PhoneTask &Task : Home->Tasks)
        if (Task.Status == u"COMPLETED")
            Closed << Task.Summary;
    QCOMPARE(Sorted(Closed), QStringList({"b", "d"})); // completed again, each once
    QCOMPARE(Home->Tasks.size(), 6);
    QVERIFY2((Error = Sync(B)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = SameTasks(B.Window, Wanted)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Converged(B)).isEmpty(), qPrintable(Error));

    // A deletion on the phone after that sticks at once.
    QVERIFY2(Phone({"delete", "Home", "p"}).isEmpty(), "");
    QVERIFY2((Error = Sync(A)).isEmpty(), qPrintable(Error));
    QCOMPARE(Sorted(Texts(*Find(A.Window, "Home"))), QStringList({"a", "c2", "q"}));
    QVERIFY2((Error = Converged(A)).isEmpty(), qPrintable(Error));
}

// A task the phone added and then deleted, nothing else changing in its
// list, leaves the list as an earlier sync saw it: that looks like a server
// restored from a backup, so the task comes back once. Deleted again, it
// stays deleted.
void tst_SyncServers::deletedElsewhereTwice() {
    Device D;
    QString Error = FirstSync(D, {List("Home", {"a"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QVERIFY2(Phone({"add", "Home", "x"}).isEmpty(), "");
    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QCOMPARE(Mine(D.Window), QList<LocalList>({List("Home", {"a", "x"})}));
    QVERIFY2(Phone({"delete", "Home", "x"}).isEmpty(), "");
    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QCOMPARE(Mine(D.Window), QList<LocalList>({List("Home", {"a", "x"})}));
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));
    QVERIFY2(Phone({"delete", "Home", "x"}).isEmpty(), "");
    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QCOMPARE(Mine(D.Window), QList<LocalList>({List("Home", {"a"})}));
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));
}

void tst_SyncServers::serverEmptied() {
    Device D;
    const QList<LocalList> Lists = {List("Home", {"a", "b"}), List("Work", {"c"})};
    QString Error = FirstSync(D, Lists);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QVERIFY2((Error = FServer->WipeAndRestart()).isEmpty(), qPrintable(Error));

    // Everything missing there: uploaded again, nothing deleted here.
    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QCOMPARE(Mine(D.Window), Lists);
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));

    // Only the tasks gone, the lists still there: the same.
    for (const char *Task : {"a", "b"})
        QVERIFY2(Phone({"delete", "Home", Task}).isEmpty(), "");
    QVERIFY2(Phone({"delete", "Work", "c"}).isEmpty(), "");
    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QCOMPARE(Mine(D.Window), Lists);
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));
}

// The same state with a new server address (moved, or a new account): the
// lists missing there were never deleted there, so they are uploaded.
void tst_SyncServers::anotherServer() {
    QFETCH(QString, server);
    Device D;
    const QList<LocalList> Lists = {List("Home", {"a", "b"}), List("Work", {"c"})};
    QString Error = FirstSync(D, Lists);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    TestServer Other(TestServer::KindOf(server));
    QVERIFY2((Error = Other.Start()).isEmpty(), qPrintable(Error));
    FServer.reset();
    FAccount.Server = Other.Url();

    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QCOMPARE(Mine(D.Window), Lists);
    QCOMPARE(D.State.Server, Other.Url());
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));
}

void tst_SyncServers::changedWhileWriting_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("request");
    for (const QString &Server : ServerNames()) {
        // The known home's listing is request 1, the task's GET request 2
        // and its PUT request 3: the phone changes it before the GET, or
        // between the GET and the PUT.
        QTest::addRow("%s, before reading it", qPrintable(Server)) << Server << 2;
        QTest::addRow("%s, before writing it", qPrintable(Server)) << Server << 3;
    }
}

void tst_SyncServers::changedWhileWriting() {
    QFETCH(int, request);
    Device D;
    QString Error = FirstSync(D, {List("Home", {"a", "b"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    D.Window[0].Tasks[0] = "a window";
    QString PhoneError;
    const Result Out = Run(D, [&](int Number) {
        if (Number == request)
            PhoneError = Phone({"edit", "Home", "a", "a phone"});
    });
    QVERIFY2(PhoneError.isEmpty(), qPrintable(PhoneError));
    // Not a failure for the user: the next sync merges it.
    QVERIFY2(Out.Ok, qPrintable(Out.Error));
    QVERIFY(Out.RunAgain);
    D.Window = Out.Window;
    D.State = Out.State;
    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));
    QCOMPARE(Mine(D.Window), QList<LocalList>({List("Home", {"a window", "a phone", "b"})}));
}

void tst_SyncServers::wrongPassword_data() {
    QTest::addColumn<QString>("server");
    // Xandikos has no authentication of its own.
    if (Runs(QStringLiteral("radicale")))
        QTest::newRow("radicale") << QStringLiteral("radicale");
}

void tst_SyncServers::wrongPassword() {
    const QString Refused = QStringLiteral("The server refused the user name or password.");
    Account Wrong = FAccount;
    Wrong.Password = QStringLiteral("not it");
    const Probe Found = TestAccount(Wrong);
    QVERIFY(!Found.Ok);
    QCOMPARE(Found.Error, Refused);

    Device D;
    D.Window = {List("Home", {"a"})};
    const Result Out = Run(D, {}, &Wrong);
    QVERIFY(!Out.Ok);
    QCOMPARE(Out.Error, Refused);
    QCOMPARE(Out.Requests, 1); // asked once, not again and again
    QCOMPARE(Out.State.LastError, Refused);
    QList<PhoneList> Server;
    QVERIFY2(PhoneLists(Server).isEmpty(), "");
    QVERIFY(Server.isEmpty());
}

void tst_SyncServers::readOnlyList_data() {
    QTest::addColumn<QString>("server");
    if (Runs(QStringLiteral("radicale")))
        QTest::newRow("radicale") << QStringLiteral("radicale");
}

// A list shared read-only (Radicale's rights "rR") whose tasks have no sort
// order: it comes down, is never written (not even a sort order), its
// refusal is told naming it, and the account's other lists go on syncing.
void tst_SyncServers::readOnlyList() {
    QVERIFY2(Phone({"make-list", "Shared"}).isEmpty(), "");
    QVERIFY2(Phone({"add", "Shared", "read me"}).isEmpty(), "");
    QProcess Url;
    Url.start(QStringLiteral(PYTHON3_PROGRAM), {QStringLiteral(PHONE_SCRIPT), FAccount.Server.toString(), FAccount.User,
                                                FAccount.Password, QStringLiteral("list")});
    QVERIFY(Url.waitForFinished(60000));
    const QString Shared =
        QJsonDocument::fromJson(Url.readAllStandardOutput()).array().at(0)[u"url"].toString().section(u'/', 2, 2);
    QVERIFY(!Shared.isEmpty());
    FServer->SetRights(QStringLiteral("[shared]\nuser: .+\ncollection: {user}/%1\npermissions: rR\n"
                                      "[home]\nuser: .+\ncollection: {user}\npermissions: RW\n"
                                      "[lists]\nuser: .+\ncollection: {user}/[^/]+\npermissions: rw\n"
                                      "[root]\nuser: .+\ncollection:\npermissions: R\n")
                           .arg(Shared));
    FServer->Stop();
    const QString Restarted = FServer->Start();
    QVERIFY2(Restarted.isEmpty(), qPrintable(Restarted));

    // The first sync gives the shared task a sort order, which the server
    // refuses: told then, and not again at the next sync.
    Device D;
    D.Window = {List("Mine", {"a"})};
    Result Out = Run(D);
    QVERIFY2(Out.Ok, qPrintable(Out.Error));
    QCOMPARE(Mine(Out.Window), (QList<LocalList>{List("Mine", {"a"}), List("Shared", {"read me"})}));
    QCOMPARE(Out.Notices, QStringList{QStringLiteral("The server does not let this account change the list "
                                                     "\"Shared\": Plenwick takes its changes from the server "
                                                     "and writes nothing there.")});
    D.Window = Out.Window;
    D.State = Out.State;

    D.Window[0].Tasks << "b";
    D.Window[1].Tasks << "mine only";
    Out = Run(D);
    QVERIFY2(Out.Ok, qPrintable(Out.Error));
    QCOMPARE(Out.Notices, QStringList());
    QCOMPARE(Out.Window, D.Window);
    QVERIFY(Out.State.LastSync.isValid());
    QList<PhoneList> Lists;
    QVERIFY2(PhoneLists(Lists).isEmpty(), "");
    QCOMPARE(Lists.size(), 2);
    for (const PhoneList &L : Lists) {
        if (L.Name == u"Mine") {
            QCOMPARE(L.Open(), (QStringList{"a", "b"}));
        } else {
            QCOMPARE(L.Open(), QStringList{"read me"});
            QVERIFY(!L.Tasks[0].Sort); // no sort order written
        }
    }
}

void tst_SyncServers::serverGoneMidSync_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("request");
    for (const QString &Server : ServerNames())
        for (int Request : {1, 2, 4, 6})
            QTest::addRow("%s, at request %d", qPrintable(Server), Request) << Server << Request;
}

void tst_SyncServers::serverGoneMidSync() {
    QFETCH(int, request);
    Device D;
    QString Error = FirstSync(D, {List("Home", {"a", "b"}), List("Work", {"c"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    D.Window[0].Tasks << "x" << "y";
    DeleteTask(D, 1, 0);
    D.Window << List("New", {"n1", "n2"});
    const QList<LocalList> Wanted = D.Window;

    const qint64 Pid = FServer->ProcessId();
    const Result Cut = Run(D, [&](int Number) {
        if (Number == request)
            ::kill(-pid_t(Pid), SIGKILL); // the server and every process it started
    });
    QVERIFY(!Cut.Ok);
    QVERIFY2(Cut.Error.contains(u"refused the connection") || Cut.Error.contains(u"connection to"),
             qPrintable(Cut.Error));
    QCOMPARE(Cut.State.Lists.size(), D.State.Lists.size()); // nothing of the cut sync remembered

    FServer->Kill();
    QVERIFY2((Error = FServer->Start()).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QCOMPARE(D.Window, Wanted);
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));
}

// The program killed at every point of a sync, then started again with the
// state it had: each time it converges with nothing lost or doubled.
void tst_SyncServers::cutOffAndRunAgain() {
    // Where deleted lists stay, each round's deleted list stays there, with
    // nothing open.
    QFETCH(QString, server);
    QStringList LeftThere;
    Device D;
    QString Error = FirstSync(D, {List("Home", {"a", "b", "c"}), List("Work", {"w"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    for (int Cut = 1;; ++Cut) {
        QVERIFY2(Cut < 40, "the sync never ended");
        // Each round: a task added, one edited, one deleted, a list added.
        Device Changed = D;
        Changed.Window[0].Tasks << QByteArray("new ") + QByteArray::number(Cut);
        Changed.Window[0].Tasks[0] += "!";
        DeleteTask(Changed, 0, 1);
        Changed.Window << List(qPrintable(QStringLiteral("List %1").arg(Cut)), {"t1", "t2"});
        const QList<LocalList> Wanted = Changed.Window;

        std::atomic<bool> Cancel = false;
        Result Out;
        QThreadPool Pool;
        Pool.start([&] {
            Out = SyncOnce(FAccount, Changed.State, Changed.Window, &Cancel, [&](int Number) {
                if (Number == Cut)
                    Cancel = true;
            });
        });
        Pool.waitForDone();
        const bool Finished = Out.Ok;
        if (!Finished) {
            QCOMPARE(Out.Error, QStringLiteral("The sync was stopped."));
            QCOMPARE(Out.Requests, Cut - 1); // the cut one never went out
            QVERIFY2((Error = Sync(Changed)).isEmpty(), qPrintable(Error));
        } else {
            Changed.Window = Out.Window;
            Changed.State = Out.State;
        }
        QVERIFY2(Changed.Window == Wanted, qPrintable(QStringLiteral("cut at request %1").arg(Cut)));
        Error = Converged(Changed, LeftThere);
        QVERIFY2(Error.isEmpty(), qPrintable(QStringLiteral("cut at request %1: %2").arg(Cut).arg(Error)));
        // Keep the lists few: the round's list goes again.
        DeleteList(Changed, int(Changed.Window.size()) - 1);
        QVERIFY2((Error = Sync(Changed)).isEmpty(), qPrintable(Error));
        if (KeepsDeletedLists(server))
            LeftThere << QStringLiteral("List %1").arg(Cut);
        D = Changed;
        if (Finished)
            break;
    }
}

void tst_SyncServers::listDeletionCutOff_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("madeAnew"); // a list of its name made here before the sync
    for (const QString &Server : ServerNames()) {
        QTest::addRow("%s", qPrintable(Server)) << Server << false;
        QTest::addRow("%s, a list of its name made here", qPrintable(Server)) << Server << true;
    }
}

// A list deleted here where the server keeps the collection and gets its
// tasks completed one by one (no ETag for lists, played by etagless.py;
// Cyrus), the sync cut off at each of its requests and run again: the
// tasks completed before the cut are the deletion's own doing, so the list
// stays gone (or is only the one made anew under its name), and nothing
// open is lost.
void tst_SyncServers::listDeletionCutOff() {
    QFETCH(QString, server);
    QFETCH(bool, madeAnew);
    QProcess Proxy;
    const auto Stop = qScopeGuard([&] {
        if (Proxy.state() != QProcess::NotRunning) {
            Proxy.kill();
            Proxy.waitForFinished(5000);
        }
    });
    QString Error;
    if (server != u"cyrus")
        QVERIFY2((Error = WithoutListETags(Proxy)).isEmpty(), qPrintable(Error));
    Device D;
    QVERIFY2((Error = FirstSync(D, {List("Home", {"a"})})).isEmpty(), qPrintable(Error));
    QStringList LeftThere;
    for (int Cut = 1;; ++Cut) {
        QVERIFY2(Cut < 40, "the sync never ended");
        const QString Name = QStringLiteral("Old %1").arg(Cut);
        D.Window << List(qPrintable(Name), {"o", "p", "q"});
        QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
        Device Changed = D;
        DeleteList(Changed, 1);
        if (madeAnew)
            Changed.Window << List(qPrintable(Name), {"n"});
        const QList<LocalList> Wanted = Changed.Window;

        std::atomic<bool> Cancel = false;
        Result Out;
        QThreadPool Pool;
        Pool.start([&] {
            Out = SyncOnce(FAccount, Changed.State, Changed.Window, &Cancel, [&](int Number) {
                if (Number == Cut)
                    Cancel = true;
            });
        });
        Pool.waitForDone();
        const bool Finished = Out.Ok;
        if (!Finished) {
            QCOMPARE(Out.Error, QStringLiteral("The sync was stopped."));
            QVERIFY2((Error = Sync(Changed)).isEmpty(), qPrintable(Error));
        } else {
            Changed.Window = Out.Window;
            Changed.State = Out.State;
        }
        QVERIFY2(Changed.Window == Wanted, qPrintable(QStringLiteral("cut at request %1").arg(Cut)));
        Error = Converged(Changed, madeAnew ? LeftThere : LeftThere + QStringList{Name});
        QVERIFY2(Error.isEmpty(), qPrintable(QStringLiteral("cut at request %1: %2").arg(Cut).arg(Error)));
        if (madeAnew) {
            DeleteList(Changed, 1);
            QVERIFY2((Error = Sync(Changed)).isEmpty(), qPrintable(Error));
        }
        LeftThere << Name;
        D = Changed;
        if (Finished)
            break;
    }
}

// Texts that iCalendar and XML cannot carry as they are come back on the
// other computer byte for byte, break nothing for another client, and stay
// as typed here until another program really changes them.
void tst_SyncServers::textsByteForByte() {
    const QList<AnsiString> Odd = {"  spaces at either end  ", "a\r\nb", "cr\rinside", QByteArray("nul\0inside", 10),
                                   "esc \x1b[1m bold", "ctl \x01 \x0b \x0c", "caf\xe9", "plain"};
    Device A;
    A.Window = {LocalList{"Texts", Odd}};
    QString Error = Sync(A);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));

    // The phone reads the account, and sees each text readable.
    QList<PhoneList> Phone;
    Error = PhoneLists(Phone);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QCOMPARE(Phone.size(), 1);
    // sabre/dav re-encodes a task holding U+FFFD as if it were Latin-1 (its
    // guess of the charset under PHP 8.2): the phone shows that.
    QFETCH(QString, server);
    QStringList Shown;
    for (const AnsiString &Text : Odd) {
        const QString Readable = ReadableText(Text);
        const bool Garbled = server == u"sabredav" && Readable.contains(QChar(QChar::ReplacementCharacter));
        Shown << (Garbled ? QString::fromLatin1(Readable.toUtf8()) : Readable);
    }
    QCOMPARE(Phone[0].Open(), Shown);

    Device B;
    QVERIFY2((Error = SecondComputer(A, B)).isEmpty(), qPrintable(Error));

    // Changed on the phone: the phone's text is the new one.
    Error = this->Phone({"edit", "Texts", "spaces at either end", "changed on the phone"});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    Error = Sync(B);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QList<AnsiString> Expected = Odd;
    Expected[0] = "changed on the phone";
    QCOMPARE(Mine(B.Window), (QList<LocalList>{LocalList{"Texts", Expected}}));
}

void tst_SyncServers::listNamesByteForByte_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<AnsiString>("name");
    const QList<std::pair<const char *, AnsiString>> Names = {
        {"spaces at either end", "  spaces at either end  "},
        {"CR LF", "a\r\nb"},
        {"CR", "cr\rinside"},
        {"LF", "lf\ninside"},
        {"NUL", QByteArray("nul\0inside", 10)},
        {"ESC", "esc \x1b[1m bold"},
        {"other control characters", "ctl \x01 \x0b \x0c \x7f"},
        {"not UTF-8", "caf\xe9"},
        {"plain", "plain"},
    };
    for (const QString &Server : ServerNames())
        for (const auto &[Row, Name] : Names)
            QTest::addRow("%s, %s", qPrintable(Server), Row) << Server << Name;
}

// A list's name comes back on the other computer byte for byte, the phone
// sees it readable, and another program's rename is the new name.
void tst_SyncServers::listNamesByteForByte() {
    QFETCH(AnsiString, name);
    Device A;
    A.Window = {LocalList{name, {"t"}}};
    QString Error = Sync(A);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QList<PhoneList> Phone;
    QVERIFY2((Error = PhoneLists(Phone)).isEmpty(), qPrintable(Error));
    QCOMPARE(Phone.size(), 1);
    QCOMPARE(Phone[0].Name, ReadableText(name));
    QCOMPARE(Phone[0].Open(), QStringList({"t"}));

    // A server that keeps no exact copy of the name (sabre/dav) gives the
    // other computers the name as shown, and no rename to bytes the display
    // name does not tell apart.
    const bool Exact = FServer->KeepsExactListNames();
    const QList<LocalList> Shown = {LocalList{ReadableText(name).toUtf8(), {"t"}}};
    Device B;
    QVERIFY2((Error = SecondComputer(A, B, Exact ? nullptr : &Shown)).isEmpty(), qPrintable(Error));

    // Renamed here to bytes the display name does not tell apart.
    A.Window[0].Name = name + "  ";
    QVERIFY2((Error = Sync(A)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Sync(B)).isEmpty(), qPrintable(Error));
    QCOMPARE(Mine(B.Window), Exact ? Mine(A.Window) : Shown);

    // Renamed on the phone: the phone's name is the new one, on both.
    QVERIFY2((Error = PhoneLists(Phone)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = this->Phone({"rename-list", Phone[0].Name, "renamed on the phone"})).isEmpty(),
             qPrintable(Error));
    for (Device *D : {&A, &B}) {
        QVERIFY2((Error = Sync(*D)).isEmpty(), qPrintable(Error));
        QCOMPARE(Mine(D->Window), QList<LocalList>({List("renamed on the phone", {"t"})}));
    }
    QVERIFY2((Error = Converged(A)).isEmpty(), qPrintable(Error));
}

// Tasks with control characters raw in SUMMARY (ESC and VT, which both
// servers take), as an older Plenwick or another program wrote them, stop no sync: each arrives with those
// characters as U+FFFD, an exact copy beside them still gives the bytes,
// and the other lists come too.
void tst_SyncServers::controlCharactersOnTheServer() {
    Device A;
    QString Error = FirstSync(A, {List("Home", {"a"}), List("Work", {"w"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    const AnsiString Exact("  ctl \x1b ");
    const QByteArray Head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//older//EN\r\nBEGIN:VTODO\r\n";
    const QByteArray Tail = "END:VTODO\r\nEND:VCALENDAR\r\n";
    Error = PutRaw(A.State.Lists[0].Url + QStringLiteral("raw.ics"),
                   Head + "UID:raw\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:esc \x1b[1m bold \x0b end\r\n" + Tail);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    Error = PutRaw(A.State.Lists[0].Url + QStringLiteral("exact.ics"),
                   Head + "UID:exact\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:ctl \x1b\r\nX-PLENWICK-TEXT:" +
                       Exact.toBase64() + "\r\n" + Tail);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));

    const AnsiString Bad = QString(QChar(QChar::ReplacementCharacter)).toUtf8();
    const QList<LocalList> Wanted = {
        LocalList{"Home", {"a", "esc " + Bad + "[1m bold " + Bad + " end", Exact}}, List("Work", {"w"})};
    Device B;
    for (Device *D : {&A, &B}) {
        Error = Sync(*D);
        QVERIFY2(Error.isEmpty(), qPrintable(Error));
        QCOMPARE(Sorted(Texts(*Find(D->Window, "Home"))), Sorted(Texts(Wanted[0])));
        QCOMPARE(Texts(*Find(D->Window, "Work")), Texts(Wanted[1]));
        const Result Again = Run(*D);
        QVERIFY2(Again.Ok, qPrintable(Again.Error));
        QCOMPARE(Again.Window, D->Window);
        QCOMPARE(Again.Requests, 1);
    }
}

void tst_SyncServers::taskWithoutUid_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("refusal");
    // sabre/dav answers such a PUT 400 Bad Request.
    for (const QString &Server : ServerNames())
        QTest::newRow(qPrintable(Server)) << Server << (Server == u"sabredav" ? 400 : 0);
}

// A VTODO without a UID is known by its address: synced again and again
// it is one task, and a rename here changes it where it is. A server that
// refuses it keeps the list syncing as it was.
void tst_SyncServers::taskWithoutUid() {
    Device A;
    QString Error = FirstSync(A, {List("Home", {"a"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    const QString Href = A.State.Lists[0].Url + QStringLiteral("no-uid.ics");
    Error = PutRaw(Href, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\nBEGIN:VTODO\r\n"
                         "DTSTAMP:20260101T000000Z\r\nSUMMARY:nobody's\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    QFETCH(QString, server);
    QFETCH(int, refusal);
    if (!Error.isEmpty() && (server == u"radicale" || server == u"cyrus"))
        QSKIP("Radicale and Cyrus take no VTODO without a UID");
    if (refusal) {
        QVERIFY2(Error.contains(QStringLiteral("answered %1 to PUT").arg(refusal)), qPrintable(Error));
        A.Window[0].Tasks << "b";
        QVERIFY2((Error = Sync(A)).isEmpty(), qPrintable(Error));
        QVERIFY2((Error = Converged(A)).isEmpty(), qPrintable(Error));
        QCOMPARE(Mine(A.Window), (QList<LocalList>{List("Home", {"a", "b"})}));
        return;
    }
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    for (int Round = 0; Round < 3; ++Round) {
        Error = Sync(A);
        QVERIFY2(Error.isEmpty(), qPrintable(Error));
    }
    QCOMPARE(Mine(A.Window), (QList<LocalList>{List("Home", {"a", "nobody's"})}));
    A.Window[0].Tasks[1] = "renamed here";
    Error = Sync(A);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QVERIFY(ServerBytes(Href).contains("SUMMARY:renamed here"));
    Error = Converged(A);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QList<PhoneList> Phone;
    Error = PhoneLists(Phone);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QCOMPARE(Phone.size(), 1);
    QCOMPARE(Phone[0].Tasks.size(), 2);
}

// A list whose address the last sync wrote down in another spelling (an
// older Plenwick, or a server that spells it otherwise now) is the same list.
void tst_SyncServers::listUnderAnotherSpelling() {
    Device A;
    QString Error = FirstSync(A, {List("Home", {"a", "b"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    const QString Url = A.State.Lists[0].Url;
    QVERIFY(Url.endsWith(u'/'));
    // Every letter of the last step percent-encoded, in small hex digits,
    // without the trailing slash.
    const qsizetype Step = Url.lastIndexOf(u'/', -2) + 1;
    QString Other = Url.left(Step);
    for (const QChar C : Url.mid(Step).chopped(1))
        Other += C.isLetter() ? QStringLiteral("%%1").arg(C.unicode(), 2, 16) : QString(C);
    QVERIFY(Other != Url.chopped(1));
    A.State.Lists[0].Url = Other;
    for (SyncedTask &Task : A.State.Lists[0].Tasks)
        Task.Href = Other + u'/' + Task.Href.mid(Url.size());
    DeleteTask(A, 0, 0); // deleted here: completed there
    A.Window[0].Tasks << "c";
    Error = Sync(A);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QCOMPARE(Mine(A.Window), (QList<LocalList>{List("Home", {"b", "c"})}));
    Error = Converged(A);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
}

// The lines of a task's iCalendar text, but those of the given properties.
QByteArrayList LinesBut(const QByteArray &ICalendar, const QStringList &Properties) {
    QByteArrayList Kept;
    for (QByteArray Line : ICalendar.split('\n')) {
        if (Line.endsWith('\r'))
            Line.chop(1);
        const QByteArray Name = Line.left(Line.indexOf(':')).split(';').first();
        if (!Line.isEmpty() && !Properties.contains(QString::fromLatin1(Name)))
            Kept << Line;
    }
    return Kept;
}

// A rename or a completion here changes its own lines of the server's copy
// and leaves every other line as the server had it: CATEGORIES stays one
// line, the description, the alarm, another program's properties stay.
void tst_SyncServers::changeKeepsTheServersLines() {
    Device A;
    QString Error = FirstSync(A, {List("Garden", {"mow"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    const QString Href = A.State.Lists[0].Url + QStringLiteral("from-the-phone.ics");
    Error = PutRaw(Href, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VTODO\r\n"
                         "UID:from-the-phone\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:plant roses\r\n"
                         "CATEGORIES:garden,weekend\r\nDUE;VALUE=DATE:20270401\r\nPRIORITY:2\r\n"
                         "DESCRIPTION:a note long enough that the phone folded it onto a second line o\r\n"
                         " f its own\r\nX-PHONE-APP:kept\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
                         "DESCRIPTION:roses\r\nTRIGGER:-PT30M\r\nEND:VALARM\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    Error = Sync(A);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QCOMPARE(Mine(A.Window), (QList<LocalList>{List("Garden", {"mow", "plant roses"})}));
    const QStringList Stamps = {"DTSTAMP", "LAST-MODIFIED", "SEQUENCE"};

    QByteArray Before = ServerBytes(Href);
    A.Window[0].Tasks[1] = "plant red roses";
    Error = Sync(A);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QByteArray After = ServerBytes(Href);
    QVERIFY(After.contains("SUMMARY:plant red roses"));
    // As many CATEGORIES lines as the server kept: one, where Cyrus keeps
    // one line for each category.
    QCOMPARE(After.count("CATEGORIES"), Before.count("CATEGORIES"));
    QCOMPARE(LinesBut(After, Stamps + QStringList{"SUMMARY"}), LinesBut(Before, Stamps + QStringList{"SUMMARY"}));

    Before = After;
    DeleteTask(A, 0, 1);
    Error = Sync(A);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    After = ServerBytes(Href);
    QVERIFY(After.contains("STATUS:COMPLETED"));
    const QStringList Done = Stamps + QStringList{"STATUS", "COMPLETED", "PERCENT-COMPLETE"};
    QCOMPARE(LinesBut(After, Done), LinesBut(Before, Done));
}

void tst_SyncServers::todomanReadsARename_data() {
    QTest::addColumn<QString>("server");
    if (Runs(QStringLiteral("radicale")))
        QTest::newRow("radicale") << QStringLiteral("radicale");
}

// Another task program reads a task from the phone that was renamed here:
// vdirsyncer copies the account into a folder, and todoman lists it with
// its categories (two CATEGORIES lines made it drop the task).
void tst_SyncServers::todomanReadsARename() {
    Device A;
    QString Error = FirstSync(A, {List("Garden", {})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    Error = PutRaw(A.State.Lists[0].Url + QStringLiteral("roses.ics"),
                   "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VTODO\r\nUID:roses\r\n"
                   "DTSTAMP:20260101T000000Z\r\nSUMMARY:plant roses\r\nCATEGORIES:garden,weekend\r\n"
                   "PRIORITY:2\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    Error = Sync(A);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    A.Window[0].Tasks = {"plant red roses"};
    Error = Sync(A);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));

    TodomanDevice Other(FAccount.Server, FAccount.User, FAccount.Password);
    Error = Other.Sync();
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QJsonArray Todos;
    Error = Other.Listing({"--category", "weekend"}, Todos);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QCOMPARE(Todos.size(), 1);
    QCOMPARE(Todos[0][u"summary"].toString(), QStringLiteral("plant red roses"));
    QCOMPARE(Todos[0][u"priority"].toInt(), 2);
}

void tst_SyncServers::todomanAsADevice_data() {
    QTest::addColumn<QString>("server");
    for (const char *Server : {"radicale", "xandikos", "cyrus"})
        if (Runs(QString::fromLatin1(Server)))
            QTest::newRow(Server) << QString::fromLatin1(Server);
}

// todoman, through vdirsyncer, as another device on the same account: what
// is added, renamed, completed and deleted there arrives here, and what is
// added, renamed and deleted here, a new list included, reads back there
// without an error.
void tst_SyncServers::todomanAsADevice() {
    Device D;
    QString Error = FirstSync(D, {List("Home", {"a", "b", "c", "d"})});
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    TodomanDevice Other(FAccount.Server, FAccount.User, FAccount.Password);
    QVERIFY2((Error = Other.Sync()).isEmpty(), qPrintable(Error));
    QList<TodomanDevice::Todo> Todos;
    const auto Open = [&Todos](const QString &List) {
        QStringList Result;
        for (const TodomanDevice::Todo &Todo : Todos)
            if (Todo.List == List && !Todo.Completed)
                Result << Todo.Summary;
        return Sorted(Result);
    };
    const auto IdOf = [&Todos](const QString &Summary) {
        for (const TodomanDevice::Todo &Todo : Todos)
            if (Todo.Summary == Summary)
                return Todo.Id;
        return 0;
    };
    QVERIFY2((Error = Other.Todos(Todos)).isEmpty(), qPrintable(Error));
    QCOMPARE(Open("Home"), QStringList({"a", "b", "c", "d"}));

    // There: one task added, one renamed, one completed, one deleted.
    QVERIFY2((Error = Other.Add("Home", "from todoman")).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Other.Rename(IdOf("a"), "a renamed in todoman")).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Other.Complete(IdOf("b"))).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Other.Delete(IdOf("c"))).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Other.Sync()).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));
    QCOMPARE(Sorted(Texts(D.Window[0])), QStringList({"a renamed in todoman", "d", "from todoman"}));

    // Here: one task renamed, one deleted, one added at the end, and a new
    // list. The deleted task todoman made is completed there, not taken
    // for the new one.
    const int Renamed = int(Texts(D.Window[0]).indexOf(u"d"));
    D.Window[0].Tasks[Renamed] = "d renamed here";
    DeleteTask(D, 0, int(Texts(D.Window[0]).indexOf(u"from todoman")));
    D.Window[0].Tasks.append("from plenwick");
    D.Window << List("Errands", {"post the letter"});
    QVERIFY2((Error = Sync(D)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Converged(D)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Other.Sync()).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Other.Todos(Todos)).isEmpty(), qPrintable(Error));
    QCOMPARE(Open("Home"), QStringList({"a renamed in todoman", "d renamed here", "from plenwick"}));
    QCOMPARE(Open("Errands"), QStringList({"post the letter"}));
    // Deleted here is completed there; completed there stays completed.
    for (const char *Done : {"b", "from todoman"}) {
        const auto Found = std::find_if(Todos.cbegin(), Todos.cend(),
                                        [Done](const TodomanDevice::Todo &Todo) { return Todo.Summary == Done; });
        QVERIFY2(Found != Todos.cend() && Found->Completed,
                 qPrintable(QStringLiteral("%1: %2 tasks there").arg(Done).arg(Todos.size())));
    }
    QCOMPARE(Todos.size(), 6);
}

// A second computer set up with the same account shows the lists in the
// first one's order, and in its new order after a move there; lists no
// device placed (made on the phone) come after, by name. On a server that
// drops the order, a new device shows them all by name.
void tst_SyncServers::listOrderOnANewDevice() {
    QVERIFY2(Phone({"make-list", "Zebra"}).isEmpty(), "");
    QVERIFY2(Phone({"make-list", "apples"}).isEmpty(), "");
    // DAViCal escapes a list name's "&" once more as it stores it: every
    // device, the phone too, reads "ärzte &amp; Termine" from then on, and
    // the first device takes that name at its next sync, as a rename there.
    QFETCH(QString, server);
    const bool EscapesTwice = server == u"davical";
    const QString Doctors = EscapesTwice ? QStringLiteral("ärzte &amp; Termine") : QStringLiteral("ärzte & Termine");
    Device First;
    First.Window = {List("books to read", {"dune"}), List("Groceries", {"milk"}), List("ärzte & Termine", {"dentist"})};
    QString Error = Sync(First);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    if (EscapesTwice)
        QVERIFY2((Error = Sync(First)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Converged(First)).isEmpty(), qPrintable(Error));
    const auto Names = [this](const Device &D) {
        QStringList Result;
        for (const LocalList &List : Mine(D.Window))
            Result << QString::fromUtf8(List.Name);
        return Result;
    };
    // The phone's lists come to the first device after its own, by name.
    const QStringList Order = {"books to read", "Groceries", Doctors, "apples", "Zebra"};
    QCOMPARE(Names(First), Order);

    const QStringList ByName = {"apples", Doctors, "books to read", "Groceries", "Zebra"};
    const bool Kept = FServer->KeepsListOrder();

    Device Second;
    QVERIFY2((Error = FirstSync(Second, {})).isEmpty(), qPrintable(Error));
    QCOMPARE(Names(Second), Kept ? Order : ByName);

    First.Window.move(2, 0);
    QVERIFY2((Error = Sync(First)).isEmpty(), qPrintable(Error));
    QVERIFY2((Error = Converged(First)).isEmpty(), qPrintable(Error));
    Device Third;
    QVERIFY2((Error = FirstSync(Third, {})).isEmpty(), qPrintable(Error));
    QCOMPARE(Names(Third), Kept ? Names(First) : ByName);
}

QTEST_GUILESS_MAIN(tst_SyncServers)
#include "tst_sync_servers.moc"

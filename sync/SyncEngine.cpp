#include "SyncEngine.h"

#include "CalDavClient.h"
#include "ICalTask.h"
#include "Merge.h"

#include <QHash>
#include <QSet>
#include <QUuid>

namespace Sync {

namespace {

QString ServerText(const SyncedTask &Task) {
    return Task.Summary.isEmpty() ? QString::fromUtf8(Task.Text) : Task.Summary;
}
QString ServerName(const SyncedList &List) {
    return List.DisplayName.isEmpty() ? QString::fromUtf8(List.Name) : List.DisplayName;
}

// A task as the server held it when this sync read it: what both sides
// last agreed on when a write of ours is refused.
SyncedTask AsRead(const RemoteTask &Task) {
    SyncedTask Result;
    Result.Uid = Task.Uid;
    Result.Href = Task.Href;
    Result.ETag = Task.ETag;
    Result.Summary = Task.Summary;
    Result.Text = Task.Summary.toUtf8();
    Result.SortOrder = Task.SortOrder.value_or(0);
    return Result;
}

// One sync, start to end: read the server, merge, write, settle.
class SyncRun {
public:
    SyncRun(const Account &Account, const SyncState &State, const std::atomic<bool> *Cancel,
            const std::function<void(int)> &BeforeRequest)
        : FAccount(Account), FState(State), FClient(Account, Cancel, BeforeRequest),
          FNow(QDateTime::currentDateTimeUtc()) {}

    Result Run(const QList<LocalList> &Window);
    int Requests() const { return FClient.Requests(); }

private:
    bool SameAccount() const {
        return !FState.HomeUrl.isEmpty() && FState.Server == FAccount.Server && FState.User == FAccount.User;
    }
    void ReadServer();
    RemoteList ReadCollection(const DavCollection &Collection, const SyncedList *Base);
    bool LooksEmptied() const;
    SyncedList WriteList(const PlannedList &Planned);
    SyncedTask WriteTask(const PlannedTask &Planned, const SyncedList &List, bool NewList);
    bool Complete(const SyncedTask &Task);
    void DeleteList(const SyncedList &List);
    DavReply ServerCopy(const QString &Href);
    void Settle(SyncedList &List);
    const SyncedList *BaseList(const QString &Url) const;

    Account FAccount;
    const SyncState &FState;
    CalDavClient FClient;
    QDateTime FNow;
    QString FHome;
    bool FTrustMissing = true;
    QList<RemoteList> FServer;
    QSet<QString> FCollections;           // task collections on the server now
    QHash<QString, RemoteTask> FRead;     // href -> the task as read this run
    QHash<QString, QByteArray> FData;     // href -> its iCalendar text, when fetched
    QSet<QString> FWritten;               // collections this run wrote into
    QHash<QString, QString> FWrittenETags; // href -> ETag of what this run wrote
    QHash<QString, QString> FCompleted;    // href -> UID of each task this run completed
    bool FConflict = false;
};

const SyncedList *SyncRun::BaseList(const QString &Url) const {
    if (!SameAccount())
        return nullptr;
    for (const SyncedList &List : FState.Lists)
        if (List.Url == Url)
            return &List;
    return nullptr;
}

void SyncRun::ReadServer() {
    QList<DavCollection> Collections;
    if (SameAccount()) {
        // Known home: one request when nothing changed. A home that moved
        // is looked for again.
        try {
            FHome = FState.HomeUrl;
            Collections = FClient.Collections(FHome);
        } catch (const DavError &Error) {
            if (Error.Status() != 404)
                throw;
            FHome.clear();
        }
    }
    if (FHome.isEmpty()) {
        FHome = FClient.FindHome();
        Collections = FClient.Collections(FHome);
    }
    // Another server, user or home than the state's: nothing missing there
    // was deleted there.
    if (!FState.Lists.isEmpty() && (!SameAccount() || FHome != FState.HomeUrl))
        FTrustMissing = false;
    for (const DavCollection &Collection : Collections) {
        if (!Collection.Tasks)
            continue;
        FCollections.insert(Collection.Url);
        FServer << ReadCollection(Collection, BaseList(Collection.Url));
    }
    if (LooksEmptied())
        FTrustMissing = false;
}

RemoteList SyncRun::ReadCollection(const DavCollection &Collection, const SyncedList *Base) {
    RemoteList List;
    List.Url = Collection.Url;
    List.Name = Collection.Name;
    List.SyncToken = Collection.SyncToken;
    List.CTag = Collection.CTag;
    List.ETag = Collection.ETag;
    const bool Unchanged = Base && (Collection.SyncToken.isEmpty()
                                        ? !Collection.CTag.isEmpty() && Collection.CTag == Base->CTag
                                        : Collection.SyncToken == Base->SyncToken);
    if (Unchanged) {
        for (const SyncedTask &Task : Base->Tasks) {
            const RemoteTask Same{Task.Uid, Task.Href, Task.ETag, Task.Summary, Task.SortOrder, true};
            FRead.insert(Same.Href, Same);
            List.Tasks << Same;
        }
        return List;
    }

    QHash<QString, SyncedTask> Known;
    if (Base)
        for (const SyncedTask &Task : Base->Tasks)
            Known.insert(Task.Href, Task);
    // href -> ETag of every task now, when known
    QHash<QString, QString> Now;
    bool Listed = false;
    if (Base && !Base->SyncToken.isEmpty() && !Collection.SyncToken.isEmpty()) {
        try {
            const DavChanges Changes = FClient.ChangesSince(Collection.Url, Base->SyncToken);
            for (const SyncedTask &Task : Base->Tasks)
                Now.insert(Task.Href, Task.ETag);
            for (const QString &Href : Changes.Removed)
                Now.remove(Href);
            for (const DavResource &Changed : Changes.Changed)
                Now.insert(Changed.Href, Changed.ETag);
            if (!Changes.SyncToken.isEmpty())
                List.SyncToken = Changes.SyncToken;
            Listed = true;
        } catch (const TokenRefused &) {
            // What the token covered is unknown: list in full, and take
            // nothing missing as deleted in this run.
            FTrustMissing = false;
        }
    }
    if (!Listed)
        for (const DavResource &Task : FClient.ListTasks(Collection.Url))
            Now.insert(Task.Href, Task.ETag);

    QStringList Fetch;
    for (auto It = Now.cbegin(); It != Now.cend(); ++It) {
        const auto Was = Known.constFind(It.key());
        if (Was == Known.cend() || Was->ETag != It.value() || It.value().isEmpty())
            Fetch << It.key();
        else
            List.Tasks << RemoteTask{Was->Uid, Was->Href, Was->ETag, Was->Summary, Was->SortOrder, true};
    }
    for (const DavResource &Resource : FClient.Fetch(Collection.Url, Fetch)) {
        std::optional<RemoteTask> Task = ReadTask(Resource.Data);
        if (!Task)
            continue; // not a task: another program's business
        Task->Href = Resource.Href;
        Task->ETag = Resource.ETag;
        FData.insert(Resource.Href, Resource.Data);
        List.Tasks << *Task;
    }
    for (const RemoteTask &Task : std::as_const(List.Tasks))
        FRead.insert(Task.Href, Task);
    return List;
}

// A server that was reset or re-installed shows none of what the last sync
// left there. Then nothing missing is taken as deleted.
bool SyncRun::LooksEmptied() const {
    if (FState.Lists.isEmpty())
        return false;
    bool AnyList = false;
    int Tasks = 0;
    int Found = 0;
    for (const SyncedList &List : FState.Lists) {
        AnyList = AnyList || FCollections.contains(List.Url);
        for (const SyncedTask &Task : List.Tasks) {
            ++Tasks;
            Found += FRead.contains(Task.Href) ? 1 : 0;
        }
    }
    return !AnyList || (Tasks > 0 && Found == 0);
}

// The server's text and ETag of a task to change: fetched in this run, or
// asked for. Status 412 when the server's copy is no longer the one this
// run read.
DavReply SyncRun::ServerCopy(const QString &Href) {
    const QString ETag = FRead.value(Href).ETag;
    if (FData.contains(Href))
        return DavReply{200, ETag, FData.value(Href)};
    DavReply Reply = FClient.Get(Href);
    if (Reply.Status == 404 || (!ETag.isEmpty() && !Reply.ETag.isEmpty() && Reply.ETag != ETag))
        Reply.Status = 412;
    else if (Reply.ETag.isEmpty())
        Reply.ETag = ETag;
    return Reply;
}

SyncedTask SyncRun::WriteTask(const PlannedTask &Planned, const SyncedList &List, bool NewList) {
    SyncedTask Task = Planned.Task;
    const bool OnServer = !NewList && !Task.Uid.isEmpty() && FRead.contains(Task.Href);
    if (OnServer && !Planned.Put)
        return Task;
    DavReply Reply;
    if (Planned.Reopen && !NewList && Task.Href.startsWith(List.Url)) {
        // The same VTODO, open again with all it held; one that is gone or
        // changed meanwhile gives way to a new task.
        Reply = ServerCopy(Task.Href);
        if (Reply.Status != 412)
            Reply = FClient.Put(Task.Href, ReopenTask(Reply.Body, ServerText(Task), Task.SortOrder, FNow), Reply.ETag);
        if (Reply.Status != 412) {
            FWritten.insert(List.Url);
            Task.ETag = Reply.ETag;
            FWrittenETags.insert(Task.Href, Reply.ETag);
            return Task;
        }
        Task.Uid.clear();
    }
    if (OnServer) {
        Reply = ServerCopy(Task.Href);
        if (Reply.Status != 412)
            Reply = FClient.Put(Task.Href, ChangeTask(Reply.Body, ServerText(Task), Task.SortOrder, FNow), Reply.ETag);
    } else {
        // New here: a new task, or one to upload again (the list was made
        // anew, or the server lost it). A task keeps its UID.
        if (Task.Uid.isEmpty())
            Task.Uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        Task.Href = List.Url + Task.Uid + QStringLiteral(".ics");
        Reply = FClient.Put(Task.Href, NewTask(Task.Uid, ServerText(Task), Task.SortOrder, FNow), {});
    }
    FWritten.insert(List.Url);
    if (Reply.Status == 412) {
        // Changed on the server meanwhile. The state keeps the version both
        // sides last agreed on, so the next sync sees the change on both
        // sides and keeps both texts.
        FConflict = true;
        if (OnServer)
            return AsRead(FRead.value(Task.Href));
        return {}; // a UID taken already: the next sync uploads it anew
    }
    Task.ETag = Reply.ETag;
    FWrittenETags.insert(Task.Href, Reply.ETag);
    return Task;
}

SyncedList SyncRun::WriteList(const PlannedList &Planned) {
    SyncedList List = Planned.List;
    const bool NewList = List.Url.isEmpty() || !FCollections.contains(List.Url);
    if (NewList) {
        List.Url = FClient.MakeTaskList(FHome, ServerName(List));
        List.SyncToken.clear();
        List.CTag.clear();
        FWritten.insert(List.Url);
    } else {
        // The tokens that describe the tasks as read in this run.
        for (const RemoteList &Remote : std::as_const(FServer))
            if (Remote.Url == List.Url) {
                List.SyncToken = Remote.SyncToken;
                List.CTag = Remote.CTag;
            }
        if (Planned.Rename) {
            FClient.Rename(List.Url, ServerName(List));
            FWritten.insert(List.Url);
        }
    }
    List.Tasks.clear();
    for (const PlannedTask &Task : Planned.Tasks) {
        SyncedTask Written = WriteTask(Task, List, NewList);
        if (!Written.Uid.isEmpty())
            List.Tasks << Written;
    }
    return List;
}

// Marks a task deleted in the window done on the server. False when the
// server changed it meanwhile: then it stays in the state.
bool SyncRun::Complete(const SyncedTask &Task) {
    if (!FRead.contains(Task.Href))
        return true; // gone there too
    const RemoteTask Read = FRead.value(Task.Href);
    if (!Read.Open)
        return true;
    DavReply Reply = ServerCopy(Task.Href);
    if (Reply.Status != 412)
        Reply = FClient.Put(Task.Href, CompleteTask(Reply.Body, FNow), Reply.ETag);
    const QString Url = Task.Href.left(Task.Href.lastIndexOf(u'/') + 1);
    FWritten.insert(Url);
    if (Reply.Status == 412) {
        FConflict = true;
        return false;
    }
    FWrittenETags.insert(Task.Href, Reply.ETag);
    FCompleted.insert(Task.Href, Read.Uid);
    return true;
}

// A list the person deleted, unchanged on the server as this run read it:
// deleted only if it is still that (If-Match its ETag), so that a task
// another device adds meanwhile keeps its list. A server that gives no ETag
// for a collection gets its tasks completed instead, each only if unchanged,
// and keeps the collection.
void SyncRun::DeleteList(const SyncedList &List) {
    QString ETag;
    for (const RemoteList &Remote : std::as_const(FServer))
        if (Remote.Url == List.Url)
            ETag = Remote.ETag;
    if (!ETag.isEmpty()) {
        if (!FClient.DeleteCollection(List.Url, ETag))
            FConflict = true; // changed meanwhile: the next sync brings it back
        return;
    }
    for (const SyncedTask &Task : List.Tasks)
        Complete(Task);
}

// After writing into a collection: when the changes since the token read
// at the start are exactly this run's writes, the state takes the new token
// and the next sync costs nothing there. Anything else keeps the old one,
// and the next sync looks again.
void SyncRun::Settle(SyncedList &List) {
    if (!FWritten.contains(List.Url))
        return;
    // A new collection has no token yet: the empty one asks for all of it.
    // A server without sync-collection says so with an error status.
    DavChanges Changes;
    try {
        Changes = FClient.ChangesSince(List.Url, List.SyncToken);
    } catch (const TokenRefused &) {
        return;
    } catch (const DavError &Error) {
        if (Error.Status() == 0)
            throw;
        return;
    }
    if (Changes.SyncToken.isEmpty() || !Changes.Removed.isEmpty())
        return;
    QHash<QString, QString> Seen;
    for (const DavResource &Changed : Changes.Changed) {
        const auto Mine = FWrittenETags.constFind(Changed.Href);
        if (Mine == FWrittenETags.cend() || (!Mine->isEmpty() && *Mine != Changed.ETag))
            return;
        Seen.insert(Changed.Href, Changed.ETag);
    }
    for (SyncedTask &Task : List.Tasks)
        if (Seen.contains(Task.Href))
            Task.ETag = Seen.value(Task.Href);
    List.SyncToken = Changes.SyncToken;
}

Result SyncRun::Run(const QList<LocalList> &Window) {
    ReadServer();
    // The person's deletions and reopenings belong to the last synced copy:
    // with another account they have nothing to act on.
    static const QList<Deletion> None;
    const SyncPlan Plan = PlanSync(FState.Lists, Window, FServer, FTrustMissing,
                                   SameAccount() ? &FState.Deleted : &None,
                                   SameAccount() ? FState.Reopened : QList<Reopening>());

    Result Out;
    QList<SyncedList> Lists;
    for (const PlannedList &Planned : Plan.Lists)
        Lists << WriteList(Planned);
    for (const SyncedTask &Task : Plan.Complete) {
        if (Complete(Task))
            continue;
        // Kept in the state, so that the next sync sees it deleted here and
        // changed there, and keeps the changed one.
        for (SyncedList &List : Lists)
            if (Task.Href.startsWith(List.Url))
                List.Tasks << AsRead(FRead.value(Task.Href));
    }
    for (const SyncedList &List : Plan.DeleteLists)
        DeleteList(List);
    for (auto It = Plan.DeletionOf.cbegin(); It != Plan.DeletionOf.cend(); ++It)
        for (const Deletion &Made : FState.Deleted)
            if (Made.Id == It.value() && Made.Task && FCompleted.contains(It.key()))
                Out.Completed.insert(Made.Id, Reopening{It.key(), FCompleted.value(It.key()), Made.List, *Made.Task});
    for (SyncedList &List : Lists)
        Settle(List);

    Out.Ok = true;
    Out.RunAgain = FConflict;
    Out.Window = Plan.Window;
    Out.RestoredLists = Plan.RestoredLists;
    Out.RestoredTasks = Plan.RestoredTasks;
    Out.State.Server = FAccount.Server;
    Out.State.User = FAccount.User;
    Out.State.HomeUrl = FHome;
    Out.State.LastSync = FNow;
    Out.State.Lists = Lists;
    return Out;
}

} // namespace

Result SyncOnce(const Account &Account, const SyncState &State, const QList<LocalList> &Window,
                const std::atomic<bool> *Cancel, const std::function<void(int)> &BeforeRequest) {
    Result Out;
    if (const QString Refused = RefuseAddress(Account.Server); !Refused.isEmpty()) {
        Out.Error = Refused;
        Out.State = State;
        Out.State.LastError = Refused;
        return Out;
    }
    SyncRun Run(Account, State, Cancel, BeforeRequest);
    try {
        Out = Run.Run(Window);
    } catch (const Exception &Error) {
        // Nothing of this run is remembered: the next one starts from the
        // same state and converges.
        Out = Result();
        Out.Error = Error.Message();
        Out.State = State;
        Out.State.LastError = Error.Message();
    }
    Out.Requests = Run.Requests();
    return Out;
}

Probe TestAccount(const Account &Account) {
    Probe Out;
    if (const QString Refused = RefuseAddress(Account.Server); !Refused.isEmpty()) {
        Out.Error = Refused;
        return Out;
    }
    CalDavClient Client(Account, nullptr);
    try {
        for (const DavCollection &Collection : Client.Collections(Client.FindHome()))
            Out.TaskLists += Collection.Tasks ? 1 : 0;
        Out.Ok = true;
    } catch (const Exception &Error) {
        Out.Error = Error.Message();
    }
    return Out;
}

} // namespace Sync

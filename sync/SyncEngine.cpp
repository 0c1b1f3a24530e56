#include "SyncEngine.h"

#include "CalDavClient.h"
#include "ICalTask.h"
#include "Merge.h"
#include "PastStates.h"
#include "SortOrder.h"
#include "TaskText.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QUuid>

#include <algorithm>

namespace Sync {

namespace {

// Runs in a row whose writes into one list the server refused as made on a
// changed copy, before the person is told: one is ordinary (a phone
// syncing at the same moment), three are a server that refuses every write.
constexpr int RepeatedConflicts = 3;

// Whether two ETags name the same copy of a resource. A server may mark the
// ETag that GET gives as weak (W/"…") where its listings give the strong
// one (Cyrus, for a task with an alarm); the copy is the same.
bool SameCopy(QStringView A, QStringView B) {
    const auto Strong = [](QStringView ETag) { return ETag.startsWith(u"W/") ? ETag.mid(2) : ETag; };
    return Strong(A) == Strong(B);
}

QString ServerName(const SyncedList &List) {
    return List.DisplayName.isEmpty() ? ReadableText(List.Name) : List.DisplayName;
}

// The server's task as both sides last agreed on it.
RemoteTask AsRemote(const SyncedTask &Task) {
    RemoteTask Result;
    Result.Uid = Task.Uid;
    Result.Href = Task.Href;
    Result.ETag = Task.ETag;
    Result.Summary = Task.Summary;
    Result.SortOrder = Task.SortOrder;
    Result.Text = Task.Text;
    Result.Exact = true;
    return Result;
}

// A task as the server held it when this sync read it: what both sides
// last agreed on when a write of ours is refused.
SyncedTask AsRead(const RemoteTask &Task) {
    SyncedTask Result;
    Result.Uid = Task.Uid;
    Result.Href = Task.Href;
    Result.ETag = Task.ETag;
    Result.Summary = Task.Summary;
    Result.Text = Task.Text;
    Result.SortOrder = Task.SortOrder.value_or(0);
    return Result;
}

// The state's paths in their one spelling (an older state may hold another),
// so that each is found again on the server.
SyncState Canonical(SyncState State) {
    State.HomeUrl = CanonicalPath(State.HomeUrl);
    for (SyncedList &List : State.Lists) {
        List.Url = CanonicalPath(List.Url);
        for (SyncedTask &Task : List.Tasks) {
            const bool ByAddress = Task.Uid == Task.Href;
            Task.Href = CanonicalPath(Task.Href);
            if (ByAddress)
                Task.Uid = Task.Href;
        }
    }
    return State;
}

// A collection's address, name and place, without its tasks.
RemoteList Described(const DavCollection &Collection) {
    RemoteList List;
    List.Url = Collection.Url;
    List.Name = Collection.Name;
    List.ExactName = Collection.ExactName;
    List.Order = Collection.Order;
    List.OtherKinds = Collection.OtherKinds;
    return List;
}

// Whether a collection's marks are still the given ones: its sync token
// where the server has one, else its CTag.
bool SameMarks(const DavCollection &Collection, const QString &SyncToken, const QString &CTag) {
    return Collection.SyncToken.isEmpty() ? !Collection.CTag.isEmpty() && Collection.CTag == CTag
                                          : Collection.SyncToken == SyncToken;
}

// Whether a list's name needs its exact copy beside the display name.
bool NeedsExactName(const AnsiString &Name) {
    return ReadableText(Name).toUtf8() != Name;
}

// One sync, start to end: read the server, merge, write, settle.
class SyncRun {
public:
    SyncRun(const Account &Account, const SyncState &State, const std::atomic<bool> *Cancel,
            const std::function<void(int)> &BeforeRequest, const ProgressReport &Report)
        : FAccount(Account), FState(Canonical(State)), FClient(Account, Cancel, BeforeRequest),
          FNow(QDateTime::currentDateTimeUtc()), FReport(Report) {}

    Result Run(const QList<LocalList> &Window);
    int Requests() const { return FClient.Requests(); }

private:
    bool SameAccount() const {
        return !FState.HomeUrl.isEmpty() && FState.Server == FAccount.Server && FState.User == FAccount.User;
    }
    ChangeMarks MarksToAsk() const;
    void ReadServer();
    void PlaceLists(const QList<PlannedList> &Planned);
    RemoteList ReadCollection(const DavCollection &Collection, const SyncedList *Base);
    bool BackAtReplaced(const SyncedList &Base, const QHash<QString, SyncedTask> &Known, RemoteList &List);
    static RemoteList AsBefore(const DavCollection &Collection, const SyncedList &Base);
    void Meet(Trouble::Kind What, const QString &List, const QString &Task, const QString &Text);
    void Conflict(const QString &Url, const QString &Name);
    bool Cleared(const Trouble &Was) const;
    QList<Trouble> TellTroubles(QStringList &Notices) const;
    void LeftAlone(const QString &Url);
    bool WritesNothing(const QString &Url);
    QString NameOf(const QString &Url) const;
    QString NewUid(const SyncedTask &Task, const QString &List, QString &Key);
    bool LooksEmptied() const;
    SyncedList WriteList(const PlannedList &Planned, std::optional<qint64> Order);
    void WriteLists(const QList<PlannedList> &Planned, QList<SyncedList> &Lists, QList<SyncedList> &ToDelete);
    std::optional<PlannedList> TakeOver(const PlannedList &Made, QList<SyncedList> &ToDelete);
    SyncedTask WriteTask(const PlannedTask &Planned, const SyncedList &List, bool NewList);
    bool Complete(const SyncedTask &Task);
    bool RemoveList(const SyncedList &List, bool Anew);
    bool DeleteList(const SyncedList &List, bool Anew);
    bool IsLeft(const QString &Url) const;
    LeftTasks LeftWith(const SyncedList &List, quint64 Id) const;
    DavReply ServerCopy(const QString &Href);
    void Settle(SyncedList &List);
    bool SettleByToken(SyncedList &List);
    void SettleByCTag(SyncedList &List);
    void KeepState(SyncedList &List) const;
    const SyncedList *BaseList(const QString &Url) const;
    const LeftList *LeftBehind(const QString &Url) const;
    bool MadeAgain(const QString &Name) const;
    bool StaysLeft(const LeftList *Left, const QString &Name) const;
    void Report(Progress::Stage What, int Done, int Total) const;
    int TasksToSend(const SyncPlan &Plan) const;
    void Sending();
    void Sent(const QString &Url, const QString &Href, const QString &ETag);
    void CountGone(const QList<LocalList> &Window, const SyncPlan &Plan, Changes &Out) const;

    Account FAccount;
    const SyncState FState;
    CalDavClient FClient;
    QDateTime FNow;
    QString FHome;
    bool FTrustMissing = true;
    // The home's listing showed CTags and no sync token, or the server
    // refused sync-collection on a list: it has none.
    bool FCTagsOnly = false;
    QList<RemoteList> FServer;
    QSet<QString> FCollections;           // task collections on the server now
    QSet<QString> FListed;                // all of them, read or not
    QHash<QString, RemoteTask> FRead;     // href -> the task as read this run
    QHash<QString, QByteArray> FData;     // href -> its iCalendar text, when fetched
    QSet<QString> FWritten;               // collections this run wrote into
    QHash<QString, QString> FWrittenETags; // href -> ETag of what this run wrote
    QHash<QString, QString> FCompleted;    // href -> UID of each task this run completed
    bool FConflict = false;
    QSet<QString> FReadOnly;              // collections the account may not write
    QSet<QString> FUnread;                // collections this run could not read
    QHash<QString, QString> FReadStates;  // collection -> its state as read, when read anew
    QStringList FKeptForOthers;           // deleted lists whose calendars keep their events
    QStringList FUndeletable;             // deleted lists the server refused to delete
    QSet<QString> FWentBack;              // collections back at an earlier sync's state
    QHash<QString, QSet<QString>> FSeenAgain; // collection -> replaced versions of its tasks shown again
    QStringList FCompleteAgain;           // hrefs of tasks back open at a version seen completed
    QSet<QString> FPutAgain;              // hrefs of tasks back at a version seen changed
    QSet<QString> FTooLarge;              // hrefs of tasks too large to read
    QSet<QString> FReadFine;              // hrefs of tasks fetched and read
    QSet<QString> FFullyListed;           // collections whose every task was listed
    QSet<QString> FTasksNow;              // hrefs of the tasks those listings held
    QSet<QString> FRemoved;               // hrefs the server said were removed
    QSet<QString> FAccepted;              // collections the server took a write into
    QHash<QString, QString> FRefusedUids; // as in SyncState, for the next run
    const QList<LocalList> *FWindow = nullptr; // the window's lists as the run began
    QList<LeftList> FLeft;                // as in SyncState, for the next run
    // Collections the last sync did not know and this run could not read,
    // by display name: a window list of that name may be theirs.
    QHash<QString, QString> FUnreadNew;
    QHash<QString, int> FSameTexts;       // new tasks of one list and text so far
    // The troubles this run met, each once, with the text that tells it.
    QList<std::pair<Trouble, QString>> FMet;
    ProgressReport FReport;
    int FToSend = 0;  // tasks this run writes, for the progress
    int FSending = 0; // of which this many so far
    int FTasksSent = 0;
    int FListsSent = 0;
    // Each planned list's place among the lists for the other devices
    // (calendar-order), by its index in the plan: a new list's to make it
    // with, an existing one's only where it is to be written.
    QHash<int, qint64> FPlaces;
};

void SyncRun::Report(Progress::Stage What, int Done, int Total) const {
    if (FReport)
        FReport({What, Done, Total});
}

// The tasks WriteTask and Complete will write, counted as they decide.
int SyncRun::TasksToSend(const SyncPlan &Plan) const {
    int Count = int(Plan.Complete.size());
    for (const PlannedList &List : Plan.Lists) {
        const bool NewList = List.List.Url.isEmpty() || !FCollections.contains(List.List.Url);
        for (const PlannedTask &Task : List.Tasks)
            Count += NewList || Task.Put || Task.Task.Uid.isEmpty() || !FRead.contains(Task.Task.Href) ? 1 : 0;
    }
    return Count;
}

void SyncRun::Sending() {
    Report(Progress::Sending, std::min(++FSending, FToSend), FToSend);
}

// The server took a task written into the list Url.
void SyncRun::Sent(const QString &Url, const QString &Href, const QString &ETag) {
    FWritten.insert(Url);
    FAccepted.insert(Url);
    FWrittenETags.insert(Href, ETag);
    ++FTasksSent;
}

// The tasks and lists the window showed that are gone from it because
// another device completed or deleted them. A task the person deleted here
// too is not counted: it was not in the window.
void SyncRun::CountGone(const QList<LocalList> &Window, const SyncPlan &Plan, Changes &Out) const {
    if (!SameAccount() || !FTrustMissing)
        return;
    QHash<AnsiString, const LocalList *> Shown;
    for (const LocalList &List : Window)
        Shown.insert(List.Name, &List);
    QSet<QString> Kept;
    QSet<AnsiString> KeptLists;
    for (const PlannedList &List : Plan.Lists)
        for (const PlannedTask &Task : List.Tasks)
            Kept.insert(Task.Task.Uid);
    for (const LocalList &List : Plan.Window)
        KeptLists.insert(List.Name);
    for (const SyncedTask &Task : Plan.Complete)
        Kept.insert(Task.Uid);
    for (const SyncedList &List : FState.Lists) {
        const LocalList *Here = Shown.value(List.Name);
        if (!Here || FUnread.contains(List.Url))
            continue;
        if (!FCollections.contains(List.Url)) {
            Out.ListsDeletedElsewhere += KeptLists.contains(List.Name) ? 0 : 1;
            continue;
        }
        QHash<AnsiString, int> Texts;
        for (const AnsiString &Text : Here->Tasks)
            ++Texts[Text];
        for (const SyncedTask &Task : List.Tasks) {
            if (Kept.contains(Task.Uid) || Texts.value(Task.Text) == 0)
                continue;
            --Texts[Task.Text];
            const auto Read = FRead.constFind(Task.Href);
            if (Read == FRead.cend())
                ++Out.DeletedElsewhere;
            else if (!Read->Open)
                ++Out.CompletedElsewhere;
        }
    }
}

// The lists and tasks the window shows after a sync that it lacked before:
// lists by name (the k-th of a name with the k-th), tasks by text.
void CountArrived(const QList<LocalList> &Before, const QList<LocalList> &After, Changes &Out) {
    QHash<AnsiString, QList<const LocalList *>> Had;
    for (const LocalList &List : Before)
        Had[List.Name].append(&List);
    for (const LocalList &List : After) {
        QList<const LocalList *> &Same = Had[List.Name];
        if (Same.isEmpty()) {
            ++Out.ListsIn;
            Out.TasksIn += int(List.Tasks.size());
            continue;
        }
        QHash<AnsiString, int> Texts;
        for (const AnsiString &Text : Same.takeFirst()->Tasks)
            ++Texts[Text];
        for (const AnsiString &Text : List.Tasks) {
            if (Texts.value(Text) > 0)
                --Texts[Text];
            else
                ++Out.TasksIn;
        }
    }
}

const SyncedList *SyncRun::BaseList(const QString &Url) const {
    if (!SameAccount())
        return nullptr;
    for (const SyncedList &List : FState.Lists)
        if (List.Url == Url)
            return &List;
    return nullptr;
}

// A list the person deleted that was left on the server, if Url is one.
const LeftList *SyncRun::LeftBehind(const QString &Url) const {
    if (!SameAccount())
        return nullptr;
    for (const LeftList &Left : FState.LeftBehind)
        if (Left.Url == Url)
            return &Left;
    return nullptr;
}

// Whether the window has a list of this name the last sync did not know:
// the person made it again, and a collection of that name is its own.
bool SyncRun::MadeAgain(const QString &Name) const {
    if (!FWindow)
        return false;
    QSet<AnsiString> Known;
    if (SameAccount())
        for (const SyncedList &List : FState.Lists)
            Known.insert(List.Name);
    return std::any_of(FWindow->cbegin(), FWindow->cend(), [&](const LocalList &List) {
        return !Known.contains(List.Name) && ReadableText(List.Name) == Name;
    });
}

// Whether a list left on the server stays out of the window: under the
// name it was left with, and not wanted by a list made here again.
bool SyncRun::StaysLeft(const LeftList *Left, const QString &Name) const {
    return Left && Left->Name == Name && !MadeAgain(Name);
}

// The last sync tells what this server marks its collections' changes with:
// a sync token where it has sync-collection, else a CTag. Before that, or
// with lists of both kinds, both are asked.
ChangeMarks SyncRun::MarksToAsk() const {
    bool Tokens = false, CTags = false;
    if (SameAccount())
        for (const SyncedList &List : FState.Lists) {
            Tokens = Tokens || !List.SyncToken.isEmpty();
            CTags = CTags || (List.SyncToken.isEmpty() && !List.CTag.isEmpty());
        }
    if (Tokens != CTags)
        return Tokens ? ChangeMarks::SyncToken : ChangeMarks::CTag;
    return ChangeMarks::Both;
}

void SyncRun::ReadServer() {
    QList<DavCollection> Collections;
    const ChangeMarks Marks = MarksToAsk();
    if (SameAccount()) {
        // Known home: one request when nothing changed. A home that moved
        // is looked for again.
        try {
            FHome = FState.HomeUrl;
            Collections = FClient.Collections(FHome, Marks);
        } catch (const DavError &Error) {
            if (Error.Status() != 404)
                throw;
            FHome.clear();
        }
    }
    if (FHome.isEmpty()) {
        FHome = FClient.FindHome();
        Collections = FClient.Collections(FHome, Marks);
    }
    // Another server, user or home than the state's: nothing missing there
    // was deleted there.
    if (!FState.Lists.isEmpty() && (!SameAccount() || FHome != FState.HomeUrl))
        FTrustMissing = false;
    const int TaskLists = int(std::count_if(Collections.cbegin(), Collections.cend(),
                                            [](const DavCollection &C) { return C.Tasks; }));
    const auto Marked = [&](auto Mark) {
        return std::any_of(Collections.cbegin(), Collections.cend(),
                           [&](const DavCollection &C) { return C.Tasks && !(C.*Mark).isEmpty(); });
    };
    FCTagsOnly = Marked(&DavCollection::CTag) && !Marked(&DavCollection::SyncToken);
    int Read = 0;
    for (const DavCollection &Collection : Collections) {
        if (!Collection.Tasks)
            continue;
        Report(Progress::Reading, ++Read, TaskLists);
        FCollections.insert(Collection.Url);
        FListed.insert(Collection.Url);
        if (Collection.ReadOnly || FState.ReadOnly.contains(Collection.Url))
            FReadOnly.insert(Collection.Url);
        const SyncedList *Base = BaseList(Collection.Url);
        // A list deleted here and left on the server: unchanged, it is not
        // read again; read, it stays out while it holds nothing open.
        const LeftList *Left = Base ? nullptr : LeftBehind(Collection.Url);
        const bool MayStayLeft = StaysLeft(Left, Collection.Name);
        if (MayStayLeft && SameMarks(Collection, Left->SyncToken, Left->CTag)) {
            FLeft << *Left;
            continue;
        }
        try {
            RemoteList List = ReadCollection(Collection, Base);
            if (MayStayLeft && std::none_of(List.Tasks.cbegin(), List.Tasks.cend(),
                                            [](const RemoteTask &Task) { return Task.Open; })) {
                FLeft << LeftList{Collection.Url, Collection.Name, List.SyncToken, List.CTag};
                continue;
            }
            FServer << List;
        } catch (const DavError &Error) {
            // The server's error about this one list: the others go on. It
            // stays as the last sync left it, and nothing is written there.
            if (Error.Status() == 0)
                throw;
            Meet(Trouble::Unreadable, Collection.Url, {},
                 QCoreApplication::translate("SyncEngine", "The list \"%1\" could not be read from the server, so it was not "
                                "synchronised: %2")
                     .arg(Collection.Name, Error.Message()));
            FUnread.insert(Collection.Url);
            if (Left)
                FLeft << *Left;
            if (Base) {
                FServer << AsBefore(Collection, *Base);
            } else {
                FCollections.remove(Collection.Url);
                FUnreadNew.insert(Collection.Name, Collection.Url);
            }
        }
    }
    if (LooksEmptied())
        FTrustMissing = false;
}

RemoteList SyncRun::ReadCollection(const DavCollection &Collection, const SyncedList *Base) {
    RemoteList List = Described(Collection);
    List.SyncToken = Collection.SyncToken;
    List.CTag = Collection.CTag;
    const bool Unchanged = Base && SameMarks(Collection, Base->SyncToken, Base->CTag);
    if (Unchanged) {
        List = AsBefore(Collection, *Base);
        for (const RemoteTask &Same : std::as_const(List.Tasks))
            FRead.insert(Same.Href, Same);
        return List;
    }

    QHash<QString, SyncedTask> Known;
    if (Base)
        for (const SyncedTask &Task : Base->Tasks)
            Known.insert(Task.Href, Task);
    // href -> ETag of every task now, when known
    QHash<QString, QString> Now;
    bool Listed = false;
    // A token that counts back from the one kept: its changes would not
    // show what the server lost, so the list is read in full.
    const bool TokenBack = Base && TokenWentBack(Base->SyncToken, Collection.SyncToken);
    if (Base && !TokenBack && !Base->SyncToken.isEmpty() && !Collection.SyncToken.isEmpty()) {
        try {
            const DavChanges Changes = FClient.ChangesSince(Collection.Url, Base->SyncToken);
            for (const SyncedTask &Task : Base->Tasks)
                Now.insert(Task.Href, Task.ETag);
            for (const QString &Href : Changes.Removed) {
                Now.remove(Href);
                FRemoved.insert(Href);
            }
            for (const DavResource &Changed : Changes.Changed)
                Now.insert(Changed.Href, Changed.ETag);
            // Nothing changed since the kept token: the home's token names
            // the same state (SOGo names an empty list one way there and
            // another in its changes), and is the one the next sync compares.
            if (Changes.Changed.isEmpty() && Changes.Removed.isEmpty() && Collection.TokenFinal)
                List.SyncToken = Collection.SyncToken;
            else if (!Changes.SyncToken.isEmpty())
                List.SyncToken = Changes.SyncToken;
            Listed = true;
        } catch (const TokenRefused &) {
            // What the token covered is unknown: list in full, and take
            // nothing missing as deleted in this run.
            FTrustMissing = false;
        }
    }
    if (!Listed && !Collection.TokenFinal) {
        // The home listed a token of a second that had not ended: the
        // changes since no token list every task, with a token that tells
        // what came later in that second too.
        try {
            const DavChanges All = FClient.ChangesSince(Collection.Url, {});
            for (const DavResource &Task : All.Changed) {
                Now.insert(Task.Href, Task.ETag);
                FTasksNow.insert(Task.Href);
            }
            List.SyncToken = All.SyncToken;
            FFullyListed.insert(Collection.Url);
            Listed = true;
        } catch (const TokenRefused &) {
        }
    }
    if (!Listed) {
        for (const DavResource &Task : FClient.ListTasks(Collection.Url)) {
            Now.insert(Task.Href, Task.ETag);
            FTasksNow.insert(Task.Href);
        }
        FFullyListed.insert(Collection.Url);
    }

    QStringList Fetch;
    for (auto It = Now.cbegin(); It != Now.cend(); ++It) {
        const auto Was = Known.constFind(It.key());
        if (Was == Known.cend() || Was->ETag != It.value() || It.value().isEmpty())
            Fetch << It.key();
        else
            List.Tasks << AsRemote(*Was);
    }
    for (const DavResource &Resource : FClient.Fetch(Collection.Url, Fetch)) {
        FClient.CheckCancel();
        if (Resource.Data.size() > Limits().TaskSize) {
            // Not read, and never written: a task shown before stays as it was.
            Meet(Trouble::TooLarge, Collection.Url, Resource.Href,
                 QCoreApplication::translate("SyncEngine", "A task of the list \"%1\" on the server is larger than %2 KB: Plenwick "
                                "leaves it there as it is.")
                     .arg(Collection.Name)
                     .arg(Limits().TaskSize >> 10));
            FTooLarge.insert(Resource.Href);
            if (const auto Was = Known.constFind(Resource.Href); Was != Known.cend())
                List.Tasks << AsRemote(*Was);
            continue;
        }
        FReadFine.insert(Resource.Href);
        std::optional<RemoteTask> Task = ReadTask(Resource.Data);
        if (!Task)
            continue; // not a task: another program's business
        Task->Href = Resource.Href;
        Task->ETag = Resource.ETag;
        // Without a UID (which iCalendar asks for, but not every server)
        // the address is the task's identity, so that it is never taken
        // for a new one.
        if (Task->Uid.isEmpty())
            Task->Uid = Task->Href;
        // Without the exact copy (another program rewrote it without, or an
        // older Plenwick wrote it), an unchanged SUMMARY keeps the bytes
        // both sides agreed on.
        const auto Was = Known.constFind(Task->Href);
        if (!Task->Exact && Was != Known.cend() && Was->Summary == Task->Summary)
            Task->Text = Was->Text;
        FData.insert(Resource.Href, Resource.Data);
        List.Tasks << *Task;
    }
    for (const RemoteTask &Task : std::as_const(List.Tasks))
        FRead.insert(Task.Href, Task);
    // Tasks gone from a list that is back at an earlier sync's state, tasks
    // back at a version this computer saw replaced, or a token that counts
    // back: the server was restored from a backup, so nothing missing there
    // in this run is taken as deleted.
    const bool Back = Base && WentBack(*Base, List);
    FReadStates.insert(List.Url, ListState(List.Tasks));
    if ((Base && BackAtReplaced(*Base, Known, List)) || Back || TokenBack) {
        FTrustMissing = false;
        FWentBack.insert(List.Url);
    }
    return List;
}

// Whether tasks of the list read are back at versions this computer saw
// replaced. What was done to them after the backup is done again: one seen
// completed is completed again (and left out of the merge, which then
// takes it as closed), one seen changed shows the merge the text this
// computer last synced, and is written again.
bool SyncRun::BackAtReplaced(const SyncedList &Base, const QHash<QString, SyncedTask> &Known, RemoteList &List) {
    if (Base.Replaced.isEmpty() && Base.Completed.isEmpty())
        return false;
    const QSet<QString> Replaced(Base.Replaced.cbegin(), Base.Replaced.cend());
    const QSet<QString> Completed(Base.Completed.cbegin(), Base.Completed.cend());
    bool Back = false;
    for (RemoteTask &Task : List.Tasks) {
        if (Task.ETag.isEmpty())
            continue;
        const QString Version = TaskVersion(Task.Href, Task.ETag);
        const bool WasCompleted = Completed.contains(Version);
        if (!WasCompleted && !Replaced.contains(Version))
            continue;
        Back = true;
        FSeenAgain[List.Url].insert(Version);
        if (!Task.Open)
            continue;
        const auto Was = Known.constFind(Task.Href);
        if (WasCompleted) {
            FCompleteAgain << Task.Href;
            Task.Open = false;
        } else if (Was != Known.cend()) {
            Task.Text = Was->Text;
            Task.Summary = Was->Summary;
            FPutAgain.insert(Task.Href);
        }
    }
    return Back;
}

// A list as the last sync left it: its tasks, and the tokens that describe them.
RemoteList SyncRun::AsBefore(const DavCollection &Collection, const SyncedList &Base) {
    RemoteList List = Described(Collection);
    List.SyncToken = Base.SyncToken;
    List.CTag = Base.CTag;
    for (const SyncedTask &Task : Base.Tasks)
        List.Tasks << AsRemote(Task);
    return List;
}

// Each trouble is met once per run, with the text that tells it.
void SyncRun::Meet(Trouble::Kind What, const QString &List, const QString &Task, const QString &Text) {
    const Trouble Met{What, List, Task};
    for (const auto &[Known, KnownText] : std::as_const(FMet))
        if (Known.Same(Met))
            return;
    FMet.append({Met, Text});
}

// The server took a write into the list as made on a copy it had changed
// meanwhile (412).
void SyncRun::Conflict(const QString &Url, const QString &Name) {
    FConflict = true;
    Meet(Trouble::Conflicts, Url, {},
         QCoreApplication::translate("SyncEngine", "The server refused Plenwick's changes to the list \"%1\" %2 "
                                                   "times in a row as changed meanwhile. Plenwick keeps both "
                                                   "versions and tries again, less and less often.")
             .arg(Name)
             .arg(RepeatedConflicts));
}

// Whether a trouble of the last runs that this run did not meet is seen
// gone. One whose cause this run did not look at is kept: a list it had
// nothing to write into may still refuse writes.
bool SyncRun::Cleared(const Trouble &Was) const {
    if (!FListed.contains(Was.List))
        return true;
    switch (Was.What) {
    case Trouble::ReadOnly:
    case Trouble::Unwritable:
        return FAccepted.contains(Was.List);
    case Trouble::TooLarge:
        return FReadFine.contains(Was.Task) || FRemoved.contains(Was.Task) ||
               (FFullyListed.contains(Was.List) && !FTasksNow.contains(Was.Task));
    case Trouble::Unreadable:
    case Trouble::Conflicts:
        return true; // each run reads each list, and writes what it must
    }
    return true;
}

// The troubles to keep in the state, and in Notices the texts of those to
// tell now: each when first met, conflicts when they came RepeatedConflicts
// runs in a row.
QList<Trouble> SyncRun::TellTroubles(QStringList &Notices) const {
    QList<Trouble> Kept;
    for (const auto &[Met, Text] : FMet) {
        Trouble Now = Met;
        Now.Runs = 1;
        for (const Trouble &Was : FState.Troubles)
            if (Was.Same(Met)) {
                Now.Runs = Was.Runs + 1;
                Now.Told = Was.Told;
            }
        if (!Now.Told && (Now.What != Trouble::Conflicts || Now.Runs >= RepeatedConflicts)) {
            Now.Told = true;
            Notices << Text;
        }
        Kept << Now;
    }
    for (const Trouble &Was : FState.Troubles) {
        const bool Met = std::any_of(FMet.cbegin(), FMet.cend(), [&](const auto &M) { return M.first.Same(Was); });
        if (!Met && !Cleared(Was))
            Kept << Was;
    }
    return Kept;
}

QString SyncRun::NameOf(const QString &Url) const {
    for (const RemoteList &List : FServer)
        if (List.Url == Url)
            return List.Name;
    return Url;
}

// A list the account may not write: synced down only.
void SyncRun::LeftAlone(const QString &Url) {
    FReadOnly.insert(Url);
    Meet(Trouble::ReadOnly, Url, {},
         QCoreApplication::translate("SyncEngine", "The server does not let this account change the list \"%1\": Plenwick takes "
                        "its changes from the server and writes nothing there.")
             .arg(NameOf(Url)));
}

// Whether this run writes nothing to a collection: one the account may not
// write (said once), or one it could not read.
bool SyncRun::WritesNothing(const QString &Url) {
    if (FReadOnly.contains(Url))
        LeftAlone(Url);
    return FReadOnly.contains(Url) || FUnread.contains(Url);
}

// A new task's UID: the one a refused upload of the same text at the same
// place gave it, so that trying again sends the same task.
QString SyncRun::NewUid(const SyncedTask &Task, const QString &List, QString &Key) {
    const QString Text = List + u'\n' + ReadableText(Task.Text);
    Key = Text + u'\n' + QString::number(FSameTexts[Text]++);
    const QString Refused = FState.RefusedUids.value(Key);
    return Refused.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : Refused;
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
        return DavReply{200, ETag, FData.value(Href), {}};
    DavReply Reply = FClient.Get(Href);
    if (Reply.Status == 404 || (!ETag.isEmpty() && !Reply.ETag.isEmpty() && !SameCopy(Reply.ETag, ETag)))
        Reply.Status = 412;
    else if (!ETag.isEmpty())
        Reply.ETag = ETag; // the listing's, strong where GET's is weak: If-Match takes only a strong one
    return Reply;
}

SyncedTask SyncRun::WriteTask(const PlannedTask &Planned, const SyncedList &List, bool NewList) {
    SyncedTask Task = Planned.Task;
    const bool OnServer = !NewList && !Task.Uid.isEmpty() && FRead.contains(Task.Href);
    if (OnServer && !Planned.Put)
        return Task;
    Sending();
    // Left alone: a list the account may not write, a task too large to read.
    if (WritesNothing(List.Url) || (OnServer && FTooLarge.contains(Task.Href)))
        return OnServer ? AsRead(FRead.value(Task.Href)) : SyncedTask();
    QString RefusedKey;
    DavReply Reply;
    if (Planned.Reopen && !NewList && Task.Href.startsWith(List.Url)) {
        // The same VTODO, open again with all it held; one that is gone or
        // changed meanwhile gives way to a new task.
        Reply = ServerCopy(Task.Href);
        if (Reply.Status != 412)
            Reply = FClient.Put(Task.Href, ReopenTask(Reply.Body, Task.Text, Task.SortOrder, FNow), Reply.ETag);
        if (Reply.Status == 403) {
            LeftAlone(List.Url);
            return FRead.contains(Task.Href) ? AsRead(FRead.value(Task.Href)) : SyncedTask();
        }
        if (Reply.Status != 412) {
            Task.ETag = Reply.ETag;
            Sent(List.Url, Task.Href, Reply.ETag);
            return Task;
        }
        Task.Uid.clear();
    }
    if (OnServer) {
        Reply = ServerCopy(Task.Href);
        if (Reply.Status != 412)
            Reply = FClient.Put(Task.Href, ChangeTask(Reply.Body, Task.Text, Task.SortOrder, FNow), Reply.ETag);
    } else {
        // New here: a new task, or one to upload again (the list was made
        // anew, or the server lost it). A task keeps its UID.
        // One known by its address had no UID: it gets one now.
        if (Task.Uid.isEmpty() || Task.Uid == Task.Href)
            Task.Uid = NewUid(Task, List.Url, RefusedKey);
        Task.Href = CanonicalPath(List.Url + QString::fromLatin1(QUrl::toPercentEncoding(Task.Uid)) + QStringLiteral(".ics"));
        Reply = FClient.Put(Task.Href, NewTask(Task.Uid, Task.Text, Task.SortOrder, FNow), {});
    }
    if (Reply.Status == 403) {
        LeftAlone(List.Url);
        return OnServer ? AsRead(FRead.value(Task.Href)) : SyncedTask();
    }
    if (Reply.Status == 412) {
        // Changed on the server meanwhile. The state keeps the version both
        // sides last agreed on, so the next sync sees the change on both
        // sides and keeps both texts.
        FWritten.insert(List.Url);
        Conflict(List.Url, ServerName(List));
        if (OnServer)
            return AsRead(FRead.value(Task.Href));
        // A UID taken already: the next sync uploads it again, as the same task.
        if (!RefusedKey.isEmpty())
            FRefusedUids.insert(RefusedKey, Task.Uid);
        return {};
    }
    Task.ETag = Reply.ETag;
    Sent(List.Url, Task.Href, Reply.ETag);
    return Task;
}

SyncedList SyncRun::WriteList(const PlannedList &Planned, std::optional<qint64> Order) {
    SyncedList List = Planned.List;
    const bool NewList = List.Url.isEmpty() || !FCollections.contains(List.Url);
    if (NewList) {
        List.Url = FClient.MakeTaskList(FHome, ServerName(List), Order);
        if (NeedsExactName(List.Name))
            FClient.SetExactName(List.Url, List.Name);
        List.SyncToken.clear();
        List.CTag.clear();
        FWritten.insert(List.Url);
        ++FListsSent;
    } else {
        // The tokens that describe the tasks as read in this run.
        bool HadExact = false;
        for (const RemoteList &Remote : std::as_const(FServer))
            if (Remote.Url == List.Url) {
                List.SyncToken = Remote.SyncToken;
                List.CTag = Remote.CTag;
                HadExact = Remote.ExactName.has_value();
            }
        if (Planned.Rename && !WritesNothing(List.Url)) {
            FClient.Rename(List.Url, ServerName(List));
            // An exact copy left as it was would give the old name back.
            if (HadExact || NeedsExactName(List.Name))
                FClient.SetExactName(List.Url, List.Name);
            FWritten.insert(List.Url);
            FAccepted.insert(List.Url);
            ++FListsSent;
        }
        // Some servers count a property among a collection's changes.
        if (Order && !FReadOnly.contains(List.Url) && !FUnread.contains(List.Url) &&
            FClient.SetOrder(List.Url, *Order))
            FWritten.insert(List.Url);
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
    Sending();
    if (!FRead.contains(Task.Href))
        return true; // gone there too
    const RemoteTask Read = FRead.value(Task.Href);
    if (!Read.Open)
        return true;
    const QString Url = Task.Href.left(Task.Href.lastIndexOf(u'/') + 1);
    if (WritesNothing(Url) || FTooLarge.contains(Task.Href))
        return false;
    DavReply Reply = ServerCopy(Task.Href);
    if (Reply.Status != 412)
        Reply = FClient.Put(Task.Href, CompleteTask(Reply.Body, FNow), Reply.ETag);
    if (Reply.Status == 403) {
        LeftAlone(Url);
        return false;
    }
    if (Reply.Status == 412) {
        FWritten.insert(Url);
        Conflict(Url, NameOf(Url));
        return false;
    }
    Sent(Url, Task.Href, Reply.ETag);
    FCompleted.insert(Task.Href, Read.Uid);
    return true;
}

// Carries out the person's deletion of a list. True when the collection
// stays on the server and may be written: a list made anew under its name
// (Anew) then takes it over.
bool SyncRun::RemoveList(const SyncedList &List, bool Anew) {
    // A list that may not be deleted comes back at the next sync.
    if (WritesNothing(List.Url))
        return false;
    try {
        return DeleteList(List, Anew) && !FReadOnly.contains(List.Url);
    } catch (const DavError &Error) {
        if (Error.Status() != 403)
            throw;
        // A list the server keeps for every account (SOGo's personal
        // calendar) takes writes but is never deleted: it comes back as it
        // is there, at the sync run again right away.
        FUndeletable << ServerName(List);
        FConflict = true;
        return false;
    }
}

// A list the person deleted, unchanged on the server as this run read it:
// deleted only if it is still that (If-Match its ETag), so that a task
// another device adds meanwhile keeps its list. A server that gives no ETag
// for a collection, or drops the conditional DELETE, gets its tasks
// completed instead, each only if unchanged, and keeps the collection,
// which the next syncs keep out of the window while it holds nothing open,
// unless a list made anew (Anew) takes it; so does a calendar that also
// holds events. True when the collection stays.
bool SyncRun::DeleteList(const SyncedList &List, bool Anew) {
    const RemoteList *Read = nullptr;
    for (const RemoteList &Remote : std::as_const(FServer))
        if (Remote.Url == List.Url)
            Read = &Remote;
    // The listing of the home leaves out the collections' ETags, which cost
    // some servers a pass over every task: asked here, with the mark that
    // tells whether the list is still the one this run read.
    if (Read && (!Read->SyncToken.isEmpty() || !Read->CTag.isEmpty())) {
        const DavCollection Now = FClient.CollectionNow(List.Url);
        const bool Same = !Read->SyncToken.isEmpty() ? Now.SyncToken == Read->SyncToken : Now.CTag == Read->CTag;
        if (!Same) {
            Conflict(List.Url, ServerName(List)); // changed meanwhile: the next sync brings it back
            return true;
        }
        // A calendar for events too keeps them: only its tasks go, and it
        // is left there as any list that cannot be deleted.
        if (!Read->OtherKinds.isEmpty() && FClient.HoldsAny(List.Url, Read->OtherKinds)) {
            FKeptForOthers << ServerName(List);
        } else if (!Now.ETag.isEmpty()) {
            switch (FClient.DeleteCollection(List.Url, Now.ETag)) {
            case CalDavClient::Deletion::Gone:
                ++FListsSent;
                return false;
            case CalDavClient::Deletion::Changed:
                Conflict(List.Url, ServerName(List));
                return true;
            case CalDavClient::Deletion::Dropped:
                break;
            }
        }
    }
    for (const SyncedTask &Task : List.Tasks)
        Complete(Task);
    if (!Read)
        return false;
    if (Anew && !FReadOnly.contains(List.Url))
        return true; // the new list's tokens and record come with its writes
    // Read with nothing open (a deletion cut off after its last completion
    // goes on), its marks are those of the list as left.
    if (List.Tasks.isEmpty()) {
        FLeft << LeftList{List.Url, Read->Name, Read->SyncToken, Read->CTag};
        return true;
    }
    // Its new token is kept only when the changes since the one read are
    // exactly these completions; else the next sync reads it once.
    SyncedList Left;
    Left.Url = List.Url;
    Left.SyncToken = Read->SyncToken;
    Left.CTag = Read->CTag;
    Settle(Left);
    FLeft << LeftList{List.Url, Read->Name, Left.SyncToken != Read->SyncToken ? Left.SyncToken : QString(),
                      Left.CTag != Read->CTag ? Left.CTag : QString()};
    return true;
}

bool SyncRun::IsLeft(const QString &Url) const {
    return std::any_of(FLeft.cbegin(), FLeft.cend(), [&](const LeftList &Left) { return Left.Url == Url; });
}

// A deleted list this run left on the server, with the tasks it completed
// there, under the name the person's deletion Id gave the list.
LeftTasks SyncRun::LeftWith(const SyncedList &List, quint64 Id) const {
    AnsiString Name = List.Name;
    for (const Deletion &Made : FState.Deleted)
        if (Made.Id == Id)
            Name = Made.List;
    LeftTasks Left{List.Url, {}};
    for (const SyncedTask &Task : List.Tasks)
        if (const auto Done = FCompleted.constFind(Task.Href); Done != FCompleted.cend())
            Left.Tasks << Reopening{Task.Href, *Done, Name, Task.Text};
    return Left;
}

// After writing into a collection: when the changes since the token read
// at the start are this run's writes, or versions of tasks this run read
// (some servers report again a task written before the token read), and
// the state holds each of those as reported or it was closed, the state
// takes the new token and the next sync costs nothing there. Anything
// else keeps the old one, and the next sync looks again. A server without sync-collection gets the
// same by its CTag.
void SyncRun::Settle(SyncedList &List) {
    if (!FWritten.contains(List.Url))
        return;
    if (!List.SyncToken.isEmpty() || !FCTagsOnly) {
        if (SettleByToken(List) || !List.SyncToken.isEmpty())
            return;
        // A server with sync-collection takes the empty token on any of its
        // lists: one that refused it has none, and the other lists this run
        // wrote go by their CTag without asking again.
        FCTagsOnly = true;
    }
    SettleByCTag(List);
}

// False when the server has no sync-collection for the list (it answers
// with an error status).
bool SyncRun::SettleByToken(SyncedList &List) {
    // A new collection has no token yet: the empty one asks for all of it.
    DavChanges Changes;
    // A new list left empty: its token as the home's listing names it, read
    // before its changes show it still empty, so that it describes nothing
    // more (SOGo names an empty list's state otherwise in its changes).
    QString Listing;
    try {
        if (List.SyncToken.isEmpty() && List.Tasks.isEmpty()) {
            const DavCollection Now = FClient.CollectionNow(List.Url);
            if (Now.TokenFinal)
                Listing = Now.SyncToken;
        }
        Changes = FClient.ChangesSince(List.Url, List.SyncToken);
    } catch (const TokenRefused &) {
        return false;
    } catch (const DavError &Error) {
        if (Error.Status() == 0)
            throw;
        return false;
    }
    if (Changes.SyncToken.isEmpty() || !Changes.Removed.isEmpty())
        return true;
    if (!Listing.isEmpty() && Changes.Changed.isEmpty()) {
        List.SyncToken = Listing;
        return true;
    }
    QHash<QString, QString> Held;
    for (const SyncedTask &Task : std::as_const(List.Tasks))
        Held.insert(Task.Href, Task.ETag);
    QHash<QString, QString> Seen;
    for (const DavResource &Changed : Changes.Changed) {
        const auto Mine = FWrittenETags.constFind(Changed.Href);
        if (Mine == FWrittenETags.cend()) {
            const auto Same = Held.constFind(Changed.Href);
            const auto Read = FRead.constFind(Changed.Href);
            const bool Kept = Same != Held.cend() && !Same->isEmpty() && SameCopy(*Same, Changed.ETag);
            const bool Closed = Same == Held.cend() && Read != FRead.cend() && !Read->Open &&
                                !Read->ETag.isEmpty() && SameCopy(Read->ETag, Changed.ETag);
            if (!Kept && !Closed)
                return true;
            continue;
        }
        if (!Mine->isEmpty() && *Mine != Changed.ETag)
            return true;
        Seen.insert(Changed.Href, Changed.ETag);
    }
    for (SyncedTask &Task : List.Tasks)
        if (Seen.contains(Task.Href))
            Task.ETag = Seen.value(Task.Href);
    List.SyncToken = Changes.SyncToken;
    return true;
}

// The CTag read first, then every task's ETag: when the tasks are what this
// run left (its open tasks as written or read, and the rest closed), that
// CTag describes them, since a change made after it would show in the
// listing. Tasks this run did not read are fetched to see them closed.
void SyncRun::SettleByCTag(SyncedList &List) {
    DavCollection Now;
    QList<DavResource> Listed;
    try {
        Now = FClient.CollectionNow(List.Url);
        if (Now.CTag.isEmpty())
            return;
        Listed = FClient.ListTasks(List.Url);
    } catch (const DavError &Error) {
        if (Error.Status() == 0)
            throw;
        return;
    }
    // href -> the ETag this run left it with; empty where a write got none.
    QHash<QString, QString> Left;
    for (const SyncedTask &Task : std::as_const(List.Tasks))
        Left.insert(Task.Href, FWrittenETags.value(Task.Href, Task.ETag));
    QHash<QString, QString> Seen;
    QStringList Unread;
    for (const DavResource &Task : std::as_const(Listed)) {
        const auto Mine = Left.constFind(Task.Href);
        const auto Written = FWrittenETags.constFind(Task.Href);
        const auto Read = FRead.constFind(Task.Href);
        if (Mine != Left.cend() || Written != FWrittenETags.cend()) {
            const QString &ETag = Mine != Left.cend() ? *Mine : *Written;
            if (!ETag.isEmpty() && !SameCopy(ETag, Task.ETag))
                return;
            Seen.insert(Task.Href, Task.ETag);
        } else if (Read != FRead.cend() && !Read->Open && SameCopy(Read->ETag, Task.ETag)) {
            continue;
        } else if (FTooLarge.contains(Task.Href)) {
            return;
        } else {
            Unread << Task.Href;
        }
    }
    for (auto It = Left.cbegin(); It != Left.cend(); ++It)
        if (!Seen.contains(It.key()))
            return; // gone meanwhile
    if (!Unread.isEmpty()) {
        const QList<DavResource> Fetched = FClient.Fetch(List.Url, Unread);
        if (Fetched.size() != Unread.size())
            return;
        for (const DavResource &Task : Fetched) {
            const std::optional<RemoteTask> Read = ReadTask(Task.Data);
            if (!Read || Read->Open)
                return;
        }
    }
    for (SyncedTask &Task : List.Tasks)
        Task.ETag = Seen.value(Task.Href);
    List.CTag = Now.CTag;
}

// The list's states kept for the next syncs: those of the last synced copy,
// with what this run read and left, when it read the list anew or wrote
// into it.
void SyncRun::KeepState(SyncedList &List) const {
    const SyncedList *Base = BaseList(List.Url);
    List.PastStates = Base ? Base->PastStates : QStringList();
    List.Replaced = Base ? Base->Replaced : QStringList();
    List.Completed = Base ? Base->Completed : QStringList();
    const auto Read = FReadStates.constFind(List.Url);
    if (Read == FReadStates.cend() && !FWritten.contains(List.Url) && Base)
        return;
    List.PastStates = NextPastStates(List.PastStates, Read == FReadStates.cend() ? QString() : *Read,
                                     FWentBack.contains(List.Url), ListState(List.Tasks));
    if (FUnread.contains(List.Url))
        return;
    // The versions of its tasks that this run saw and that are no longer
    // the server's: those of the last synced copy and those read.
    QHash<QString, QString> Left; // href -> ETag as this run leaves it
    for (const SyncedTask &Task : std::as_const(List.Tasks))
        Left.insert(Task.Href, Task.ETag);
    QStringList Replaced, Completed;
    const auto Note = [&](const QString &Href, const QString &ETag) {
        const auto Kept = Left.constFind(Href);
        if (ETag.isEmpty() || (Kept != Left.cend() && *Kept == ETag))
            return;
        const auto Now = FRead.constFind(Href);
        if (FCompleted.contains(Href)) {
            Completed << TaskVersion(Href, ETag); // completed by this run
        } else if (Now == FRead.cend()) {
            Replaced << TaskVersion(Href, ETag); // gone from the server
        } else if (Now->ETag != ETag) {
            (Now->Open ? Replaced : Completed) << TaskVersion(Href, ETag); // replaced there
        } else if (Kept != Left.cend()) {
            Replaced << TaskVersion(Href, ETag); // written by this run
        }
        // Otherwise the server still holds it as read.
    };
    if (Base)
        for (const SyncedTask &Task : Base->Tasks)
            Note(Task.Href, Task.ETag);
    for (const RemoteList &Remote : FServer)
        if (Remote.Url == List.Url)
            for (const RemoteTask &Task : Remote.Tasks)
                Note(Task.Href, Task.ETag);
    const QSet<QString> Seen = FSeenAgain.value(List.Url);
    List.Replaced = NextVersions(List.Replaced, Seen, Replaced);
    List.Completed = NextVersions(List.Completed, Seen, Completed);
}

// The lists' places for the other devices, so that a new device shows them
// in this window's order. A list made here gets its place; the others are
// placed again only when the window's order of the lists the last sync knew
// changed (or on this device's first sync), and then only where the place
// they hold is out of order, so that another device's new order is not
// undone by one that merely kept its own. A window sorted by name gives
// no order.
void SyncRun::PlaceLists(const QList<PlannedList> &Planned) {
    if (FState.WindowSorted)
        return;
    QHash<QString, std::optional<qint64>> Held;
    for (const RemoteList &Remote : std::as_const(FServer))
        Held.insert(Remote.Url, Remote.Order);
    QList<std::optional<qint64>> Existing;
    QStringList Known; // the lists of the last sync, in the plan's order
    QSet<QString> Before, InPlan;
    if (SameAccount())
        for (const SyncedList &List : FState.Lists)
            Before.insert(List.Url);
    for (const PlannedList &List : Planned) {
        Existing << Held.value(List.List.Url);
        if (Before.contains(List.List.Url)) {
            Known << List.List.Url;
            InPlan.insert(List.List.Url);
        }
    }
    QStringList WasKnown;
    if (SameAccount())
        for (const SyncedList &List : FState.Lists)
            if (InPlan.contains(List.Url))
                WasKnown << List.Url;
    const bool Reordered = Before.isEmpty() || Known != WasKnown;
    const QList<qint64> Places = AssignSortOrders(Existing);
    for (int I = 0; I < Planned.size(); ++I) {
        const bool New = !Held.contains(Planned[I].List.Url);
        if (New || (Reordered && Existing[I] != Places[I]))
            FPlaces.insert(I, Places[I]);
    }
}

// Each list written on its own: the server's error about one list (a write
// it refuses) is told naming that list, which stays as the last sync left
// it, and the other lists go on. A lost connection ends the whole run.
void SyncRun::WriteLists(const QList<PlannedList> &Planned, QList<SyncedList> &Lists, QList<SyncedList> &ToDelete) {
    for (int I = 0; I < Planned.size(); ++I) {
        const PlannedList &List = Planned[I];
        // A new list whose name an unread collection bears may be that
        // collection: making another would give the server two. It waits
        // until the server's can be read.
        const QString Name = ServerName(List.List);
        if ((List.List.Url.isEmpty() || !FCollections.contains(List.List.Url)) && FUnreadNew.contains(Name)) {
            Meet(Trouble::Unreadable, FUnreadNew.value(Name), Name,
                 QCoreApplication::translate("SyncEngine", "The list \"%1\" is not synchronised yet: the server has a "
                                                           "list of that name that it could not read, and making "
                                                           "another would give it two. Plenwick tries again at each "
                                                           "sync.")
                     .arg(Name));
            continue;
        }
        const std::optional<PlannedList> Taken = TakeOver(List, ToDelete);
        try {
            const auto Place = FPlaces.constFind(I);
            Lists << WriteList(Taken.value_or(List), Place == FPlaces.cend() ? std::nullopt : std::optional<qint64>(*Place));
        } catch (const DavError &Error) {
            if (Error.Status() == 0)
                throw;
            const QString Url = List.List.Url;
            if (Error.Status() == 403 && !Url.isEmpty()) {
                LeftAlone(Url);
            } else {
                Meet(Trouble::Unwritable, Url, Url.isEmpty() ? ServerName(List.List) : QString(),
                     QCoreApplication::translate("SyncEngine", "The list \"%1\" could not be written to the server: %2")
                         .arg(ServerName(List.List), Error.Message()));
            }
            if (const SyncedList *Base = BaseList(Url))
                Lists << *Base;
        }
    }
}

// A new list of the name of one the person deleted, carried out in this
// run: the deletion goes first, and where it leaves the collection on the
// server (its tasks completed, or kept for its events, or changed
// meanwhile), the new list is written there instead of into a second
// collection of that name beside it, which the other devices would show.
std::optional<PlannedList> SyncRun::TakeOver(const PlannedList &Made, QList<SyncedList> &ToDelete) {
    if (!Made.List.Url.isEmpty() && FCollections.contains(Made.List.Url))
        return std::nullopt;
    const QString Name = ServerName(Made.List);
    for (qsizetype I = 0; I < ToDelete.size(); ++I) {
        const auto Read = std::find_if(FServer.cbegin(), FServer.cend(),
                                       [&](const RemoteList &Remote) { return Remote.Url == ToDelete[I].Url; });
        if (Read == FServer.cend() || Read->Name != Name)
            continue;
        if (!RemoveList(ToDelete.takeAt(I), true))
            return std::nullopt;
        PlannedList Taken = Made;
        Taken.List.Url = Read->Url;
        Taken.Rename = Made.List.Name != Read->ExactName.value_or(Read->Name.toUtf8());
        ++FListsSent;
        return Taken;
    }
    return std::nullopt;
}

Result SyncRun::Run(const QList<LocalList> &Window) {
    FWindow = &Window;
    ReadServer();
    // The person's deletions and reopenings belong to the last synced copy:
    // with another account they have nothing to act on.
    static const QList<Deletion> None;
    SyncPlan Plan = PlanSync(FState.Lists, Window, FServer, FTrustMissing,
                             SameAccount() ? &FState.Deleted : &None,
                             SameAccount() ? FState.Reopened : QList<Reopening>());
    for (PlannedList &List : Plan.Lists)
        for (PlannedTask &Task : List.Tasks)
            Task.Put = Task.Put || FPutAgain.contains(Task.Task.Href);

    Result Out;
    FToSend = TasksToSend(Plan) + int(FCompleteAgain.size());
    if (FToSend > 0)
        Report(Progress::Sending, 0, FToSend);
    QList<SyncedList> Lists;
    PlaceLists(Plan.Lists);
    QList<SyncedList> ToDelete = Plan.DeleteLists;
    WriteLists(Plan.Lists, Lists, ToDelete);
    for (const SyncedTask &Task : Plan.Complete) {
        if (Complete(Task))
            continue;
        // Kept in the state, so that the next sync sees it deleted here and
        // changed there, and keeps the changed one.
        for (SyncedList &List : Lists)
            if (Task.Href.startsWith(List.Url))
                List.Tasks << AsRead(FRead.value(Task.Href));
    }
    // A completion the server lost going back: done again, once. Refused
    // (changed meanwhile), the task shows at the next sync.
    for (const QString &Href : std::as_const(FCompleteAgain))
        Complete(AsRead(FRead.value(Href)));
    for (const SyncedList &List : std::as_const(ToDelete)) {
        RemoveList(List, false);
        const auto Made = Plan.ListDeletionOf.constFind(List.Url);
        if (Made != Plan.ListDeletionOf.cend() && IsLeft(List.Url))
            Out.ListsLeft.insert(*Made, LeftWith(List, *Made));
    }
    for (auto It = Plan.DeletionOf.cbegin(); It != Plan.DeletionOf.cend(); ++It)
        for (const Deletion &Made : FState.Deleted)
            if (Made.Id == It.value() && Made.Task && FCompleted.contains(It.key()))
                Out.Completed.insert(Made.Id, Reopening{It.key(), FCompleted.value(It.key()), Made.List, *Made.Task});
    for (auto It = Plan.ClosedElsewhere.cbegin(); It != Plan.ClosedElsewhere.cend(); ++It)
        for (const Deletion &Made : FState.Deleted)
            if (Made.Id == It.value() && Made.Task && FRead.contains(It.key()))
                Out.Completed.insert(Made.Id, Reopening{It.key(), FRead.value(It.key()).Uid, Made.List, *Made.Task});
    Out.Overridden = Plan.Overridden;
    for (SyncedList &List : Lists) {
        Settle(List);
        KeepState(List);
    }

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
    Out.State.RefusedUids = FRefusedUids;
    Out.State.ReadOnly = FReadOnly;
    Out.State.Troubles = TellTroubles(Out.Notices);
    Out.State.LeftBehind = FLeft;
    // Told in the run that met it: the next runs see the list as this one
    // left it.
    for (const QString &Url : std::as_const(FWentBack))
        Out.Notices << QCoreApplication::translate("SyncEngine", "The list \"%1\" on the server is back as it was at an "
                                                   "earlier sync (restored from a backup?): the tasks it lost since "
                                                   "then are sent to it again, not deleted here.")
                           .arg(NameOf(Url));
    for (const QString &Name : std::as_const(FKeptForOthers))
        Out.Notices << QCoreApplication::translate("SyncEngine", "The list \"%1\" on the server is a calendar that also "
                                                   "holds events: its tasks were completed there, and the calendar "
                                                   "with its events was kept.")
                           .arg(Name);
    for (const QString &Name : std::as_const(FUndeletable))
        Out.Notices << QCoreApplication::translate("SyncEngine", "The server does not let this account delete the "
                                                   "list \"%1\": it comes back with its tasks as they are there.")
                           .arg(Name);
    CountArrived(Window, Plan.Window, Out.Changed);
    CountGone(Window, Plan, Out.Changed);
    Out.Changed.TasksOut = FTasksSent;
    Out.Changed.ListsOut = FListsSent;
    return Out;
}

} // namespace

Result SyncOnce(const Account &Account, const SyncState &State, const QList<LocalList> &Window,
                const std::atomic<bool> *Cancel, const std::function<void(int)> &BeforeRequest,
                const ProgressReport &Report) {
    Result Out;
    if (const QString Refused = RefuseAddress(Account.Server); !Refused.isEmpty()) {
        Out.Error = Refused;
        Out.State = State;
        Out.State.LastError = Refused;
        return Out;
    }
    SyncRun Run(Account, State, Cancel, BeforeRequest, Report);
    if (Report)
        Report({Progress::Looking, 0, 0});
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

Probe TestAccount(const Account &Account, const std::atomic<bool> *Cancel) {
    Probe Out;
    if (const QString Refused = RefuseAddress(Account.Server); !Refused.isEmpty()) {
        Out.Error = Refused;
        return Out;
    }
    CalDavClient Client(Account, Cancel);
    try {
        for (const DavCollection &Collection : Client.Collections(Client.FindHome(), ChangeMarks::None))
            Out.TaskLists += Collection.Tasks ? 1 : 0;
        Out.Ok = true;
    } catch (const Exception &Error) {
        Out.Error = Error.Message();
    }
    return Out;
}

} // namespace Sync

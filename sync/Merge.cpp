#include "Merge.h"

#include "Alignment.h"
#include "SortOrder.h"
#include "TaskMerge.h"

#include <QHash>

#include <algorithm>
#include <deque>
#include <vector>

namespace Sync {

namespace {

// The window's text as the server would hold it: bytes that are not UTF-8
// become replacement characters there, so that is what they are compared as.
QByteArray ServerKey(const AnsiString &text) {
    return QString::fromUtf8(text).toUtf8();
}

QList<AnsiString> Texts(const QList<SyncedTask> &tasks) {
    QList<AnsiString> texts;
    texts.reserve(tasks.size());
    for (const SyncedTask &task : tasks)
        texts.append(task.Text);
    return texts;
}

QList<AnsiString> Names(const QList<LocalList> &lists) {
    QList<AnsiString> names;
    names.reserve(lists.size());
    for (const LocalList &list : lists)
        names.append(list.Name);
    return names;
}

QList<AnsiString> Names(const QList<SyncedList> &lists) {
    QList<AnsiString> names;
    names.reserve(lists.size());
    for (const SyncedList &list : lists)
        names.append(list.Name);
    return names;
}

// The window's side of a list: its texts aligned with the last synced copy.
MergeSide LocalSide(const QList<AnsiString> &base, const QList<AnsiString> &texts, bool serverKeys) {
    MergeSide side;
    side.Base = AlignTexts(base, texts);
    side.Keys.reserve(texts.size());
    side.Changed.reserve(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        side.Keys.append(serverKeys ? ServerKey(texts[i]) : texts[i]);
        side.Changed.append(side.Base[i] >= 0 && texts[i] != base[side.Base[i]]);
    }
    return side;
}

// Whether the window's list is still the last synced copy.
bool Unchanged(const SyncedList &base, const LocalList &window) {
    if (window.Name != base.Name || window.Tasks.size() != base.Tasks.size())
        return false;
    for (qsizetype i = 0; i < base.Tasks.size(); ++i)
        if (window.Tasks[i] != base.Tasks[i].Text)
            return false;
    return true;
}

// Whether the server's collection is still the last synced copy: the same
// CTag or sync token, or else the same name and the same open tasks with the
// same texts (a change of order alone does not count).
bool Unchanged(const SyncedList &base, const RemoteList &server) {
    if (!base.CTag.isEmpty() && base.CTag == server.CTag)
        return true;
    if (!base.SyncToken.isEmpty() && base.SyncToken == server.SyncToken)
        return true;
    if (server.Name != base.DisplayName)
        return false;
    QHash<QString, QString> open;
    for (const RemoteTask &task : server.Tasks)
        if (task.Open)
            open.insert(task.Uid, task.Summary);
    if (open.size() != base.Tasks.size())
        return false;
    for (const SyncedTask &task : base.Tasks) {
        const auto it = open.constFind(task.Uid);
        if (it == open.constEnd() || *it != task.Summary)
            return false;
    }
    return true;
}

// One list's plan. Base, Window and Server may each be missing: no base for
// a list new on both sides, no window for a list that comes from the server
// alone, no server for a list that gets a new collection.
struct ListPlanner {
    const SyncedList *Base = nullptr;
    const LocalList *Window = nullptr;
    const RemoteList *Server = nullptr;
    bool TrustMissing = true;

    void Plan(SyncPlan &plan) const {
        static const SyncedList noBase;
        static const LocalList noWindow;
        static const RemoteList noServer;
        const SyncedList &base = Base ? *Base : noBase;
        const LocalList &window = Window ? *Window : noWindow;
        const RemoteList &server = Server ? *Server : noServer;

        // The server's open tasks in its order, each UID once.
        QList<const RemoteTask *> open;
        QHash<QString, const RemoteTask *> byUid;
        for (const RemoteTask &task : server.Tasks) {
            const auto it = byUid.constFind(task.Uid);
            if (it == byUid.constEnd() || ServerOrderLess(task, **it))
                byUid.insert(task.Uid, &task);
        }
        for (const RemoteTask *task : std::as_const(byUid))
            if (task->Open)
                open.append(task);
        std::sort(open.begin(), open.end(),
                  [](const RemoteTask *a, const RemoteTask *b) { return ServerOrderLess(*a, *b); });

        const QList<AnsiString> baseTexts = Texts(base.Tasks);
        const MergeSide windowSide = LocalSide(baseTexts, window.Tasks, true);
        QHash<QString, int> baseByUid;
        for (int i = 0; i < base.Tasks.size(); ++i)
            baseByUid.insert(base.Tasks[i].Uid, i);
        MergeSide serverSide;
        for (const RemoteTask *task : std::as_const(open)) {
            const int b = baseByUid.value(task->Uid, -1);
            serverSide.Keys.append(task->Summary.toUtf8());
            serverSide.Base.append(b);
            serverSide.Changed.append(b >= 0 && task->Summary != base.Tasks[b].Summary);
        }
        QList<bool> missing(base.Tasks.size(), false);
        if (!TrustMissing || !Server)
            for (int i = 0; i < base.Tasks.size(); ++i)
                missing[i] = !byUid.contains(base.Tasks[i].Uid);

        const TaskMerge merged = MergeTasks(int(base.Tasks.size()), windowSide, serverSide, missing);

        PlannedList planned;
        planned.List.Url = server.Url;
        planned.List.SyncToken = server.SyncToken;
        planned.List.CTag = server.CTag;
        PlanName(planned);
        QList<std::optional<qint64>> sortOrders;
        for (const MergedTask &m : merged.Tasks) {
            PlannedTask task;
            const RemoteTask *remote = m.B >= 0 ? open[m.B] : nullptr;
            if (remote) {
                task.Task.Uid = remote->Uid;
                task.Task.Href = remote->Href;
                task.Task.ETag = remote->ETag;
            }
            if (m.TextFromB) {
                task.Task.Text = remote->Summary.toUtf8();
                task.Task.Summary = remote->Summary;
            } else {
                task.Task.Text = window.Tasks[m.A];
                task.Task.Summary = QString::fromUtf8(task.Task.Text);
            }
            // A new VTODO, or one whose text changed, is written.
            task.Put = !remote || task.Task.Summary != remote->Summary;
            sortOrders.append(remote ? remote->SortOrder : std::nullopt);
            planned.Tasks.append(task);
        }
        const QList<qint64> places = AssignSortOrders(sortOrders);
        LocalList shown{planned.List.Name, {}};
        shown.Tasks.reserve(planned.Tasks.size());
        for (qsizetype i = 0; i < planned.Tasks.size(); ++i) {
            SyncedTask &task = planned.Tasks[i].Task;
            task.SortOrder = places[i];
            if (sortOrders[i] != places[i])
                planned.Tasks[i].Put = true;
            planned.List.Tasks.append(task);
            shown.Tasks.append(task.Text);
        }
        for (const int i : merged.DeleteOnB) {
            SyncedTask done = base.Tasks[i];
            const RemoteTask *remote = byUid.value(done.Uid);
            done.Href = remote->Href;
            done.ETag = remote->ETag;
            plan.Complete.append(done);
        }
        plan.Window.append(shown);
        plan.Lists.append(planned);
    }

    // A rename in the window wins over one on the server.
    void PlanName(PlannedList &planned) const {
        SyncedList &list = planned.List;
        if (!Server) {
            list.Name = Window->Name;
            list.DisplayName = QString::fromUtf8(list.Name);
        } else if (!Window) {
            list.Name = Server->Name.toUtf8();
            list.DisplayName = Server->Name;
        } else if (Base && Window->Name == Base->Name && Server->Name != Base->DisplayName) {
            list.Name = Server->Name.toUtf8();
            list.DisplayName = Server->Name;
        } else {
            list.Name = Window->Name;
            const QString shown = QString::fromUtf8(list.Name);
            list.DisplayName = shown == Server->Name ? Server->Name : shown;
            planned.Rename = list.DisplayName != Server->Name;
        }
    }
};

// Lists new on the server, each name's in a fixed order, taken by name.
class NewOnServer {
public:
    NewOnServer(const QList<RemoteList> &server, const std::vector<char> &known) {
        for (int s = 0; s < server.size(); ++s)
            if (!known[s])
                FOrder.push_back(s);
        std::sort(FOrder.begin(), FOrder.end(), [&](int a, int b) {
            return server[a].Name != server[b].Name ? server[a].Name < server[b].Name
                                                    : server[a].Url < server[b].Url;
        });
        for (const int s : FOrder)
            FByName[server[s].Name].push_back(s);
        FTaken.assign(server.size(), 0);
    }
    // The first new list of that name not taken yet, or -1.
    int Take(const QString &name) {
        const auto it = FByName.find(name);
        if (it == FByName.end() || it->empty())
            return -1;
        const int s = it->front();
        it->pop_front();
        FTaken[s] = 1;
        return s;
    }
    // Those not taken, in their fixed order.
    std::vector<int> Rest() const {
        std::vector<int> rest;
        for (const int s : FOrder)
            if (!FTaken[s])
                rest.push_back(s);
        return rest;
    }

private:
    std::vector<int> FOrder;
    QHash<QString, std::deque<int>> FByName;
    std::vector<char> FTaken;
};

// MergeLocal's rules for one list that both sides hold.
LocalList MergeLocalList(const LocalList *base, const LocalList &mine, const LocalList &theirs) {
    static const LocalList noBase;
    const LocalList &b = base ? *base : noBase;
    const MergeSide mySide = LocalSide(b.Tasks, mine.Tasks, false);
    const MergeSide theirSide = LocalSide(b.Tasks, theirs.Tasks, false);
    const TaskMerge merged = MergeTasks(int(b.Tasks.size()), mySide, theirSide, {});
    LocalList result;
    result.Name = base && mine.Name == base->Name ? theirs.Name : mine.Name;
    result.Tasks.reserve(merged.Tasks.size());
    for (const MergedTask &m : merged.Tasks)
        result.Tasks.append(m.TextFromB ? theirs.Tasks[m.B] : mine.Tasks[m.A]);
    return result;
}

} // namespace

SyncPlan PlanSync(const QList<SyncedList> &Base, const QList<LocalList> &Window,
                  const QList<RemoteList> &Server, bool TrustMissing) {
    // Base and server: by the collection's address.
    QHash<QString, int> serverByUrl;
    for (int s = 0; s < Server.size(); ++s)
        serverByUrl.insert(Server[s].Url, s);
    std::vector<int> serverOfBase(Base.size(), -1);
    std::vector<char> serverKnown(Server.size(), 0);
    for (int b = 0; b < Base.size(); ++b) {
        const int s = serverByUrl.value(Base[b].Url, -1);
        if (s >= 0 && !serverKnown[s]) {
            serverOfBase[b] = s;
            serverKnown[s] = 1;
        }
    }
    // Base and window: by name, then renames.
    const QList<int> baseOfWindow = MatchNames(Names(Base), Names(Window));
    std::vector<int> windowOfBase(Base.size(), -1);
    for (int w = 0; w < Window.size(); ++w)
        if (baseOfWindow[w] >= 0)
            windowOfBase[baseOfWindow[w]] = w;
    // A collection the last sync does not know, with the name of a window
    // list that has none on the server, is that list's: added on both sides,
    // or created by a sync that was cut off before it was remembered.
    NewOnServer newOnServer(Server, serverKnown);
    std::vector<int> serverOfWindow(Window.size(), -1);
    for (int w = 0; w < Window.size(); ++w) {
        const int b = baseOfWindow[w];
        serverOfWindow[w] = b >= 0 && serverOfBase[b] >= 0
                                ? serverOfBase[b]
                                : newOnServer.Take(QString::fromUtf8(Window[w].Name));
    }

    SyncPlan plan;
    for (int w = 0; w < Window.size(); ++w) {
        const int b = baseOfWindow[w], s = serverOfWindow[w];
        ListPlanner list;
        list.Window = &Window[w];
        list.TrustMissing = TrustMissing;
        if (s >= 0) {
            list.Base = b >= 0 ? &Base[b] : nullptr;
            list.Server = &Server[s];
        } else if (b >= 0 && TrustMissing && Unchanged(Base[b], Window[w])) {
            continue; // deleted on the server, not changed in the window
        }
        // Otherwise new in the window, changed in the window while deleted
        // on the server, or lost by the server: a new collection with the
        // window's tasks.
        list.Plan(plan);
    }
    // Deleted in the window: deleted on the server too unless it changed
    // there; then it comes back with the server's tasks.
    for (int b = 0; b < Base.size(); ++b) {
        const int s = serverOfBase[b];
        if (windowOfBase[b] >= 0 || s < 0)
            continue;
        if (Unchanged(Base[b], Server[s])) {
            SyncedList gone = Base[b];
            gone.SyncToken = Server[s].SyncToken;
            gone.CTag = Server[s].CTag;
            plan.DeleteLists.append(gone);
        } else {
            ListPlanner{nullptr, nullptr, &Server[s], TrustMissing}.Plan(plan);
        }
    }
    for (const int s : newOnServer.Rest())
        ListPlanner{nullptr, nullptr, &Server[s], TrustMissing}.Plan(plan);
    return plan;
}

QList<LocalList> MergeLocal(const QList<LocalList> &Base, const QList<LocalList> &Mine,
                            const QList<LocalList> &Theirs) {
    const QList<int> baseOfMine = MatchNames(Names(Base), Names(Mine));
    const QList<int> baseOfTheirs = MatchNames(Names(Base), Names(Theirs));
    std::vector<int> mineOfBase(Base.size(), -1), theirsOfBase(Base.size(), -1);
    for (int m = 0; m < Mine.size(); ++m)
        if (baseOfMine[m] >= 0)
            mineOfBase[baseOfMine[m]] = m;
    for (int t = 0; t < Theirs.size(); ++t)
        if (baseOfTheirs[t] >= 0)
            theirsOfBase[baseOfTheirs[t]] = t;
    // Lists new on both sides with the same name are one list.
    QHash<AnsiString, std::deque<int>> newTheirs;
    for (int t = 0; t < Theirs.size(); ++t)
        if (baseOfTheirs[t] < 0)
            newTheirs[Theirs[t].Name].push_back(t);
    std::vector<char> theirsTaken(Theirs.size(), 0);

    QList<LocalList> result;
    for (int m = 0; m < Mine.size(); ++m) {
        const int b = baseOfMine[m];
        int t = b >= 0 ? theirsOfBase[b] : -1;
        if (b < 0) {
            const auto it = newTheirs.find(Mine[m].Name);
            if (it != newTheirs.end() && !it->empty()) {
                t = it->front();
                it->pop_front();
            }
        }
        if (t >= 0) {
            theirsTaken[t] = 1;
            result.append(MergeLocalList(b >= 0 ? &Base[b] : nullptr, Mine[m], Theirs[t]));
        } else if (b < 0 || Mine[m] != Base[b]) {
            result.append(Mine[m]); // new here, or changed here and deleted there
        }
    }
    // Deleted here: gone unless changed there.
    for (int b = 0; b < Base.size(); ++b) {
        const int t = theirsOfBase[b];
        if (mineOfBase[b] < 0 && t >= 0 && Theirs[t] != Base[b]) {
            theirsTaken[t] = 1;
            result.append(Theirs[t]);
        }
    }
    for (int t = 0; t < Theirs.size(); ++t)
        if (!theirsTaken[t] && baseOfTheirs[t] < 0)
            result.append(Theirs[t]);
    return result;
}

} // namespace Sync

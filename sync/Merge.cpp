#include "Merge.h"

#include "Alignment.h"
#include "NameOrder.h"
#include "SortOrder.h"
#include "TaskMerge.h"
#include "TaskText.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <type_traits>
#include <cstdlib>
#include <deque>
#include <vector>

// The rules, where the window gives only names and texts in order:
// - Lists: the last synced copy and the server by the collection's address;
//   the copy and the window by name (the k-th of a name with the k-th).
//   A window list without one takes a collection the copy does not know of
//   its name (added on both sides, or created by a sync cut off before it
//   was remembered), best fit by shared texts; the lists left over are
//   renames, paired by the texts they share with what either side holds for
//   each, then in order.
// - A rename in the window wins over one on the server.
// - Only what the person deleted in the window counts as deleted there (see
//   Deletions); whatever else the window lacks of the last synced copy comes
//   back, as if the window had kept it unchanged.
// - A list deleted in the window is deleted on the server when the server's
//   copy holds nothing new (same name, and same CTag or sync token or no
//   open task but the last synced ones, unchanged; tasks completed or gone
//   and a new order are no change), else it comes back with the server's
//   open tasks. One deleted on the server leaves the window unless changed
//   there; then it is uploaded again, whole, as a new collection. A list the
//   server lost, when missing is not trusted, is uploaded again likewise.
// - Tasks: see MergeTasks. Of a task changed to different texts on both
//   sides, the server's text keeps the VTODO: the phone that changed it
//   keeps its own task untouched and needs no PUT; the window's text is the
//   new VTODO, placed before it.
// - A task completed or deleted on the server and changed in the window is
//   uploaded as a new VTODO, so the phone's record of what it completed
//   stays as it is.
// - Every task gets an X-APPLE-SORT-ORDER (see AssignSortOrders); a task
//   the phone added without one is given one, once.
namespace Sync {

namespace {

// One field of each element, in order.
template <typename T, typename Pick>
auto Each(const QList<T> &items, Pick pick) {
    QList<std::decay_t<decltype(pick(items.front()))>> picked;
    picked.reserve(items.size());
    for (const T &item : items)
        picked.append(pick(item));
    return picked;
}

QList<AnsiString> Texts(const QList<SyncedTask> &tasks) {
    return Each(tasks, [](const SyncedTask &task) { return task.Text; });
}
template <typename List>
QList<AnsiString> Names(const QList<List> &lists) {
    return Each(lists, [](const List &list) { return list.Name; });
}
QList<QList<AnsiString>> TaskTexts(const QList<LocalList> &lists) {
    return Each(lists, [](const LocalList &list) { return list.Tasks; });
}
QList<QList<AnsiString>> TaskTexts(const QList<SyncedList> &lists) {
    return Each(lists, [](const SyncedList &list) { return Texts(list.Tasks); });
}
QList<QString> Uids(const QList<SyncedTask> &tasks) {
    return Each(tasks, [](const SyncedTask &task) { return task.Uid; });
}
QList<QString> Urls(const QList<SyncedList> &lists) {
    return Each(lists, [](const SyncedList &list) { return list.Url; });
}

// The window's side of a list: its texts aligned with the last synced copy,
// the base tasks the person deleted (gone, counted by text; goneAt, one by
// one) never taken for the window's edits.
MergeSide LocalSide(const QList<AnsiString> &base, const QList<AnsiString> &texts,
                    const QHash<AnsiString, int> &gone = {}, const QList<bool> &goneAt = {}) {
    MergeSide side;
    side.Base = AlignTexts(base, texts, gone, goneAt);
    side.Keys.reserve(texts.size());
    side.Changed.reserve(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        side.Keys.append(texts[i]);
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

// A list's name on the server, byte for byte where it keeps them.
AnsiString NameBytes(const RemoteList &server) {
    return server.ExactName.value_or(server.Name.toUtf8());
}

// Whether the server's name of a list is not the one the last sync left:
// its display name, or the exact bytes kept beside it.
bool RenamedThere(const SyncedList &base, const RemoteList &server) {
    return server.Name != base.DisplayName || (server.ExactName && *server.ExactName != base.Name);
}

// Whether the server's collection holds nothing the last synced copy did
// not: the same name, and the same CTag or sync token, or else no open task
// but the copy's, each with its text. Tasks completed or deleted there since
// do not count, nor does a change of order: a deletion of the list does the
// same to them, so one cut off after completing some of its tasks goes on.
// The name is compared first: some servers keep the token when a
// collection is renamed.
bool NothingNewThere(const SyncedList &base, const RemoteList &server) {
    if (RenamedThere(base, server))
        return false;
    if (!base.CTag.isEmpty() && base.CTag == server.CTag)
        return true;
    if (!base.SyncToken.isEmpty() && base.SyncToken == server.SyncToken)
        return true;
    QHash<QString, QString> synced;
    for (const SyncedTask &task : base.Tasks)
        synced.insert(task.Uid, task.Summary);
    for (const RemoteTask &task : server.Tasks) {
        if (!task.Open)
            continue;
        const auto it = synced.constFind(task.Uid);
        if (it == synced.constEnd() || *it != task.Summary)
            return false;
    }
    return true;
}

// Whether the collection of a list the person deleted holds, beside the
// old tasks all closed, only tasks of the window's list made anew under its
// name: the sync that deleted it wrote that list there and was cut off
// before it could remember so.
bool TakenOverThere(const SyncedList &base, const RemoteList &server, const LocalList &anew) {
    if (anew.Name != base.Name || RenamedThere(base, server))
        return false;
    QSet<QString> old;
    for (const SyncedTask &task : base.Tasks)
        old.insert(task.Uid);
    QHash<AnsiString, int> held;
    for (const AnsiString &text : anew.Tasks)
        ++held[text];
    for (const RemoteTask &task : server.Tasks)
        if (task.Open && (old.contains(task.Uid) || --held[task.Text] < 0))
            return false;
    return true;
}

// The person's deletions, each one taken by one list or task of the last
// synced copy at most. Without any (nullptr), every list and task the window
// lacks is taken as deleted. A deletion that names what it took (a known
// address or UID of the last synced copy; with byPlace, a place that still
// holds its text) takes that one alone; the others are told by names and
// texts.
class Deletions {
public:
    Deletions(const QList<Deletion> *deleted, const QList<SyncedList> &base = {},
              bool byPlace = false)
        : FDeleted(deleted), FByPlace(byPlace) {
        if (FDeleted)
            FTaken.assign(FDeleted->size(), 0);
        for (const SyncedList &list : base) {
            FUrls.insert(list.Url);
            for (const SyncedTask &task : list.Tasks)
                FUids.insert(task.Uid);
        }
    }
    // The deletion of a base list the window lacks: the one of its address;
    // else one of its name, or one with its tasks (a list renamed in the
    // window, then deleted), that names no other list.
    std::optional<quint64> TakeList(const AnsiString &name, const QList<AnsiString> &texts,
                                    const QString &url = {}) {
        if (!url.isEmpty())
            if (const auto id = Take([&](const Deletion &d) { return !d.Task && d.Url == url; }))
                return id;
        return Take([&](const Deletion &d) {
            return !d.Task && !FUrls.contains(d.Url) &&
                   (d.List == name || (!texts.isEmpty() && d.Tasks == texts));
        });
    }
    // Of a base list's tasks (texts, uids), those that deletions not taken
    // yet name; the window's list is named shown, the last synced one synced.
    QList<bool> TasksGoneAt(const AnsiString &shown, const AnsiString &synced,
                            const QList<AnsiString> &texts, const QList<QString> &uids) const {
        QList<bool> at(texts.size(), false);
        if (FDeleted)
            for (qsizetype i = 0; i < FDeleted->size(); ++i)
                if (const int named = FTaken[i] ? -1 : Named((*FDeleted)[i], shown, synced, texts, uids);
                    named >= 0)
                    at[named] = true;
        return at;
    }
    // How many deletions not taken yet that name no task each task text has
    // in the window's list; none without deletions.
    QHash<AnsiString, int> TasksGone(const AnsiString &shown, const AnsiString &synced,
                                     const QList<AnsiString> &texts) const {
        QHash<AnsiString, int> gone;
        if (FDeleted)
            for (qsizetype i = 0; i < FDeleted->size(); ++i)
                if (!FTaken[i] && ByText((*FDeleted)[i], shown, synced, texts))
                    ++gone[*(*FDeleted)[i].Task];
        return gone;
    }
    // The deletion of the base task at index of a list (texts, uids) that
    // the window's list lacks.
    std::optional<quint64> TakeTask(const AnsiString &shown, const AnsiString &synced,
                                    const QList<AnsiString> &texts, const QList<QString> &uids,
                                    int index) {
        if (const auto id = Take([&](const Deletion &d) {
                return Named(d, shown, synced, texts, uids) == index;
            }))
            return id;
        return Take([&](const Deletion &d) {
            return ByText(d, shown, synced, texts) && *d.Task == texts[index];
        });
    }
    bool Recorded() const { return FDeleted != nullptr; }

private:
    static bool TaskFits(const Deletion &d, const AnsiString &shown, const AnsiString &synced) {
        return d.Task && (d.List == shown || d.List == synced);
    }
    bool PlaceFits(const Deletion &d, const AnsiString &shown, const AnsiString &synced,
                   const QList<AnsiString> &texts) const {
        return FByPlace && d.Place >= 0 && d.Place < texts.size() && TaskFits(d, shown, synced) &&
               texts[d.Place] == *d.Task;
    }
    // The index of the task of the list that d names, or -1.
    int Named(const Deletion &d, const AnsiString &shown, const AnsiString &synced,
              const QList<AnsiString> &texts, const QList<QString> &uids) const {
        if (!d.Task)
            return -1;
        if (!d.Uid.isEmpty() && FUids.contains(d.Uid))
            return int(uids.indexOf(d.Uid));
        return PlaceFits(d, shown, synced, texts) ? d.Place : -1;
    }
    // Whether d is told by its text and list in the window's list.
    bool ByText(const Deletion &d, const AnsiString &shown, const AnsiString &synced,
                const QList<AnsiString> &texts) const {
        return TaskFits(d, shown, synced) && !(!d.Uid.isEmpty() && FUids.contains(d.Uid)) &&
               !PlaceFits(d, shown, synced, texts);
    }
    template <typename Fits>
    std::optional<quint64> Take(Fits fits) {
        if (!FDeleted)
            return 0;
        for (qsizetype i = 0; i < FDeleted->size(); ++i)
            if (!FTaken[i] && fits((*FDeleted)[i])) {
                FTaken[i] = 1;
                return (*FDeleted)[i].Id;
            }
        return std::nullopt;
    }

    const QList<Deletion> *FDeleted;
    bool FByPlace;
    std::vector<char> FTaken;
    QSet<QString> FUrls, FUids;
};

// The window's list with the base tasks it lacks but the person did not
// delete put back, each after the task that precedes it in the base. Lost[i]
// tells the tasks put back; deletionOfBase the deletion of each base task
// the person deleted (-1 for the others), and goneAt tells those when the
// deletions were recorded. A task the person deleted is never taken for
// one the window added.
LocalList WithLostTasks(const SyncedList &base, const LocalList &window, Deletions &deletions,
                        QList<bool> &lost, std::vector<qint64> &deletionOfBase,
                        QList<bool> &goneAt) {
    const QList<AnsiString> texts = Texts(base.Tasks);
    const QList<QString> uids = Uids(base.Tasks);
    const QList<int> baseOf =
        AlignTexts(texts, window.Tasks, deletions.TasksGone(window.Name, base.Name, texts),
                   deletions.TasksGoneAt(window.Name, base.Name, texts, uids));
    std::vector<int> windowOfBase(base.Tasks.size(), -1);
    for (int i = 0; i < baseOf.size(); ++i)
        if (baseOf[i] >= 0)
            windowOfBase[baseOf[i]] = i;
    // Base tasks to put back, by the window task they follow (-1: first).
    std::vector<std::vector<int>> after(window.Tasks.size() + 1);
    int anchor = -1;
    for (int b = 0; b < base.Tasks.size(); ++b) {
        if (windowOfBase[b] >= 0) {
            anchor = windowOfBase[b];
            continue;
        }
        if (const auto id = deletions.TakeTask(window.Name, base.Name, texts, uids, b)) {
            deletionOfBase[b] = qint64(*id);
            goneAt[b] = deletions.Recorded();
        } else
            after[anchor + 1].push_back(b);
    }
    LocalList filled{window.Name, {}};
    lost.clear();
    for (int i = -1; i < int(window.Tasks.size()); ++i) {
        if (i >= 0) {
            filled.Tasks.append(window.Tasks[i]);
            lost.append(false);
        }
        for (const int b : after[i + 1]) {
            filled.Tasks.append(base.Tasks[b].Text);
            lost.append(true);
        }
    }
    return filled;
}

// One list's plan. Base, Window and Server may each be missing: no base for
// a list new on both sides, no window for a list that comes from the server
// alone, no server for a list that gets a new collection.
struct ListPlanner {
    const SyncedList *Base = nullptr;
    const LocalList *Window = nullptr;
    const RemoteList *Server = nullptr;
    bool TrustMissing = true;

    void Plan(SyncPlan &plan, Deletions &deletions, const QList<Reopening> &reopened = {}) const {
        static const SyncedList noBase;
        static const LocalList noWindow;
        static const RemoteList noServer;
        const SyncedList &base = Base ? *Base : noBase;
        const RemoteList &server = Server ? *Server : noServer;
        QList<bool> lost;
        std::vector<qint64> deletionOfBase(base.Tasks.size(), -1);
        QList<bool> goneAt(base.Tasks.size(), false);
        const LocalList window = !Window ? noWindow
                                 : Base  ? WithLostTasks(base, *Window, deletions, lost, deletionOfBase, goneAt)
                                         : *Window;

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
        const MergeSide windowSide = LocalSide(baseTexts, window.Tasks, {}, goneAt);
        QHash<QString, int> baseByUid;
        for (int i = 0; i < base.Tasks.size(); ++i)
            baseByUid.insert(base.Tasks[i].Uid, i);
        MergeSide serverSide;
        for (const RemoteTask *task : std::as_const(open)) {
            const int b = baseByUid.value(task->Uid, -1);
            serverSide.Keys.append(task->Text);
            serverSide.Base.append(b);
            serverSide.Changed.append(b >= 0 && task->Text != base.Tasks[b].Text);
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
        sortOrders.reserve(merged.Tasks.size());
        planned.Tasks.reserve(merged.Tasks.size());
        planned.List.Tasks.reserve(merged.Tasks.size());
        std::vector<char> reopenTaken(reopened.size(), 0);
        for (const MergedTask &m : merged.Tasks) {
            PlannedTask task;
            const RemoteTask *remote = m.B >= 0 ? open[m.B] : nullptr;
            if (remote) {
                task.Task.Uid = remote->Uid;
                task.Task.Href = remote->Href;
                task.Task.ETag = remote->ETag;
            }
            if (m.TextFromB) {
                task.Task.Text = remote->Text;
                task.Task.Summary = remote->Summary;
            } else {
                task.Task.Text = window.Tasks[m.A];
                task.Task.Summary = ReadableText(task.Task.Text);
                if (m.A < lost.size() && lost[m.A])
                    ++plan.RestoredTasks;
            }
            // A task new to the server that the person brought back after a
            // sync completed it: that VTODO again.
            for (qsizetype r = 0; !remote && r < reopened.size(); ++r) {
                if (reopenTaken[r] || reopened[r].List != window.Name || reopened[r].Text != task.Task.Text)
                    continue;
                reopenTaken[r] = 1;
                task.Task.Uid = reopened[r].Uid;
                task.Task.Href = reopened[r].Href;
                task.Reopen = true;
            }
            // A new VTODO, or one whose text changed, is written.
            task.Put = !remote || task.Task.Text != remote->Text;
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
        // The person's deletions of tasks another device changed (they are
        // back) or completed first.
        std::vector<char> kept(base.Tasks.size(), 0);
        for (const MergedTask &m : merged.Tasks)
            if (m.B >= 0 && serverSide.Base[m.B] >= 0)
                kept[serverSide.Base[m.B]] = 1;
        for (int i = 0; i < base.Tasks.size(); ++i) {
            if (deletionOfBase[i] <= 0)
                continue;
            const RemoteTask *remote = byUid.value(base.Tasks[i].Uid);
            if (kept[i])
                plan.Overridden.append(quint64(deletionOfBase[i]));
            else if (remote && !remote->Open)
                plan.ClosedElsewhere.insert(remote->Href, quint64(deletionOfBase[i]));
        }
        for (const int i : merged.DeleteOnB) {
            SyncedTask done = base.Tasks[i];
            const RemoteTask *remote = byUid.value(done.Uid);
            done.Href = remote->Href;
            done.ETag = remote->ETag;
            plan.Complete.append(done);
            if (deletionOfBase[i] > 0)
                plan.DeletionOf.insert(done.Href, quint64(deletionOfBase[i]));
        }
        plan.Window.append(shown);
        plan.Lists.append(planned);
    }

    // A rename in the window wins over one on the server.
    void PlanName(PlannedList &planned) const {
        SyncedList &list = planned.List;
        if (!Server) {
            list.Name = Window->Name;
            list.DisplayName = ReadableText(list.Name);
        } else if (!Window || (Base && Window->Name == Base->Name && RenamedThere(*Base, *Server))) {
            list.Name = NameBytes(*Server);
            list.DisplayName = Server->Name;
        } else {
            list.Name = Window->Name;
            const QString shown = ReadableText(list.Name);
            list.DisplayName = shown == Server->Name ? Server->Name : shown;
            // The bytes too, when the window changed them, or when the
            // server's name is not yet this one (a list matched by name).
            planned.Rename = list.DisplayName != Server->Name ||
                             (list.Name != NameBytes(*Server) && (!Base || Window->Name != Base->Name));
        }
    }
};

// How many of a window list's texts a server list holds, repeats counted.
qsizetype SharedTexts(const QList<AnsiString> &texts, const RemoteList &server) {
    QHash<QByteArray, qsizetype> counts;
    for (const RemoteTask &task : server.Tasks)
        if (task.Open)
            ++counts[task.Text];
    qsizetype shared = 0;
    for (const AnsiString &text : texts) {
        const auto it = counts.find(text);
        if (it != counts.end() && *it > 0) {
            --*it;
            ++shared;
        }
    }
    return shared;
}

// The order new lists arrive in: the place the other devices gave them,
// those without one after, by name as the list pane sorts names.
bool NewListLess(const RemoteList &a, const RemoteList &b) {
    if (a.Order.has_value() != b.Order.has_value())
        return a.Order.has_value();
    if (a.Order && *a.Order != *b.Order)
        return *a.Order < *b.Order;
    if (const int byName = NameOrder::Compare(a.Name.toUtf8(), b.Name.toUtf8()))
        return byName < 0;
    return a.Name != b.Name ? a.Name < b.Name : a.Url < b.Url;
}

// Lists new on the server, taken by name.
class NewOnServer {
public:
    NewOnServer(const QList<RemoteList> &server, const std::vector<char> &known) : FServer(server) {
        for (int s = 0; s < server.size(); ++s)
            if (!known[s])
                FOrder.push_back(s);
        std::sort(FOrder.begin(), FOrder.end(), [&](int a, int b) { return NewListLess(server[a], server[b]); });
        for (const int s : FOrder)
            FByName[server[s].Name].push_back(s);
        FTaken.assign(server.size(), 0);
    }
    // Gives each of the window lists in Which the new list of its name that
    // fits it best, if any is left: most of its texts, then nearest in size,
    // then the first in a fixed order; so that two lists of one name each
    // find their own. serverOfWindow is filled for those that get one.
    void Assign(const QList<LocalList> &window, const std::vector<int> &which,
                std::vector<int> &serverOfWindow) {
        struct Pair {
            qsizetype Shared, SizeGap;
            int Rank, Window, Server;
        };
        std::vector<Pair> pairs;
        for (const int w : which) {
            const auto it = FByName.constFind(ReadableText(window[w].Name));
            if (it == FByName.constEnd())
                continue;
            for (qsizetype rank = 0; rank < qsizetype(it->size()); ++rank) {
                const int s = (*it)[rank];
                if (FTaken[s])
                    continue;
                // Beyond a few thousand pairs the texts are not compared.
                const bool compare = which.size() * it->size() <= 4096;
                const RemoteList &list = FServer[s];
                const qsizetype open = std::count_if(list.Tasks.begin(), list.Tasks.end(),
                                                     [](const RemoteTask &t) { return t.Open; });
                pairs.push_back({compare ? SharedTexts(window[w].Tasks, list) : 0,
                                 compare ? std::abs(open - window[w].Tasks.size()) : 0,
                                 int(rank), w, s});
            }
        }
        std::sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) {
            if (a.Shared != b.Shared)
                return a.Shared > b.Shared;
            if (a.SizeGap != b.SizeGap)
                return a.SizeGap < b.SizeGap;
            return a.Window != b.Window ? a.Window < b.Window : a.Rank < b.Rank;
        });
        for (const Pair &pair : pairs) {
            if (FTaken[pair.Server] || serverOfWindow[pair.Window] >= 0)
                continue;
            FTaken[pair.Server] = 1;
            serverOfWindow[pair.Window] = pair.Server;
        }
    }
    // Those not taken, by name and address.
    std::vector<int> Rest() const {
        std::vector<int> rest;
        for (const int s : FOrder)
            if (!FTaken[s])
                rest.push_back(s);
        return rest;
    }

private:
    const QList<RemoteList> &FServer;
    std::vector<int> FOrder;
    QHash<QString, std::vector<int>> FByName;
    std::vector<char> FTaken;
};

// MergeLocal's rules for one list that both sides hold. The tasks the
// person deleted meanwhile are never taken for ones added in their stead;
// the deletions of those Theirs changed go to overridden.
LocalList MergeLocalList(const LocalList *base, const LocalList &mine, const LocalList &theirs,
                         Deletions &deletions, QList<quint64> &overridden) {
    static const LocalList noBase;
    const LocalList &b = base ? *base : noBase;
    const MergeSide mySide =
        LocalSide(b.Tasks, mine.Tasks, deletions.TasksGone(mine.Name, b.Name, b.Tasks),
                  deletions.TasksGoneAt(mine.Name, b.Name, b.Tasks, {}));
    const MergeSide theirSide = LocalSide(b.Tasks, theirs.Tasks);
    const TaskMerge merged = MergeTasks(int(b.Tasks.size()), mySide, theirSide, {});
    LocalList result;
    result.Name = base && mine.Name == base->Name ? theirs.Name : mine.Name;
    result.Tasks.reserve(merged.Tasks.size());
    std::vector<char> held(b.Tasks.size(), 0), kept(b.Tasks.size(), 0);
    for (const int i : mySide.Base)
        if (i >= 0)
            held[i] = 1;
    for (const MergedTask &m : merged.Tasks) {
        result.Tasks.append(m.TextFromB ? theirs.Tasks[m.B] : mine.Tasks[m.A]);
        if (m.B >= 0 && theirSide.Base[m.B] >= 0)
            kept[theirSide.Base[m.B]] = 1;
    }
    for (qsizetype i = 0; i < b.Tasks.size(); ++i)
        if (!held[i])
            if (const auto id = deletions.TakeTask(mine.Name, b.Name, b.Tasks, {}, int(i)); id && *id && kept[i])
                overridden.append(*id);
    return result;
}

// The base lists the person deleted on one side, each with its deletion:
// first those the side holds no list of that name for (a deletion of its
// name, or one with its tasks), then those whose name the side holds again:
// that list was made anew after the deletion (Ctrl+Z forgets a deletion),
// so it no longer continues the base list. None without recorded deletions.
std::vector<std::optional<quint64>> TakeDeletedLists(const QList<AnsiString> &baseNames,
                                                     const QList<QList<AnsiString>> &baseTexts,
                                                     const QList<QString> &baseUrls,
                                                     QList<int> &baseOfSide, Deletions &deletions) {
    const auto url = [&](qsizetype b) { return b < baseUrls.size() ? baseUrls[b] : QString(); };
    std::vector<std::optional<quint64>> deleted(baseNames.size());
    if (!deletions.Recorded())
        return deleted;
    std::vector<int> sideOfBase(baseNames.size(), -1);
    for (int s = 0; s < baseOfSide.size(); ++s)
        if (baseOfSide[s] >= 0)
            sideOfBase[baseOfSide[s]] = s;
    for (qsizetype b = 0; b < baseNames.size(); ++b)
        if (sideOfBase[b] < 0)
            deleted[b] = deletions.TakeList(baseNames[b], baseTexts[b], url(b));
    for (qsizetype b = 0; b < baseNames.size(); ++b)
        if (sideOfBase[b] >= 0)
            if ((deleted[b] = deletions.TakeList(baseNames[b], {}, url(b))))
                baseOfSide[sideOfBase[b]] = -1;
    return deleted;
}

QList<bool> Which(const std::vector<std::optional<quint64>> &deleted) {
    QList<bool> which;
    for (const auto &d : deleted)
        which.append(d.has_value());
    return which;
}

} // namespace

SyncPlan PlanSync(const QList<SyncedList> &Base, const QList<LocalList> &Window,
                  const QList<RemoteList> &Server, bool TrustMissing,
                  const QList<Deletion> *Deleted, const QList<Reopening> &Reopened) {
    Deletions deletions(Deleted, Base);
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
    // Base and window: by name. A collection the last sync does not know,
    // with the name of a window list that has none on the server, is that
    // list's: added on both sides, or created by a sync that was cut off
    // before it was remembered. The window's lists left over are renames.
    // A collection the last sync does not know, with the name of a window
    // list that has none on the server, is that list's: added on both sides,
    // or created (again) by a sync that was cut off before it was
    // remembered. The window's lists left over after that are renames.
    // What each base list holds on either side tells a list by its tasks,
    // whichever side added them: a renamed one, or one of several of a name.
    QList<QList<AnsiString>> heldByBase = TaskTexts(Base);
    for (int b = 0; b < Base.size(); ++b)
        if (serverOfBase[b] >= 0)
            for (const RemoteTask &task : Server[serverOfBase[b]].Tasks)
                if (task.Open)
                    heldByBase[b].append(task.Text);
    QList<int> baseOfWindow = MatchNames(Names(Base), Names(Window), heldByBase, TaskTexts(Window));
    // A list the person deleted continues none of the window's: neither one
    // made anew under its name nor one added or renamed meanwhile.
    const std::vector<std::optional<quint64>> deletedBase =
        TakeDeletedLists(Names(Base), TaskTexts(Base), Urls(Base), baseOfWindow, deletions);
    std::vector<int> serverOfWindow(Window.size(), -1);
    for (int w = 0; w < Window.size(); ++w)
        if (baseOfWindow[w] >= 0)
            serverOfWindow[w] = serverOfBase[baseOfWindow[w]];
    // A list made anew under a deleted one's name whose collection it took
    // over in a sync cut off after writing there: that collection is its
    // own, and the deletion was carried out.
    std::vector<char> takenOver(Base.size(), 0);
    for (int b = 0; b < Base.size(); ++b) {
        const int s = serverOfBase[b];
        if (!deletedBase[b] || s < 0 || NothingNewThere(Base[b], Server[s]))
            continue;
        for (int w = 0; w < Window.size() && !takenOver[b]; ++w)
            if (baseOfWindow[w] < 0 && serverOfWindow[w] < 0 && TakenOverThere(Base[b], Server[s], Window[w])) {
                serverOfWindow[w] = s;
                takenOver[b] = 1;
            }
    }
    NewOnServer newOnServer(Server, serverKnown);
    const auto assignNew = [&] {
        std::vector<int> which;
        for (int w = 0; w < Window.size(); ++w)
            if (serverOfWindow[w] < 0)
                which.push_back(w);
        newOnServer.Assign(Window, which, serverOfWindow);
    };
    assignNew();
    QList<bool> joined(Window.size(), false);
    for (int w = 0; w < Window.size(); ++w)
        joined[w] = baseOfWindow[w] < 0 && serverOfWindow[w] >= 0;
    PairRenames(heldByBase, TaskTexts(Window), baseOfWindow, joined, Which(deletedBase));
    for (int w = 0; w < Window.size(); ++w)
        if (!joined[w] && baseOfWindow[w] >= 0 && serverOfWindow[w] < 0)
            serverOfWindow[w] = serverOfBase[baseOfWindow[w]];
    assignNew(); // renamed lists the server lost
    std::vector<int> windowOfBase(Base.size(), -1);
    for (int w = 0; w < Window.size(); ++w)
        if (baseOfWindow[w] >= 0)
            windowOfBase[baseOfWindow[w]] = w;

    SyncPlan plan;
    for (int w = 0; w < Window.size(); ++w) {
        const int b = baseOfWindow[w], s = serverOfWindow[w];
        ListPlanner list;
        list.Window = &Window[w];
        list.TrustMissing = TrustMissing;
        list.Base = b >= 0 ? &Base[b] : nullptr;
        if (s >= 0) {
            list.Server = &Server[s];
            // Another collection than the one last synced, found by name:
            // what it lacks of the last synced copy was never deleted there.
            if (b >= 0 && Server[s].Url != Base[b].Url)
                list.TrustMissing = false;
        } else if (b >= 0 && TrustMissing && Unchanged(Base[b], Window[w])) {
            continue; // deleted on the server, not changed in the window
        }
        // Otherwise new in the window, changed in the window while deleted
        // on the server, or lost by the server: a new collection with the
        // window's tasks.
        list.Plan(plan, deletions, Reopened);
    }
    for (int b = 0; b < Base.size(); ++b) {
        const int s = serverOfBase[b];
        if (windowOfBase[b] >= 0)
            continue;
        const std::optional<quint64> deletion =
            deletions.Recorded() ? deletedBase[b] : deletions.TakeList(Base[b].Name, Texts(Base[b].Tasks));
        if (!deletion) {
            // Lost by the window, not deleted: back as it was, with what
            // changed on the server; uploaded again when the server lost it
            // too and missing is not trusted.
            if (s < 0 && TrustMissing)
                continue;
            const LocalList shown{Base[b].Name, Texts(Base[b].Tasks)};
            ListPlanner{&Base[b], &shown, s >= 0 ? &Server[s] : nullptr, TrustMissing}.Plan(plan, deletions);
            ++plan.RestoredLists;
            continue;
        }
        // Deleted in the window: deleted on the server too unless it changed
        // there; then it comes back with the server's tasks.
        if (s < 0 || takenOver[b])
            continue;
        if (NothingNewThere(Base[b], Server[s])) {
            SyncedList gone = Base[b];
            gone.SyncToken = Server[s].SyncToken;
            gone.CTag = Server[s].CTag;
            gone.Tasks.clear();
            for (const RemoteTask &task : Server[s].Tasks)
                if (task.Open)
                    gone.Tasks.append({task.Uid, task.Href, task.ETag, task.Text,
                                       task.Summary, task.SortOrder.value_or(0)});
            plan.DeleteLists.append(gone);
            if (*deletion > 0)
                plan.ListDeletionOf.insert(gone.Url, *deletion);
        } else {
            ListPlanner{nullptr, nullptr, &Server[s], TrustMissing}.Plan(plan, deletions);
            if (*deletion > 0)
                plan.Overridden.append(*deletion);
        }
    }
    for (const int s : newOnServer.Rest())
        ListPlanner{nullptr, nullptr, &Server[s], TrustMissing}.Plan(plan, deletions);
    return plan;
}

QList<LocalList> MergeLocal(const QList<LocalList> &Base, const QList<LocalList> &Mine,
                            const QList<LocalList> &Theirs, const QList<Deletion> *Deleted,
                            QList<quint64> *Overridden) {
    Deletions deletions(Deleted, {}, true);
    QList<quint64> overridden;
    // By name; then, Mine being the window as it is, every base list it
    // lacks that the person did not delete was renamed there: paired first
    // by shared texts, then in order, before lists of one name that neither
    // side had before are taken for one list. What is left over of Theirs
    // was renamed there.
    const QList<QList<AnsiString>> baseTexts = TaskTexts(Base);
    QList<int> baseOfMine = MatchNames(Names(Base), Names(Mine));
    QList<int> baseOfTheirs = MatchNames(Names(Base), Names(Theirs));
    const std::vector<std::optional<quint64>> deletionOfBase =
        TakeDeletedLists(Names(Base), baseTexts, {}, baseOfMine, deletions);
    QHash<AnsiString, std::deque<int>> newTheirs;
    for (int t = 0; t < Theirs.size(); ++t)
        if (baseOfTheirs[t] < 0)
            newTheirs[Theirs[t].Name].push_back(t);
    // What each base list holds on either side tells a renamed list by its
    // tasks, whichever side added them.
    QList<QList<AnsiString>> heldByBase = baseTexts;
    const auto addHeld = [&](const QList<LocalList> &side, const QList<int> &baseOfSide) {
        for (int i = 0; i < side.size(); ++i)
            if (baseOfSide[i] >= 0)
                heldByBase[baseOfSide[i]].append(side[i].Tasks);
    };
    addHeld(Mine, baseOfMine);
    addHeld(Theirs, baseOfTheirs);
    QList<bool> namesakeThere(Mine.size(), false);
    for (int m = 0; m < Mine.size(); ++m)
        namesakeThere[m] = baseOfMine[m] < 0 && newTheirs.contains(Mine[m].Name);
    const QList<bool> gone = Which(deletionOfBase);
    if (deletions.Recorded()) {
        PairRenames(heldByBase, TaskTexts(Mine), baseOfMine, {}, gone, false);
        PairRenames(heldByBase, TaskTexts(Mine), baseOfMine, namesakeThere, gone);
        PairRenames(heldByBase, TaskTexts(Mine), baseOfMine, {}, gone);
    }
    std::vector<int> theirsOfMine(Mine.size(), -1);
    QList<bool> mineJoined(Mine.size(), false), theirsJoined(Theirs.size(), false);
    for (int m = 0; m < Mine.size(); ++m) {
        if (baseOfMine[m] >= 0)
            continue;
        const auto it = newTheirs.find(Mine[m].Name);
        if (it == newTheirs.end() || it->empty())
            continue;
        theirsOfMine[m] = it->front();
        theirsJoined[it->front()] = mineJoined[m] = true;
        it->pop_front();
    }
    // Without the person's deletions, a list Mine lacks may be deleted
    // there: lists of one name new on both sides are one list first.
    if (!deletions.Recorded())
        PairRenames(heldByBase, TaskTexts(Mine), baseOfMine, mineJoined, gone);
    PairRenames(heldByBase, TaskTexts(Theirs), baseOfTheirs, theirsJoined);
    std::vector<int> mineOfBase(Base.size(), -1), theirsOfBase(Base.size(), -1);
    for (int m = 0; m < Mine.size(); ++m)
        if (baseOfMine[m] >= 0)
            mineOfBase[baseOfMine[m]] = m;
    for (int t = 0; t < Theirs.size(); ++t)
        if (baseOfTheirs[t] >= 0)
            theirsOfBase[baseOfTheirs[t]] = t;
    std::vector<char> theirsTaken(Theirs.size(), 0);

    QList<LocalList> result;
    for (int m = 0; m < Mine.size(); ++m) {
        const int b = baseOfMine[m];
        const int t = b >= 0 ? theirsOfBase[b] : theirsOfMine[m];
        if (t >= 0) {
            theirsTaken[t] = 1;
            result.append(MergeLocalList(b >= 0 ? &Base[b] : nullptr, Mine[m], Theirs[t],
                                         deletions, overridden));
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
            if (deletionOfBase[b].value_or(0))
                overridden.append(*deletionOfBase[b]);
        }
    }
    for (int t = 0; t < Theirs.size(); ++t)
        if (!theirsTaken[t] && baseOfTheirs[t] < 0)
            result.append(Theirs[t]);
    if (Overridden)
        *Overridden = overridden;
    return result;
}

Continued ContinuedFrom(const QList<LocalList> &Base, const QList<LocalList> &Side, int List,
                        int Row, const QList<bool> &GoneLists, const QList<QList<bool>> &GoneTasks) {
    Continued found;
    if (List < 0 || List >= Side.size())
        return found;
    const auto gone = [&](qsizetype b) { return b < GoneLists.size() && GoneLists[b]; };
    QList<int> baseOfSide = MatchNames(Names(Base), Names(Side), TaskTexts(Base), TaskTexts(Side));
    for (int &b : baseOfSide)
        if (b >= 0 && gone(b))
            b = -1;
    PairRenames(TaskTexts(Base), TaskTexts(Side), baseOfSide, {}, GoneLists);
    found.List = baseOfSide[List];
    if (found.List < 0 || Row < 0 || Row >= Side[List].Tasks.size())
        return found;
    found.Task = AlignTexts(Base[found.List].Tasks, Side[List].Tasks, {},
                            GoneTasks.value(found.List))[Row];
    return found;
}

} // namespace Sync

/*
 * Tests the three-way merge of task lists: PlanSync() on the last synced copy, the window's lists
 * and the server's, MergeLocal() on window lists alone, and the helpers for alignment, sort orders
 * and past states. Synced() builds a list, and Shown() and Remote() derive both sides from it, so
 * a table row states little more than the change under test. For the planSync rows and the random
 * seeds, Carry() also carries the plan out on a simulated server, and CheckAfterwards() plans
 * again on the outcome to show that nothing is left to do. The rows hold expected results, while
 * the random test checks properties.
 */
#include "Alignment.h"
#include "Merge.h"
#include "PastStates.h"
#include "SortOrder.h"
#include "TaskText.h"

#include <QHash>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <random>

using namespace Sync;

namespace {

using Texts = QList<AnsiString>;
using Window = QList<LocalList>;
using Base = QList<SyncedList>;
using Server = QList<RemoteList>;
using SortOrders = QList<std::optional<qint64>>;

} // namespace

// QTest keeps table values as QVariant, so the column types must be known to the meta-type system.
// The macro has to stand at global scope, which is why the unnamed namespace is closed before it
// and opened again after it.
Q_DECLARE_METATYPE(Window)
Q_DECLARE_METATYPE(Base)
Q_DECLARE_METATYPE(Server)
Q_DECLARE_METATYPE(SortOrders)
Q_DECLARE_METATYPE(Sync::RemoteList)
Q_DECLARE_METATYPE(QList<Sync::Deletion>)

namespace {
// Bytes as a test shows them: those outside printable ASCII as \xNN.
QByteArray Escaped(const QByteArray &bytes) {
    // A newline comes out as \x0a. A backslash in the text is not escaped, so the result is for
    // reading, not for decoding.
    QByteArray out;
    for (const char c : bytes) {
        // Right whether char is signed or not: the byte e9 is either negative, and so below the
        // space, or 233, and so above 126.
        if (c >= ' ' && c < 127)
            out += c;
        else
            out += "\\x" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
    }
    return out;
}
} // namespace

namespace Sync {
// How QCOMPARE shows a list: Name[task|task|...].
char *toString(const LocalList &list) {
    // QCOMPARE finds this overload through the argument's namespace, which is why it stands in
    // Sync and not with the other helpers.
    QByteArray text = Escaped(list.Name) + '[';
    for (qsizetype i = 0; i < list.Tasks.size(); ++i)
        text += (i ? "|" : "") + Escaped(list.Tasks[i]);
    // QtTest takes the copy over and frees it with delete[], which matches qstrdup().
    return qstrdup((text + ']').constData());
}
} // namespace Sync

namespace {

// ---- Lists as the tests write them ------------------------------------------

LocalList Local(const AnsiString &name, const Texts &tasks) {
    return {name, tasks};
}

// A list as the last sync left it: task n has the UID "<url>#n" and the sort
// order a sync lays out.
SyncedList Synced(const QString &url, const AnsiString &name, const Texts &texts) {
    // Task 0 of "/home/" gets the UID "/home/#0" and the address "/home/#0.ics". Sort orders start
    // at one step and not at 0, so the tasks lie at one, two and three steps. All tasks share one
    // ETag, which stands for "as last synced".
    SyncedList list{url, name, QString::fromUtf8(name), {}, {}, {}, {}, {}, {}};
    for (int i = 0; i < texts.size(); ++i) {
        const QString uid = url + QLatin1Char('#') + QString::number(i);
        list.Tasks.append({uid, uid + QStringLiteral(".ics"), QStringLiteral("\"1\""), texts[i],
                           QString::fromUtf8(texts[i]), SortOrderStep * (i + 1)});
    }
    return list;
}

// The server's copy of a synced list, unchanged.
RemoteList Remote(const SyncedList &list) {
    // UID, address, ETag and sort order are copied along, so a sync of the two finds nothing
    // changed. The last value of each task is one that Added() and NewOnServer() leave at its
    // default.
    RemoteList remote{list.Url, list.DisplayName, {}, {}, {}, {}, {}, {}};
    for (const SyncedTask &task : list.Tasks)
        remote.Tasks.append({task.Uid, task.Href, task.ETag, task.Summary, task.SortOrder, true, task.Text, true});
    return remote;
}

// The window knows names and texts only. UIDs and sort orders are lost here, and that is why the
// merge has to find out which task is which.
LocalList Shown(const SyncedList &list) {
    LocalList local{list.Name, {}};
    for (const SyncedTask &task : list.Tasks)
        local.Tasks.append(task.Text);
    return local;
}

// What another client does to the server's copy; i is the task's index.
RemoteList Edited(RemoteList list, int i, const QString &text) {
    // The list comes in by value and goes out changed, so calls can be nested and the fixture
    // stays as it is. Summary and bytes change together, and the new ETag marks a write by another
    // client.
    list.Tasks[i].Summary = text;
    list.Tasks[i].Text = text.toUtf8();
    list.Tasks[i].ETag = QStringLiteral("\"phone\"");
    return list;
}
// The task stays in the list and is only closed, so that rows can tell a completed task from one
// that is gone.
RemoteList Completed(RemoteList list, int i) {
    list.Tasks[i].Open = false;
    list.Tasks[i].ETag = QStringLiteral("\"phone\"");
    return list;
}
// Later tasks move down by one. Nested calls that remove several therefore go from the highest
// index to the lowest, as Removed(Removed(Removed(now, 2), 1), 0) does.
RemoteList Removed(RemoteList list, int i) {
    list.Tasks.removeAt(i);
    return list;
}
// The counter is static, so UIDs differ between lists and between rows. The task is appended
// whatever its sort order says; nullopt stands for a client that writes none.
RemoteList Added(RemoteList list, const QString &text, std::optional<qint64> sortOrder) {
    static int added = 0;
    const QString uid = QStringLiteral("phone-") + QString::number(++added);
    list.Tasks.append({uid, uid + QStringLiteral(".ics"), QStringLiteral("\"phone\""), text,
                       sortOrder, true, text.toUtf8()});
    return list;
}
// order[k]: the index of the task the phone moved to place k.
RemoteList Reordered(RemoteList list, const QList<int> &order) {
    // {2, 0, 1} on a, b, c gives c 100, a 200 and b 300, so by sort order the list reads c, a, b.
    // The array's own sequence and the ETags stay, so only the sort orders tell of the move.
    for (int k = 0; k < order.size(); ++k)
        list.Tasks[order[k]].SortOrder = 100 * (k + 1);
    return list;
}
RemoteList Named(RemoteList list, const QString &name) {
    list.Name = name;
    return list;
}
// The place of the list among the lists, not of a task in it.
RemoteList Placed(RemoteList list, qint64 order) {
    list.Order = order;
    return list;
}
// A list the last sync knows nothing of. Its tasks have the sort orders 10, 20, 30 and so on, and
// an ETag of their own.
RemoteList NewOnServer(const QString &url, const QString &name, const QStringList &texts) {
    RemoteList list{url, name, {}, {}, {}, {}, {}, {}};
    for (int i = 0; i < texts.size(); ++i)
        list.Tasks.append({url + QString::number(i), url + QString::number(i) + QStringLiteral(".ics"),
                           QStringLiteral("\"s\""), texts[i], 10 * (i + 1), true, texts[i].toUtf8()});
    return list;
}

// ---- What a plan does -------------------------------------------------------

int Puts(const SyncPlan &plan) {
    // Put counts as 0 or 1. Completions are not included, as they stand in plan.Complete.
    int puts = 0;
    for (const PlannedList &list : plan.Lists)
        for (const PlannedTask &task : list.Tasks)
            puts += task.Put;
    return puts;
}
// Renames to be made on the server. A name the window takes over from the phone is not one, so
// rows of that kind expect 0.
int Renames(const SyncPlan &plan) {
    return int(std::count_if(plan.Lists.begin(), plan.Lists.end(),
                             [](const PlannedList &list) { return list.Rename; }));
}
// New collections and new VTODOs.
int Created(const SyncPlan &plan) {
    // An empty address or UID is how a plan marks what the server does not have yet. A new list
    // with two tasks counts as 3.
    int created = 0;
    for (const PlannedList &list : plan.Lists) {
        created += list.List.Url.isEmpty();
        for (const PlannedTask &task : list.Tasks)
            created += task.Task.Uid.isEmpty();
    }
    return created;
}
Texts CompletedTexts(const SyncPlan &plan) {
    Texts texts;
    for (const SyncedTask &task : plan.Complete)
        texts.append(task.Text);
    return texts;
}

// Carries out the plan on a copy of the server as the engine would, and
// gives the server and the state afterwards. On the way it checks that the
// plan can be carried out and says the truth: what it does not write is
// already so on the server, the server's open tasks afterwards are exactly
// the window's, in the window's order, and every collection is accounted for.
void Carry(const Server &server, const SyncPlan &plan, Server &after, Base &state) {
    // Numbers the addresses, UIDs and ETags made up below. It is static, so what one call made up
    // is not repeated by the next.
    static int created = 0;
    // Lists leave this map as the plan accounts for them. What is left at the end is a collection
    // the plan forgot.
    QHash<QString, RemoteList> byUrl;
    for (const RemoteList &list : server)
        byUrl.insert(list.Url, list);
    for (const SyncedTask &done : plan.Complete) {
        bool found = false;
        for (RemoteList &list : byUrl) {
            for (RemoteTask &task : list.Tasks) {
                if (task.Uid != done.Uid)
                    continue;
                // The plan must know the version it completes, as a conditional write would
                // demand, and the task must still be open.
                QCOMPARE(task.ETag, done.ETag);
                QVERIFY(task.Open);
                task.Open = false;
                task.ETag = QStringLiteral("\"completed\"");
                found = true;
            }
        }
        QVERIFY2(found, qPrintable(done.Uid));
    }
    // remove() tells how many entries it took, so 1 means the list existed and was not deleted
    // twice. This runs before the kept lists are looked up, so a list named in both places fails
    // there.
    for (const SyncedList &gone : plan.DeleteLists)
        QVERIFY2(byUrl.remove(gone.Url) == 1, qPrintable(gone.Url));
    // The two go by one index: list l of the plan is list l of the window, and the same holds for
    // their tasks further down.
    QCOMPARE(plan.Lists.size(), plan.Window.size());
    for (qsizetype l = 0; l < plan.Lists.size(); ++l) {
        const PlannedList &planned = plan.Lists[l];
        RemoteList remote;
        if (planned.List.Url.isEmpty()) {
            remote.Url = QStringLiteral("/created-%1/").arg(++created);
            remote.Name = planned.List.DisplayName;
        } else {
            QVERIFY2(byUrl.contains(planned.List.Url), qPrintable(planned.List.Url));
            remote = byUrl.take(planned.List.Url);
            if (planned.Rename)
                remote.Name = planned.List.DisplayName;
        }
        // Without Rename the server's name was left as it is, so a plan that wants another name
        // but does not say so fails here.
        QCOMPARE(remote.Name, planned.List.DisplayName);
        QCOMPARE(planned.List.Name, plan.Window[l].Name);
        QCOMPARE(planned.Tasks.size(), plan.Window[l].Tasks.size());
        // The state is built up from what the server holds after the writes, so its tasks start
        // empty and are added one by one.
        SyncedList synced = planned.List;
        synced.Url = remote.Url;
        synced.Tasks.clear();
        QSet<QString> open;
        for (qsizetype k = 0; k < planned.Tasks.size(); ++k) {
            SyncedTask task = planned.Tasks[k].Task;
            QCOMPARE(task.Text, plan.Window[l].Tasks[k]);
            QCOMPARE(task.Summary, ReadableText(task.Text));
            // No UID means a new VTODO, which must be written. An empty one is appended first, so
            // that the write below finds it by its UID like any other.
            if (task.Uid.isEmpty()) {
                QVERIFY(planned.Tasks[k].Put);
                task.Uid = QStringLiteral("created-%1").arg(++created);
                task.Href = remote.Url + task.Uid + QStringLiteral(".ics");
                remote.Tasks.append({task.Uid, task.Href, {}, {}, {}, true, {}});
            }
            const auto it = std::find_if(remote.Tasks.begin(), remote.Tasks.end(),
                                         [&](const RemoteTask &r) { return r.Uid == task.Uid; });
            QVERIFY2(it != remote.Tasks.end(), qPrintable(task.Uid));
            // A write sets everything, Open included, so a task closed on the server is open again
            // afterwards. The fresh ETag stands for the one a server would answer with.
            if (planned.Tasks[k].Put) {
                it->Summary = task.Summary;
                it->Text = task.Text;
                it->Exact = true;
                it->SortOrder = task.SortOrder;
                it->Open = true;
                it->ETag = QStringLiteral("\"put-%1\"").arg(++created);
            } else {
                // Nothing is sent for this task, so the server must already hold these bytes at
                // this sort order. A task without a sort order compares unequal, so a plan that
                // gives it one has to write it.
                QCOMPARE(it->Text, task.Text);
                QCOMPARE(it->SortOrder, std::optional<qint64>(task.SortOrder));
                QVERIFY(it->Open);
            }
            // Taken back from the server's task, so that the state holds the ETag after the write
            // and the next plan finds the task unchanged.
            task.ETag = it->ETag;
            task.Href = it->Href;
            open.insert(task.Uid);
            synced.Tasks.append(task);
        }
        QList<RemoteTask> shown;
        // The other direction: a task still open on the server that the plan does not list would
        // go on showing on other devices.
        for (const RemoteTask &task : std::as_const(remote.Tasks)) {
            if (!task.Open)
                continue;
            QVERIFY2(open.contains(task.Uid), qPrintable(task.Uid + " stays open on the server"));
            shown.append(task);
        }
        // The server's array has no meaning as an order, since additions are simply appended, so
        // the tasks are sorted before they are compared.
        std::sort(shown.begin(), shown.end(), ServerOrderLess);
        for (qsizetype k = 0; k < shown.size(); ++k)
            QCOMPARE(shown[k].Text, plan.Window[l].Tasks[k]);
        after.append(remote);
        state.append(synced);
    }
    QVERIFY2(byUrl.isEmpty(), "a collection the plan says nothing about");
}

// The lists with their tasks in a fixed order, for comparing content alone.
Window Unordered(Window lists) {
    // Only the tasks are sorted. The lists themselves must still come in the same sequence.
    for (LocalList &list : lists)
        std::sort(list.Tasks.begin(), list.Tasks.end());
    return lists;
}

// What must hold after any plan: carried out, it leaves the server showing
// what the window shows; the next sync then has nothing to do; and a sync
// cut off after the server took its changes, before the window and the
// state were saved, is followed by one that ends with the same lists and
// tasks and creates nothing twice.
void CheckAfterwards(const Base &base, const Window &window, const Server &server,
                     bool trustMissing, const SyncPlan &plan) {
    Server after;
    Base state;
    Carry(server, plan, after, state);
    // A failed check returns from Carry() alone and not from its caller, so the half-filled
    // results must not be used any further.
    if (QTest::currentTestFailed())
        return;
    // Once both sides agree nothing is missing, so trusting the server or not must make no
    // difference.
    for (const bool trust : {true, false}) {
        const SyncPlan again = PlanSync(state, plan.Window, after, trust);
        QCOMPARE(again.Window, plan.Window);
        QCOMPARE(Puts(again), 0);
        QCOMPARE(Renames(again), 0);
        QCOMPARE(Created(again), 0);
        QVERIFY(again.Complete.isEmpty());
        QVERIFY(again.DeleteLists.isEmpty());
    }
    // The order may differ: what told a reorder on the server from the last
    // synced copy was used up by the sync cut off.
    const SyncPlan resumed = PlanSync(base, window, after, trustMissing);
    // base and window are still the old ones while the server has the changes. What was uploaded
    // has to be recognised there and not made a second time.
    QCOMPARE(Unordered(resumed.Window), Unordered(plan.Window));
    QCOMPARE(Created(resumed), 0);
}

// ---- Random changes on both sides ---------------------------------------------

QByteArray Describe(const Window &lists) {
    QByteArray out;
    for (const LocalList &list : lists)
        out += QByteArray("  ") + toString(list) + '\n';
    return out;
}

// Changes made at random to both sides of a last synced copy. The synced
// texts come from a few that repeat; every text a side adds is new and
// named for who added it ("w3" in the window, "s3" on the server), or
// "both3" for one added to the same list on both sides.
class RandomChanges {
public:
    // The seed alone feeds the generator, so a row that fails fails again when it is run by
    // itself.
    explicit RandomChanges(unsigned seed) : FRng(seed) {
        // None of these starts with w, s or "both", which AddedTexts() relies on to tell added
        // texts. The empty text and a byte that is not valid UTF-8 are among them.
        static const AnsiString pool[] = {"a", "b", "c", "", "caf\xe9"};
        const int lists = 1 + Below(3);
        for (int l = 0; l < lists; ++l) {
            Texts texts;
            // 0 to 5 tasks, so a list can start out empty.
            for (int t = Below(6); t > 0; --t)
                texts.append(pool[Below(5)]);
            FBase.append(Synced(QStringLiteral("/l%1/").arg(l), "L" + AnsiString::number(l), texts));
            FWindow.append(Shown(FBase.last()));
            FServer.append(Remote(FBase.last()));
        }
        for (int l = 0; l < lists; ++l) {
            ChangeWindowList(FWindow[l]);
            ChangeServerList(FServer[l]);
            // One list in four gets the same new text on both sides, and the merge must end with a
            // single copy of it. The server's copy has no sort order.
            if (Below(4) == 0) {
                const AnsiString both = "both" + AnsiString::number(++FCount);
                FWindow[l].Tasks.append(both);
                FServer[l] = Added(FServer[l], QString::fromUtf8(both), std::nullopt);
            }
        }
        // Comes last, because the loop above uses one index for all three sides, and lists removed
        // or added here would shift it.
        ChangeLists();
        // Two seeds in three trust the server.
        FTrust = Below(3) != 0;
    }

    const Base &BaseLists() const { return FBase; }
    const Window &WindowLists() const { return FWindow; }
    const Server &ServerLists() const { return FServer; }
    bool Trust() const { return FTrust; }
    // Whether the server's lists still tell which is which by their names
    // alone, as MergeLocal needs: not when one was renamed and another
    // deleted.
    bool NamesTellServerLists() const { return !(FServerRenamed && FServerDeleted); }

    // A server task reads uid=text@order, with a - where it has no sort order and (done) where it
    // is completed.
    QByteArray Describe() const {
        QByteArray out = "base:\n";
        for (const SyncedList &list : FBase)
            out += "  " + list.Url.toUtf8() + ' ' + toString(Shown(list)) + '\n';
        out += "window:\n" + ::Describe(FWindow) + "server:" + (FTrust ? "" : " (not trusted)") + '\n';
        for (const RemoteList &list : FServer) {
            out += "  " + list.Url.toUtf8() + ' ' + Escaped(list.Name.toUtf8()) + '[';
            for (const RemoteTask &task : list.Tasks)
                out += ' ' + task.Uid.toUtf8() + '=' + Escaped(task.Text) + '@' +
                       (task.SortOrder ? QByteArray::number(*task.SortOrder) : "-") +
                       (task.Open ? "" : "(done)");
            out += " ]\n";
        }
        return out;
    }

    // The texts either side added, as each side holds them now.
    QSet<AnsiString> AddedTexts() const {
        // Collected from the lists as they stand after all changes, so a text added and then
        // edited, deleted or completed again is not expected. It is a set because a "both" text
        // stands on both sides.
        QSet<AnsiString> added;
        const auto isNew = [](const AnsiString &text) {
            return text.startsWith('w') || text.startsWith('s') || text.startsWith("both");
        };
        for (const LocalList &list : FWindow)
            for (const AnsiString &text : list.Tasks)
                if (isNew(text))
                    added.insert(text);
        for (const RemoteList &list : FServer)
            for (const RemoteTask &task : list.Tasks)
                if (task.Open && isNew(task.Text))
                    added.insert(task.Text);
        return added;
    }

private:
    // A plain remainder gives the same number with any standard library, unlike
    // std::uniform_int_distribution. n must not be 0, hence the checks for empty lists before most
    // calls.
    int Below(int n) { return int(FRng() % unsigned(n)); }
    AnsiString New(const char *who) { return who + AnsiString::number(++FCount); }

    // Up to three changes. The size is read anew for each, as an earlier one may have added or
    // removed a task.
    void ChangeWindowList(LocalList &list) {
        for (int n = Below(4); n > 0; --n) {
            const int size = int(list.Tasks.size());
            switch (Below(4)) {
            case 0:
                // size + 1 places to choose from, the one behind the last task included.
                list.Tasks.insert(Below(size + 1), New("w"));
                break;
            case 1:
                if (size)
                    list.Tasks[Below(size)] = New("w");
                break;
            case 2:
                if (size)
                    list.Tasks.removeAt(Below(size));
                break;
            default:
                // Both draws can give the same place, which leaves the list as it was.
                if (size > 1)
                    list.Tasks.move(Below(size), Below(size));
                break;
            }
        }
    }

    void ChangeServerList(RemoteList &list) {
        for (int n = Below(4); n > 0; --n) {
            const int size = int(list.Tasks.size());
            switch (Below(5)) {
            case 0:
                // About half of the new tasks get a sort order from 0 to 7999, the others none.
                list = Added(list, QString::fromUtf8(New("s")),
                               Below(2) ? std::optional<qint64>(Below(8000)) : std::nullopt);
                break;
            case 1:
                // The task may have been completed before. An edit then changes its text but
                // leaves it closed, and AddedTexts() does not count it.
                if (size)
                    list = Edited(list, Below(size), QString::fromUtf8(New("s")));
                break;
            case 2:
                if (size)
                    list = Completed(list, Below(size));
                break;
            case 3:
                if (size)
                    list = Removed(list, Below(size));
                break;
            default:
                // Either takes over the sort order of a task in the list, which can leave two
                // tasks with the same one or this one with none, or draws one from 0 to 7999.
                if (size)
                    list.Tasks[Below(size)].SortOrder =
                        Below(2) ? list.Tasks[Below(size)].SortOrder : Below(8000);
                break;
            }
        }
    }

    // Lists renamed, deleted or emptied on either side, then lists added.
    // A list renamed to another's name stands after that list, so that the
    // k-th list of a name is still the k-th one (names are all the window
    // has to tell lists apart).
    void ChangeLists() {
        // Up to two changes, and three of the eight cases below change nothing, so many seeds keep
        // their lists as they are.
        const int changes = Below(3);
        for (int n = changes; n > 0; --n) {
            switch (Below(8)) {
            case 0:
                if (!FWindow.isEmpty())
                    FWindow[Below(int(FWindow.size()))].Name = New("WL");
                break;
            case 1:
                if (!FWindow.isEmpty())
                    FWindow.removeAt(Below(int(FWindow.size())));
                break;
            case 2:
                if (!FServer.isEmpty()) {
                    FServer[Below(int(FServer.size()))].Name = QString::fromUtf8(New("SL"));
                    // The two flags are never taken back. NamesTellServerLists() reads them to
                    // decide whether the seed is fit for MergeLocal().
                    FServerRenamed = true;
                }
                break;
            case 3:
                if (!FServer.isEmpty()) {
                    FServer.removeAt(Below(int(FServer.size())));
                    FServerDeleted = true;
                }
                break;
            case 4:
                FServer.clear(); // the server emptied
                FServerDeleted = true;
                break;
            default:
                break;
            }
        }
        // A list renamed to another's name, with other lists renamed or
        // deleted too, or with the phone adding a list of a name the window
        // has, can leave nothing to tell the window's lists apart by: their
        // names are all the window has. So it comes alone.
        const bool twoOfOneName = changes == 0 && Below(6) == 0 && FWindow.size() > 1;
        if (twoOfOneName) {
            // i is at least 1 and Below(i) is less than i, so the list always takes the name of
            // one that stands before it.
            const int i = 1 + Below(int(FWindow.size()) - 1);
            FWindow[i].Name = FWindow[Below(i)].Name;
        }
        if (Below(4) == 0) {
            const AnsiString name = New("NL");
            // The window's "both" text is named ahead: values in braces are evaluated from left to
            // right, and the next New() gives FCount + 1. With FCount at 4 the list is NL5 and
            // holds w6 and both7, and the server's list then draws both7 and s8.
            FWindow.append(Local(name, {New("w"), "both" + AnsiString::number(FCount + 1)}));
            FServer.append(NewOnServer(QStringLiteral("/") + QString::fromUtf8(name) + QLatin1Char('/'),
                                       QString::fromUtf8(name),
                                       {QString::fromUtf8(New("both")), QString::fromUtf8(New("s"))}));
        }
        // A list from the phone under the name the first list started with. It is left out where a
        // rename on the server or two lists of one name would leave names unable to tell the lists
        // apart.
        if (Below(6) == 0 && !FServerRenamed && !twoOfOneName)
            FServer.append(NewOnServer(QStringLiteral("/other/"), QStringLiteral("L0"),
                                       {QString::fromUtf8(New("s"))}));
    }

    std::mt19937 FRng;
    Base FBase;
    Window FWindow;
    Server FServer;
    bool FTrust = true;
    bool FServerRenamed = false;
    bool FServerDeleted = false;
    // One counter for all prefixes, so a number is used for one text only, and "both" texts are
    // the only ones found on two sides.
    int FCount = 0;
};

int Occurrences(const Window &lists, const AnsiString &text) {
    // Compares whole texts, so w1 is not found in w12, and searches all lists, so a task that
    // ended up in two of them counts twice.
    int count = 0;
    for (const LocalList &list : lists)
        count += int(list.Tasks.count(text));
    return count;
}

// The fixture: two lists as the last sync left them.
const SyncedList Home = Synced(QStringLiteral("/home/"), "Home", {"a", "b", "c"});
// With Home's three tasks this makes five, which is the number of writes expected when everything
// is uploaded.
const SyncedList Work = Synced(QStringLiteral("/work/"), "Work", {"x", "y"});

} // namespace

// QTest runs a slot once for each row that the slot of the same name with _data makes, and just
// once where there is no such slot. A new test has to be declared here among the private slots to
// be run.
class TestMerge : public QObject {
    Q_OBJECT

private slots:
    void alignTexts_data();
    void alignTexts();
    void assignSortOrders_data();
    void assignSortOrders();
    void planSync_data();
    void planSync();
    void onlyThePersonsDeletionsCount_data();
    void onlyThePersonsDeletionsCount();
    void aDeletionTakesWhatItNames_data();
    void aDeletionTakesWhatItNames();
    void continuedFrom_data();
    void continuedFrom();
    void listDeletionCutOffGoesOn_data();
    void listDeletionCutOffGoesOn();
    void aTaskBroughtBackAfterASyncIsReopened();
    void randomChangesOnBothSides_data();
    void randomChangesOnBothSides();
    void bytesThatAreNotUtf8StayUnchanged();
    void mergeLocal_data();
    void mergeLocal();
    void versionsKept_data();
    void versionsKept();
    void mergeLocalKeepsDeletionsMadeMeanwhile_data();
    void mergeLocalKeepsDeletionsMadeMeanwhile();
    void serverWentBack_data();
    void serverWentBack();
    void pastStatesKept_data();
    void pastStatesKept();
    void tokenWentBack_data();
    void tokenWentBack();
};

// Entry k of expected is the index of the base text that text k of side continues, or -1 for a new
// one.
void TestMerge::alignTexts_data() {
    QTest::addColumn<Texts>("base");
    QTest::addColumn<Texts>("side");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("same") << Texts{"a", "b"} << Texts{"a", "b"} << QList<int>{0, 1};
    QTest::newRow("added") << Texts{"a", "b"} << Texts{"a", "n", "b", "m"}
                           << QList<int>{0, -1, 1, -1};
    QTest::newRow("deleted") << Texts{"a", "b", "c"} << Texts{"a", "c"} << QList<int>{0, 2};
    // B has no equal in the base, but it stands alone between a and c where b stood, so it counts
    // as b edited.
    QTest::newRow("edited in place") << Texts{"a", "b", "c"} << Texts{"a", "B", "c"}
                                     << QList<int>{0, 1, 2};
    // The gap between a and c holds one old text and two new ones. The first new one continues b,
    // and the other is an addition.
    QTest::newRow("more added than deleted in a gap")
        << Texts{"a", "b", "c"} << Texts{"a", "B", "n", "c"} << QList<int>{0, 1, -1, 2};
    // A text that moved is still matched: c stands first now and keeps its index 2.
    QTest::newRow("moved") << Texts{"a", "b", "c"} << Texts{"c", "a", "b"} << QList<int>{2, 0, 1};
    // Of the two empty texts before a the first is matched and the second is the new one, while
    // the empty text behind a keeps index 2.
    QTest::newRow("repeated texts") << Texts{"", "a", ""} << Texts{"", "", "a", ""}
                                    << QList<int>{0, -1, 1, 2};
    // The result has an entry for each text of side, not of base, so an empty side gives an empty
    // result.
    QTest::newRow("all new") << Texts{"a"} << Texts{} << QList<int>{};
    QTest::newRow("from nothing") << Texts{} << Texts{"a"} << QList<int>{-1};
}

void TestMerge::alignTexts() {
    QFETCH(Texts, base);
    QFETCH(Texts, side);
    QFETCH(QList<int>, expected);
    QCOMPARE(AlignTexts(base, side), expected);
}

void TestMerge::assignSortOrders_data() {
    // existing has the tasks in the order wanted, each with the sort order it has so far. The
    // result must rise from task to task and change as few of them as the row allows, since each
    // change means a write.
    QTest::addColumn<SortOrders>("existing");
    QTest::addColumn<QList<qint64>>("expected");
    QTest::newRow("all new") << SortOrders{std::nullopt, std::nullopt}
                             << QList<qint64>{1024, 2048};
    QTest::newRow("in order: kept") << SortOrders{5, 7, 100} << QList<qint64>{5, 7, 100};
    // The new last one lies one step behind: 2048 + 1024 = 3072.
    QTest::newRow("appended") << SortOrders{1024, 2048, std::nullopt}
                              << QList<qint64>{1024, 2048, 3072};
    // Halfway between its neighbours: (1024 + 2048) / 2 = 1536.
    QTest::newRow("inserted between") << SortOrders{1024, std::nullopt, 2048}
                                      << QList<qint64>{1024, 1536, 2048};
    // One step before the first: 1024 - 1024 = 0.
    QTest::newRow("inserted first") << SortOrders{std::nullopt, 1024}
                                    << QList<qint64>{0, 1024};
    // 1024 and 2048 already rise and are kept. Only the task now in front changes, to 1024 - 1024
    // = 0, so one write is enough.
    QTest::newRow("one moved") << SortOrders{3072, 1024, 2048}
                               << QList<qint64>{0, 1024, 2048};
    // No whole number lies between 1 and 2, so all three are numbered anew from 1024.
    QTest::newRow("no room: laid out afresh") << SortOrders{1, std::nullopt, 2}
                                              << QList<qint64>{1024, 2048, 3072};
    // The largest 64-bit value is treated as if there were none, so the first task goes one step
    // before the second: 10 - 1024 = -1014. Sort orders below zero are allowed.
    QTest::newRow("out of range: taken as none")
        << SortOrders{std::numeric_limits<qint64>::max(), 10} << QList<qint64>{-1014, 10};
}

void TestMerge::assignSortOrders() {
    QFETCH(SortOrders, existing);
    QFETCH(QList<qint64>, expected);
    QCOMPARE(AssignSortOrders(existing), expected);
}

// After the two sides and trustMissing come the results: the window's lists, the texts completed
// on the server, and three numbers for tasks written, lists renamed and collections deleted.
void TestMerge::planSync_data() {
    QTest::addColumn<Base>("base");
    QTest::addColumn<Window>("window");
    QTest::addColumn<Server>("server");
    QTest::addColumn<bool>("trustMissing");
    QTest::addColumn<Window>("expected");
    QTest::addColumn<Texts>("completed");
    QTest::addColumn<int>("puts");
    QTest::addColumn<int>("renames");
    QTest::addColumn<int>("deletedLists");

    const RemoteList home = Remote(Home), work = Remote(Work);
    const Base both{Home, Work};
    const Window shown{Shown(Home), Shown(Work)};
    const LocalList work1 = Shown(Work);

    QTest::newRow("nothing changed") << both << shown << Server{home, work} << true << shown
                                     << Texts{} << 0 << 0 << 0;
    // First syncs.
    QTest::newRow("first sync up")
        << Base{} << shown << Server{} << true << shown << Texts{} << 5 << 0 << 0;
    // The server names Work first, yet Home comes first in the window: neither has a place among
    // the lists, so their names decide.
    QTest::newRow("first sync down")
        << Base{} << Window{} << Server{work, home} << true << shown
        << Texts{} << 0 << 0 << 0;
    // Without a synced copy the lists pair up by name and the tasks by text. a and b are one task
    // each, and n is the only one to write.
    QTest::newRow("first sync, the same list on both sides")
        << Base{} << Window{Local("Home", {"a", "n", "b"})}
        << Server{Removed(home, 2)} << true << Window{Local("Home", {"a", "n", "b"})} << Texts{}
        << 1 << 0 << 0;
    // Tasks changed on one side.
    QTest::newRow("task added in the window")
        << both << Window{Local("Home", {"a", "b", "c", "d"}), work1} << Server{home, work}
        << true << Window{Local("Home", {"a", "b", "c", "d"}), work1} << Texts{} << 1 << 0 << 0;
    // n gets a sort order between those of a and b, so the tasks behind it need no write.
    QTest::newRow("task inserted in the window")
        << both << Window{Local("Home", {"a", "n", "b", "c"}), work1} << Server{home, work}
        << true << Window{Local("Home", {"a", "n", "b", "c"}), work1} << Texts{} << 1 << 0 << 0;
    QTest::newRow("task edited in the window")
        << both << Window{Local("Home", {"a", "B", "c"}), work1} << Server{home, work} << true
        << Window{Local("Home", {"a", "B", "c"}), work1} << Texts{} << 1 << 0 << 0;
    // A task deleted in the window is closed on the server and not removed there. This counts as a
    // completion and not as a write.
    QTest::newRow("task deleted in the window: completed on the server")
        << both << Window{Local("Home", {"a", "c"}), work1} << Server{home, work} << true
        << Window{Local("Home", {"a", "c"}), work1} << Texts{"b"} << 0 << 0 << 0;
    // Only c changes its sort order, so the move costs one write and not three.
    QTest::newRow("task moved in the window")
        << both << Window{Local("Home", {"c", "a", "b"}), work1} << Server{home, work} << true
        << Window{Local("Home", {"c", "a", "b"}), work1} << Texts{} << 1 << 0 << 0;
    // The server holds the edit already, so the window takes it over and nothing is written.
    QTest::newRow("task edited on the phone")
        << both << shown << Server{Edited(home, 1, QStringLiteral("B")), work} << true
        << Window{Local("Home", {"a", "B", "c"}), work1} << Texts{} << 0 << 0 << 0;
    // 1500 lies between the sort orders of a and b, which puts n there.
    QTest::newRow("task added on the phone, with a place")
        << both << shown << Server{Added(home, QStringLiteral("n"), 1500), work} << true
        << Window{Local("Home", {"a", "n", "b", "c"}), work1} << Texts{} << 0 << 0 << 0;
    QTest::newRow("task added on the phone, without a place: last, and given one")
        << both << shown << Server{Added(home, QStringLiteral("n"), std::nullopt), work} << true
        << Window{Local("Home", {"a", "b", "c", "n"}), work1} << Texts{} << 1 << 0 << 0;
    QTest::newRow("task completed on the phone")
        << both << shown << Server{Completed(home, 0), work} << true
        << Window{Local("Home", {"b", "c"}), work1} << Texts{} << 0 << 0 << 0;
    QTest::newRow("task deleted on the phone")
        << both << shown << Server{Removed(home, 2), work} << true
        << Window{Local("Home", {"a", "b"}), work1} << Texts{} << 0 << 0 << 0;
    // Differs from the row before in trustMissing alone: c, gone from a server in doubt, counts as
    // lost there and not as deleted.
    QTest::newRow("task missing on an untrusted server: uploaded again")
        << both << shown << Server{Removed(home, 2), work} << false << shown << Texts{} << 1 << 0
        << 0;
    QTest::newRow("tasks reordered on the phone")
        << both << shown << Server{Reordered(home, {2, 0, 1}), work} << true
        << Window{Local("Home", {"c", "a", "b"}), work1} << Texts{} << 0 << 0 << 0;
    // The phone's order is c, a, b. In the window n was added behind a and follows it to its new
    // place.
    QTest::newRow("reordered on the phone, added in the window")
        << both << Window{Local("Home", {"a", "n", "b", "c"}), work1}
        << Server{Reordered(home, {2, 0, 1}), work} << true
        << Window{Local("Home", {"c", "a", "n", "b"}), work1} << Texts{} << 1 << 0 << 0;
    // Tasks changed on both sides.
    QTest::newRow("edited on both sides: both kept, the window's first")
        << both << Window{Local("Home", {"a", "mine", "c"}), work1}
        << Server{Edited(home, 1, QStringLiteral("phone's")), work} << true
        << Window{Local("Home", {"a", "mine", "phone's", "c"}), work1} << Texts{} << 1 << 0 << 0;
    // Both edits came to the same text, which the server has, so there is neither a second task
    // nor a write.
    QTest::newRow("edited on both sides to the same text: one task")
        << both << Window{Local("Home", {"a", "B", "c"}), work1}
        << Server{Edited(home, 1, QStringLiteral("B")), work} << true
        << Window{Local("Home", {"a", "B", "c"}), work1} << Texts{} << 0 << 0 << 0;
    // An edit outweighs a deletion or completion on the other side. Here the phone's B stays
    // without a write, and in the next two rows the window's B stays and is written.
    QTest::newRow("deleted in the window, edited on the phone: the edit stays")
        << both << Window{Local("Home", {"a", "c"}), work1}
        << Server{Edited(home, 1, QStringLiteral("B")), work} << true
        << Window{Local("Home", {"a", "B", "c"}), work1} << Texts{} << 0 << 0 << 0;
    QTest::newRow("edited in the window, completed on the phone: the edit stays")
        << both << Window{Local("Home", {"a", "B", "c"}), work1} << Server{Completed(home, 1), work}
        << true << Window{Local("Home", {"a", "B", "c"}), work1} << Texts{} << 1 << 0 << 0;
    QTest::newRow("edited in the window, deleted on the phone: the edit stays")
        << both << Window{Local("Home", {"a", "B", "c"}), work1} << Server{Removed(home, 1), work}
        << true << Window{Local("Home", {"a", "B", "c"}), work1} << Texts{} << 1 << 0 << 0;
    QTest::newRow("deleted on both sides")
        << both << Window{Local("Home", {"a", "c"}), work1} << Server{Completed(home, 1), work}
        << true << Window{Local("Home", {"a", "c"}), work1} << Texts{} << 0 << 0 << 0;
    // Additions of one text pair up one for one, so nothing is left to write. In the next row two
    // stand against one, and the second n is written.
    QTest::newRow("added on both sides with the same text: one task")
        << both << Window{Local("Home", {"a", "b", "c", "n"}), work1}
        << Server{Added(home, QStringLiteral("n"), 4096), work} << true
        << Window{Local("Home", {"a", "b", "c", "n"}), work1} << Texts{} << 0 << 0 << 0;
    QTest::newRow("the same text added twice here, once there: two")
        << both << Window{Local("Home", {"a", "b", "c", "n", "n"}), work1}
        << Server{Added(home, QStringLiteral("n"), 4096), work} << true
        << Window{Local("Home", {"a", "b", "c", "n", "n"}), work1} << Texts{} << 1 << 0 << 0;
    // The window deleted b and added B at the end, while the phone turned b into B. One B is left,
    // at the window's place, and the one write gives it a sort order behind c.
    QTest::newRow("deleted and added here, edited to that text there: one task")
        << both << Window{Local("Home", {"a", "c", "B"}), work1}
        << Server{Edited(home, 1, QStringLiteral("B")), work} << true
        << Window{Local("Home", {"a", "c", "B"}), work1} << Texts{} << 1 << 0 << 0;
    // Lists.
    QTest::newRow("list renamed in the window")
        << both << Window{Local("House", {"a", "b", "c"}), work1} << Server{home, work} << true
        << Window{Local("House", {"a", "b", "c"}), work1} << Texts{} << 0 << 1 << 0;
    QTest::newRow("list renamed on the phone")
        << both << shown << Server{Named(home, QStringLiteral("House")), work} << true
        << Window{Local("House", {"a", "b", "c"}), work1} << Texts{} << 0 << 0 << 0;
    // The window's name wins and has to reach the server, so this is one rename. When only the
    // phone renames, as in the row before, there is none.
    QTest::newRow("list renamed on both sides: the window's name")
        << both << Window{Local("Mine", {"a", "b", "c"}), work1}
        << Server{Named(home, QStringLiteral("Phone's")), work} << true
        << Window{Local("Mine", {"a", "b", "c"}), work1} << Texts{} << 0 << 1 << 0;
    // House is still Home under another name, so the changes come out as one rename, one write for
    // d and one completion for b, and not as a new collection.
    QTest::newRow("list renamed and changed in the window")
        << both << Window{Local("House", {"a", "c", "d"}), work1} << Server{home, work} << true
        << Window{Local("House", {"a", "c", "d"}), work1} << Texts{"b"} << 1 << 1 << 0;
    // The tasks go with their collection, so none is listed as completed.
    QTest::newRow("list deleted in the window, unchanged on the server")
        << both << Window{work1} << Server{home, work} << true << Window{work1} << Texts{} << 0
        << 0 << 1;
    // A new order is not a change that saves a list from being deleted, unlike the added task and
    // the new name in the rows that follow.
    QTest::newRow("list deleted in the window, reordered on the phone: still deleted")
        << both << Window{work1} << Server{Reordered(home, {1, 0, 2}), work} << true
        << Window{work1} << Texts{} << 0 << 0 << 1;
    // A list that comes back goes to the end, behind the window's own lists.
    QTest::newRow("list deleted in the window, changed on the phone: back")
        << both << Window{work1} << Server{Added(home, QStringLiteral("n"), 4096), work} << true
        << Window{work1, Local("Home", {"a", "b", "c", "n"})} << Texts{} << 0 << 0 << 0;
    QTest::newRow("list deleted in the window, renamed on the phone: back")
        << both << Window{work1} << Server{Named(home, QStringLiteral("House")), work} << true
        << Window{work1, Local("House", {"a", "b", "c"})} << Texts{} << 0 << 0 << 0;
    SyncedList homeToken = Home;
    homeToken.SyncToken = QStringLiteral("token 1");
    // The token is the same on both sides although the name differs, so equal tokens alone must
    // not be read as "nothing changed".
    RemoteList renamedKeepingToken = Named(home, QStringLiteral("House"));
    renamedKeepingToken.SyncToken = homeToken.SyncToken;
    QTest::newRow("list deleted in the window, renamed on a server that keeps its token: back")
        << Base{homeToken, Work} << Window{work1} << Server{renamedKeepingToken, work} << true
        << Window{work1, Local("House", {"a", "b", "c"})} << Texts{} << 0 << 0 << 0;
    // The collection is gone already, so there is nothing left to delete on the server and the
    // last number is 0.
    QTest::newRow("list deleted on the server, unchanged in the window")
        << both << shown << Server{work} << true << Window{work1} << Texts{} << 0 << 0 << 0;
    // The old collection no longer exists, so all four tasks have to be written and not only the
    // new d.
    QTest::newRow("list deleted on the server, changed in the window: uploaded again")
        << both << Window{Local("Home", {"a", "b", "c", "d"}), work1} << Server{work} << true
        << Window{Local("Home", {"a", "b", "c", "d"}), work1} << Texts{} << 4 << 0 << 0;
    QTest::newRow("lists deleted on both sides")
        << both << Window{work1} << Server{work} << true << Window{work1} << Texts{} << 0 << 0
        << 0;
    QTest::newRow("server emptied and not trusted: everything uploaded again")
        << both << shown << Server{} << false << shown << Texts{} << 5 << 0 << 0;
    QTest::newRow("list added in the window")
        << both << Window{Shown(Home), work1, Local("New", {"p", "q"})} << Server{home, work}
        << true << Window{Shown(Home), work1, Local("New", {"p", "q"})} << Texts{} << 2 << 0 << 0;
    QTest::newRow("list added on the phone")
        << both << shown
        << Server{home, work, NewOnServer(QStringLiteral("/new/"), QStringLiteral("New"), {"p"})}
        << true << Window{Shown(Home), work1, Local("New", {"p"})} << Texts{} << 0 << 0 << 0;
    // p stands on both sides and is one task. The window's q is written, and the phone's r is
    // taken over behind it.
    QTest::newRow("list added on both sides with the same name: one list")
        << both << Window{Shown(Home), work1, Local("New", {"p", "q"})}
        << Server{home, work,
                  NewOnServer(QStringLiteral("/new/"), QStringLiteral("New"), {"p", "r"})}
        << true << Window{Shown(Home), work1, Local("New", {"p", "q", "r"})} << Texts{} << 1 << 0
        << 0;
    // A new device: the lists in the places other devices gave them, else
    // by name as the list pane sorts names (not by character codes).
    const RemoteList groceries = NewOnServer(QStringLiteral("/g/"), QStringLiteral("Groceries"), {"milk"});
    const RemoteList books = NewOnServer(QStringLiteral("/b/"), QStringLiteral("books to read"), {"dune"});
    // By character codes Groceries would come before this name. The row without places expects it
    // after.
    const RemoteList doctors = NewOnServer(QStringLiteral("/a/"), QStringLiteral("ärzte & Termine"), {"x"});
    // The places give books, Groceries, ärzte, which is neither the order of the names nor the one
    // in which the server lists them.
    QTest::newRow("lists from the server, in their places")
        << Base{} << Window{} << Server{Placed(doctors, 3072), Placed(groceries, 2048), Placed(books, 1024)}
        << true
        << Window{Local("books to read", {"dune"}), Local("Groceries", {"milk"}), Local("ärzte & Termine", {"x"})}
        << Texts{} << 0 << 0 << 0;
    QTest::newRow("lists from the server without places, by name, after those with one")
        << Base{} << Window{} << Server{groceries, Placed(books, 5), doctors} << true
        << Window{Local("books to read", {"dune"}), Local("ärzte & Termine", {"x"}), Local("Groceries", {"milk"})}
        << Texts{} << 0 << 0 << 0;
    // The second Home shares no task with the synced one, so it becomes a collection of its own,
    // with one write for z.
    QTest::newRow("lists of the same name stay apart")
        << Base{Home} << Window{Shown(Home), Local("Home", {"z"})} << Server{home} << true
        << Window{Shown(Home), Local("Home", {"z"})} << Texts{} << 1 << 0 << 0;
    // As the window leaves a list renamed while a sync brought in a new one
    // of that name: in the renamed one's place, the new one last.
    const SyncedList added = Synced(QStringLiteral("/new/"), "New", {"p"});
    // By name the first list would be taken for /new/. Its tasks show that it is Home renamed, so
    // there is one rename, and no task is written or moved.
    QTest::newRow("a list renamed to the name of another, before it: each stays with its own")
        << Base{Home, Work, added} << Window{Local("New", {"a", "b", "c"}), work1, Shown(added)}
        << Server{home, work, Remote(added)} << true
        << Window{Local("New", {"a", "b", "c"}), work1, Shown(added)} << Texts{} << 0 << 1 << 0;
}

void TestMerge::planSync() {
    QFETCH(Base, base);
    QFETCH(Window, window);
    QFETCH(Server, server);
    QFETCH(bool, trustMissing);
    QFETCH(Window, expected);
    QFETCH(Texts, completed);
    QFETCH(int, puts);
    QFETCH(int, renames);
    QFETCH(int, deletedLists);

    const SyncPlan plan = PlanSync(base, window, server, trustMissing);
    QCOMPARE(plan.Window, expected);
    QCOMPARE(CompletedTexts(plan), completed);
    QCOMPARE(Puts(plan), puts);
    QCOMPARE(Renames(plan), renames);
    QCOMPARE(plan.DeleteLists.size(), deletedLists);
    // Carries the plan out as well, so a row whose numbers are right still fails if the plan would
    // leave the server showing something else.
    CheckAfterwards(base, window, server, trustMissing, plan);
}

namespace {
// No task in the fourth value makes this the deletion of a list. tasks are those the list held
// when it was deleted, by which it can be told if its name has changed; the address is empty where
// the last sync did not know the list.
Deletion ListDeleted(quint64 id, const AnsiString &name, const Texts &tasks = {},
                     const QString &url = {}) {
    return {id, name, tasks, std::nullopt, url, {}, -1};
}
// uid: what the last sync knew the task as; place: its place in its list
// when the sync that ran as it was deleted started.
Deletion TaskDeleted(quint64 id, const AnsiString &list, const AnsiString &task,
                     const QString &uid = {}, int place = -1) {
    // The collection's tasks and address stay empty, as they belong to list deletions. Without a
    // UID the text has to tell the task, and a place of -1 means that it is not known.
    return {id, list, {}, task, {}, uid, place};
}
} // namespace

// What the window lacks of the last synced copy is deleted only when the
// person's deletions say so; the rest comes back, as the server holds it.
void TestMerge::onlyThePersonsDeletionsCount_data() {
    // The base has no column, as it is Home and Work in every row. What the window lacks without
    // an entry in deleted counts as lost, and restored tells how much of it must come back.
    QTest::addColumn<Window>("window");
    QTest::addColumn<Server>("server");
    QTest::addColumn<bool>("trustMissing");
    QTest::addColumn<QList<Deletion>>("deleted");
    QTest::addColumn<Window>("expected");
    QTest::addColumn<Texts>("completed");
    QTest::addColumn<int>("deletedLists");
    QTest::addColumn<int>("restored"); // lists and tasks back in the window

    const RemoteList home = Remote(Home), work = Remote(Work);
    const Window shown{Shown(Home), Shown(Work)};
    const LocalList work1 = Shown(Work);
    using Deleted = QList<Deletion>;

    // The 2 stands for the two lists. Their five tasks are not counted one by one.
    QTest::newRow("store lost every list: both back")
        << Window{} << Server{home, work} << true << Deleted{} << shown << Texts{} << 0 << 2;
    QTest::newRow("store lost every list, one changed on the phone: back with the change")
        << Window{} << Server{Edited(home, 1, QStringLiteral("B")), work} << true << Deleted{}
        << Window{Local("Home", {"a", "B", "c"}), work1} << Texts{} << 0 << 2;
    QTest::newRow("one list lost, the other deleted by the person")
        << Window{} << Server{home, work} << true << Deleted{ListDeleted(1, "Home")}
        << Window{work1} << Texts{} << 1 << 1;
    // The deletion says House, a name the last sync never saw. Its three tasks are those of Home,
    // which ties it to that collection.
    QTest::newRow("list renamed in the window, then deleted: told by its tasks")
        << Window{work1} << Server{home, work} << true
        << Deleted{ListDeleted(1, "House", {"a", "b", "c"})} << Window{work1} << Texts{} << 1 << 0;
    QTest::newRow("list lost, deleted on the server too: gone")
        << Window{work1} << Server{work} << true << Deleted{} << Window{work1} << Texts{} << 0 << 0;
    // Neither side has Home any more. The last synced copy still does, and since the server is in
    // doubt, the list is uploaded from there.
    QTest::newRow("list lost, and lost by a server not trusted: uploaded again")
        << Window{work1} << Server{work} << false << Deleted{} << Window{work1, Shown(Home)}
        << Texts{} << 0 << 1;
    // Without the entry, Home gone and New there instead would look like a rename.
    QTest::newRow("list deleted, another added: not a rename")
        << Window{work1, Local("New", {})} << Server{home, work} << true
        << Deleted{ListDeleted(1, "Home")} << Window{work1, Local("New", {})} << Texts{} << 1 << 0;
    // Job shares neither name nor task with a synced list. The deletion rules Home out, so Job can
    // only be Work renamed and edited.
    QTest::newRow("list deleted, another renamed with all its tasks changed: the renamed one kept")
        << Window{Local("Job", {"X", "Y"})} << Server{home, work} << true
        << Deleted{ListDeleted(1, "Home")} << Window{Local("Job", {"X", "Y"})} << Texts{} << 1 << 0;
    // The name points to Home, but the deletion and the tasks x and y say that this is Work.
    QTest::newRow("list deleted, another renamed to its name: the renamed one kept")
        << Window{Local("Home", {"x", "y"})} << Server{home, work} << true
        << Deleted{ListDeleted(1, "Home")} << Window{Local("Home", {"x", "y"})} << Texts{} << 1 << 0;
    // The name alone must not tie the new empty list to the old collection, which is deleted.
    QTest::newRow("list deleted, a new empty one of its name: the old tasks stay gone")
        << Window{Local("Home", {}), work1} << Server{home, work} << true
        << Deleted{ListDeleted(1, "Home")} << Window{Local("Home", {}), work1} << Texts{} << 1 << 0;
    // The phone's d overrides the deletion, so two lists called Home stand in the window, the old
    // one last. It came back because of a change and not because it was lost, so restored is 0.
    QTest::newRow("list deleted, a new one of its name, a task added to the old one on the phone: "
                  "the old one back beside it")
        << Window{Local("Home", {"n"}), work1} << Server{Added(home, QStringLiteral("d"), {}), work}
        << true << Deleted{ListDeleted(1, "Home")}
        << Window{Local("Home", {"n"}), work1, Local("Home", {"a", "b", "c", "d"})} << Texts{} << 0
        << 0;
    QTest::newRow("task lost: back at its place")
        << Window{Local("Home", {"a", "c"}), work1} << Server{home, work} << true << Deleted{}
        << shown << Texts{} << 0 << 1;
    // Tasks missing from a list that is still there count one by one: b and c make 2.
    QTest::newRow("older store: the tasks added since come back")
        << Window{Local("Home", {"a"}), work1} << Server{home, work} << true << Deleted{}
        << shown << Texts{} << 0 << 2;
    QTest::newRow("task deleted by the person: completed")
        << Window{Local("Home", {"a", "c"}), work1} << Server{home, work} << true
        << Deleted{TaskDeleted(1, "Home", "b")} << Window{Local("Home", {"a", "c"}), work1}
        << Texts{"b"} << 0 << 0;
    // Three texts against three could pass for two edits, b to B and c to new. The deletion of c
    // rules the second one out, so new is a task of its own and c is completed.
    QTest::newRow("task deleted, one renamed, one added at the end: the deleted one completed")
        << Window{Local("Home", {"a", "B", "new"}), work1} << Server{home, work} << true
        << Deleted{TaskDeleted(1, "Home", "c")} << Window{Local("Home", {"a", "B", "new"}), work1}
        << Texts{"c"} << 0 << 0;
    // new stands exactly where b stood and would pass for an edit of it, were it not for the
    // deletion.
    QTest::newRow("task deleted, one added in its place: the deleted one completed")
        << Window{Local("Home", {"a", "new", "c"}), work1} << Server{home, work} << true
        << Deleted{TaskDeleted(1, "Home", "b")} << Window{Local("Home", {"a", "new", "c"}), work1}
        << Texts{"b"} << 0 << 0;
    QTest::newRow("task deleted by the person, another lost")
        << Window{Local("Home", {"c"}), work1} << Server{home, work} << true
        << Deleted{TaskDeleted(1, "Home", "a")} << Window{Local("Home", {"b", "c"}), work1}
        << Texts{"a"} << 0 << 1;
    // The entry speaks of a b in Work, so the b missing from Home counts as lost and comes back.
    QTest::newRow("a deletion of a task in another list takes nothing here")
        << Window{Local("Home", {"a", "c"}), work1} << Server{home, work} << true
        << Deleted{TaskDeleted(1, "Work", "b")} << shown << Texts{} << 0 << 1;
    // The phone closed the task, so the window's lack of it agrees with the server and nothing is
    // restored.
    QTest::newRow("task lost, completed on the phone meanwhile: stays gone")
        << Window{Local("Home", {"a", "c"}), work1} << Server{Completed(home, 1), work} << true
        << Deleted{} << Window{Local("Home", {"a", "c"}), work1} << Texts{} << 0 << 0;
}

void TestMerge::onlyThePersonsDeletionsCount() {
    QFETCH(Window, window);
    QFETCH(Server, server);
    QFETCH(bool, trustMissing);
    QFETCH(QList<Deletion>, deleted);
    QFETCH(Window, expected);
    QFETCH(Texts, completed);
    QFETCH(int, deletedLists);
    QFETCH(int, restored);

    const Base base{Home, Work};
    // With the deletions passed in, something missing from the window needs an entry to count as
    // deleted. planSync() passes none, and there everything missing counts.
    const SyncPlan plan = PlanSync(base, window, server, trustMissing, &deleted);
    QCOMPARE(plan.Window, expected);
    QCOMPARE(CompletedTexts(plan), completed);
    QCOMPARE(plan.DeleteLists.size(), deletedLists);
    QCOMPARE(plan.RestoredLists + plan.RestoredTasks, restored);
    // Each completion must lead back to one of the person's deletions. value() gives 0 for an
    // address it does not know, so the ids in the rows start at 1.
    for (const SyncedTask &task : plan.Complete)
        QVERIFY(plan.DeletionOf.value(task.Href) > 0);
    // A task the window added is a new VTODO, never one the person deleted.
    for (const PlannedList &list : plan.Lists)
        for (const PlannedTask &task : list.Tasks)
            if (task.Task.Text == "new")
                QVERIFY(task.Task.Uid.isEmpty());
}

// A deletion that names what the last sync knew (the VTODO's UID, the
// collection's address) takes that, whatever its text or name became since
// and whatever else holds the same text.
void TestMerge::aDeletionTakesWhatItNames_data() {
    QTest::addColumn<Base>("base");
    QTest::addColumn<Window>("window");
    QTest::addColumn<Server>("server");
    QTest::addColumn<QList<Deletion>>("deleted");
    QTest::addColumn<Window>("expected");
    QTest::addColumn<Texts>("completed");
    QTest::addColumn<int>("deletedLists");
    using Deleted = QList<Deletion>;

    const LocalList work1 = Shown(Work);
    // Two tasks of one text, which only their UIDs "/twins/#0" and "/twins/#1" tell apart.
    const SyncedList twins = Synced(QStringLiteral("/twins/"), "Twins", {"a", "a"});
    const RemoteList twins1 = Remote(twins);
    // The deletion has the text B, while the synced copy and the server still have b. The UID
    // leads to the VTODO to complete.
    QTest::newRow("task renamed in the window, then deleted: its VTODO completed")
        << Base{Home, Work} << Window{Local("Home", {"a", "c"}), work1}
        << Server{Remote(Home), Remote(Work)} << Deleted{TaskDeleted(1, "Home", "B", Home.Tasks[1].Uid)}
        << Window{Local("Home", {"a", "c"}), work1} << Texts{"b"} << 0;
    // Neither the name House nor the tasks a, B, c match what was synced, so the address has to
    // tell the collection.
    QTest::newRow("list renamed, a task of it changed, then deleted: its collection deleted")
        << Base{Home, Work} << Window{work1} << Server{Remote(Home), Remote(Work)}
        << Deleted{ListDeleted(1, "House", {"a", "B", "c"}, Home.Url)} << Window{work1} << Texts{}
        << 1;
    // A UID the synced copy does not hold is no use for finding the task, so the text b decides.
    QTest::newRow("a deletion of a task the last sync did not know: told by its text")
        << Base{Home} << Window{Local("Home", {"a", "c"})} << Server{Remote(Home)}
        << Deleted{TaskDeleted(1, "Home", "b", QStringLiteral("/elsewhere/#4"))}
        << Window{Local("Home", {"a", "c"})} << Texts{"b"} << 0;
    // By text alone, the a still in the window could be either task. The deletion names #0, so the
    // one left is #1, which the phone changed: the window ends with b, and #0 is completed.
    QTest::newRow("of two tasks of one text, the first deleted, the second changed on the phone")
        << Base{twins} << Window{Local("Twins", {"a"})} << Server{Edited(twins1, 1, QStringLiteral("b"))}
        << Deleted{TaskDeleted(1, "Twins", "a", twins.Tasks[0].Uid)} << Window{Local("Twins", {"b"})}
        << Texts{"a"} << 0;
    // The other way round: #1 is completed, and the a still in the window is #0, which becomes b.
    QTest::newRow("of two tasks of one text, the second deleted, the first changed on the phone")
        << Base{twins} << Window{Local("Twins", {"a"})} << Server{Edited(twins1, 0, QStringLiteral("b"))}
        << Deleted{TaskDeleted(1, "Twins", "a", twins.Tasks[1].Uid)} << Window{Local("Twins", {"b"})}
        << Texts{"a"} << 0;
    // #0 goes by the deletion and #1 by the phone's completion, so the list ends up empty although
    // the window still showed an a.
    QTest::newRow("of two tasks of one text, the first deleted, the second completed on the phone")
        << Base{twins} << Window{Local("Twins", {"a"})} << Server{Completed(twins1, 1)}
        << Deleted{TaskDeleted(1, "Twins", "a", twins.Tasks[0].Uid)} << Window{Local("Twins", {})}
        << Texts{"a"} << 0;
}

void TestMerge::aDeletionTakesWhatItNames() {
    QFETCH(Base, base);
    QFETCH(Window, window);
    QFETCH(Server, server);
    QFETCH(QList<Deletion>, deleted);
    QFETCH(Window, expected);
    QFETCH(Texts, completed);
    QFETCH(int, deletedLists);

    const SyncPlan plan = PlanSync(base, window, server, true, &deleted);
    QCOMPARE(plan.Window, expected);
    QCOMPARE(CompletedTexts(plan), completed);
    QCOMPARE(plan.DeleteLists.size(), deletedLists);
    QCOMPARE(plan.RestoredLists + plan.RestoredTasks, 0);
    // The task completed is the one the deletion names, where it names one.
    QSet<QString> known;
    // Collects the UIDs the last sync knew. A deletion whose UID is not among them was told by its
    // text, so the comparison of UIDs below is left out for it.
    for (const SyncedList &list : std::as_const(base))
        for (const SyncedTask &task : list.Tasks)
            known.insert(task.Uid);
    for (const SyncedTask &task : plan.Complete) {
        // Each row has exactly one deletion, with the id 1, so both this number and deleted[0]
        // refer to it.
        QCOMPARE(plan.DeletionOf.value(task.Href), quint64(1));
        if (known.contains(deleted[0].Uid))
            QCOMPARE(task.Uid, deleted[0].Uid);
    }
}

using Gone = QList<bool>;
using GoneByList = QList<QList<bool>>;

// How the window finds, for a deletion, what the last synced copy (or the
// start of a running sync) held in its stead.
void TestMerge::continuedFrom_data() {
    // list and row name a task of side, and a row of -1 asks about the list alone. goneLists and
    // goneTasks mark what of the base was deleted before. The answer is the list and task of the
    // base, with -1 for none.
    QTest::addColumn<Window>("base");
    QTest::addColumn<Window>("side");
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("row");
    QTest::addColumn<Gone>("goneLists");
    QTest::addColumn<GoneByList>("goneTasks");
    QTest::addColumn<int>("baseList");
    QTest::addColumn<int>("baseTask");

    const Window home{Local("Home", {"a", "b", "c"})}, twins{Local("Twins", {"a", "a"})};
    QTest::newRow("a task renamed") << home << Window{Local("Home", {"a", "B", "c"})} << 0 << 1
                                    << Gone{} << GoneByList{} << 0 << 1;
    QTest::newRow("a task of a renamed list") << home << Window{Local("House", {"a", "b", "c"})}
                                              << 0 << 2 << Gone{} << GoneByList{} << 0 << 2;
    // The list is found, so baseList is 0, but n continues nothing and its task is -1.
    QTest::newRow("a task added") << home << Window{Local("Home", {"a", "n", "b", "c"})} << 0 << 1
                                  << Gone{} << GoneByList{} << 0 << -1;
    // Equal texts pair up in their order, the second with the second.
    QTest::newRow("the second of two of one text") << twins << twins << 0 << 1 << Gone{}
                                                   << GoneByList{} << 0 << 1;
    // The first a is marked as gone, so the only a left, in row 0, is the base's task 1.
    QTest::newRow("the one left of two of one text, the first deleted")
        << twins << Window{Local("Twins", {"a"})} << 0 << 0 << Gone{} << GoneByList{{true, false}}
        << 0 << 1;
    // The name is the same, but the base's list is marked as gone, so neither the new list nor its
    // task continues anything.
    QTest::newRow("a list made anew after its namesake was deleted")
        << home << Window{Local("Home", {"n"})} << 0 << 0 << Gone{true} << GoneByList{} << -1 << -1;
    // The next row has the same window and differs in the mark: with Home gone Shop is a new list,
    // and without the mark it is Home renamed, with x as the edit of a.
    QTest::newRow("a list added after another was deleted")
        << home << Window{Local("Shop", {"x"})} << 0 << -1 << Gone{true} << GoneByList{} << -1 << -1;
    QTest::newRow("a list renamed with all its tasks changed: the edits in order")
        << home << Window{Local("Shop", {"x"})} << 0 << 0 << Gone{} << GoneByList{} << 0 << 0;
    // Both lists have the name, so the tasks decide: the second is the base's Home, and the last
    // row shows that the first one is new.
    QTest::newRow("one of two lists of a name, told by its tasks")
        << home << Window{Local("Home", {"z"}), Local("Home", {"a", "b", "c"})} << 1 << 0 << Gone{}
        << GoneByList{} << 0 << 0;
    QTest::newRow("the other of them") << home
                                       << Window{Local("Home", {"z"}), Local("Home", {"a", "b", "c"})}
                                       << 0 << 0 << Gone{} << GoneByList{} << -1 << -1;
}

void TestMerge::continuedFrom() {
    QFETCH(Window, base);
    QFETCH(Window, side);
    QFETCH(int, list);
    QFETCH(int, row);
    QFETCH(Gone, goneLists);
    QFETCH(GoneByList, goneTasks);
    QFETCH(int, baseList);
    QFETCH(int, baseTask);
    const Continued found = ContinuedFrom(base, side, list, row, goneLists, goneTasks);
    QCOMPARE(found.List, baseList);
    QCOMPARE(found.Task, baseTask);
}

// A list deletion cut off after completing some of the list's tasks finds
// them completed at the next sync: that is no change by another device, and
// the deletion goes on with the tasks still open. Whatever else changed
// there brings the list back.
void TestMerge::listDeletionCutOffGoesOn_data() {
    QTest::addColumn<Window>("window");
    QTest::addColumn<Server>("server");
    QTest::addColumn<Window>("expected");
    QTest::addColumn<int>("deletedLists");
    QTest::addColumn<Texts>("stillOpen"); // the deleted list's tasks left to complete
    QTest::addColumn<int>("created");     // new collections and VTODOs
    QTest::addColumn<bool>("overridden");

    const RemoteList home = Remote(Home), work = Remote(Work);
    const LocalList work1 = Shown(Work);
    const Window deleted{work1};
    // The person deleted Home and then made a new list of that name with a task of its own.
    const Window madeAnew{Local("Home", {"n"}), work1};
    RemoteList newToken = Completed(home, 0);
    // A server moves token and tag with every change, the completions of the deletion itself
    // included. Alone, they must not pass for a change by another device.
    newToken.SyncToken = QStringLiteral("token 2");
    newToken.CTag = QStringLiteral("ctag 2");
    const RemoteList allDone = Completed(Completed(Completed(home, 0), 1), 2);

    // The collection is still deleted, and of its tasks only a and c are left to complete.
    QTest::newRow("some tasks completed")
        << deleted << Server{Completed(home, 1), work} << deleted << 1 << Texts{"a", "c"} << 0 << false;
    QTest::newRow("every task completed")
        << deleted << Server{allDone, work} << deleted << 1 << Texts{} << 0 << false;
    // Removed() runs first and moves c to index 1, so c is the completed one and b is left open.
    QTest::newRow("a task deleted there, another completed")
        << deleted << Server{Completed(Removed(home, 0), 1), work} << deleted << 1 << Texts{"b"} << 0 << false;
    QTest::newRow("completed, the collection's token and tag moved")
        << deleted << Server{newToken, work} << deleted << 1 << Texts{"b", "c"} << 0 << false;
    // By sort order c now comes before b, yet the tasks left to complete are expected in the order
    // of the synced copy.
    QTest::newRow("completed, and reordered")
        << deleted << Server{Reordered(Completed(home, 0), {2, 1, 0}), work} << deleted << 1
        << Texts{"b", "c"} << 0 << false;
    // The 2 new things are a collection for the new Home and a VTODO for n.
    QTest::newRow("completed, a new list of its name: a list of its own")
        << madeAnew << Server{Completed(home, 0), work} << madeAnew << 1 << Texts{"b", "c"} << 2 << false;
    // Every old task is closed and n is there already, so the new list was written into the old
    // collection. Deleting that would take n along, so it stays and nothing is made anew.
    QTest::newRow("all completed, the new list of its name written there: that one is its own")
        << madeAnew << Server{Added(allDone, QStringLiteral("n"), 1024), work} << madeAnew << 0 << Texts{}
        << 0 << false;
    // The task added there overrides the deletion, and the list comes back at the end with its
    // open tasks. a was completed and stays gone.
    QTest::newRow("completed, and a task added there: back")
        << deleted << Server{Added(Completed(home, 0), QStringLiteral("n"), 4096), work}
        << Window{work1, Local("Home", {"b", "c", "n"})} << 0 << Texts{} << 0 << true;
    QTest::newRow("completed, and a task edited there: back")
        << deleted << Server{Edited(Completed(home, 0), 1, QStringLiteral("B")), work}
        << Window{work1, Local("Home", {"B", "c"})} << 0 << Texts{} << 0 << true;
    QTest::newRow("completed, and renamed there: back")
        << deleted << Server{Named(Completed(home, 0), QStringLiteral("House")), work}
        << Window{work1, Local("House", {"b", "c"})} << 0 << Texts{} << 0 << true;
    // The old collection returns as a third list with b, c and d. The new Home still needs a
    // collection of its own and a VTODO for n, hence 2.
    QTest::newRow("completed, a new list of its name, a task added there: back beside it")
        << madeAnew << Server{Added(Completed(home, 0), QStringLiteral("d"), {}), work}
        << Window{Local("Home", {"n"}), work1, Local("Home", {"b", "c", "d"})} << 0 << Texts{} << 2 << true;
    // Once d stands beside n, the collection is no longer taken for the new list. It comes back
    // with both, and the window's Home gets a collection and a VTODO of its own, so n is there
    // twice.
    QTest::newRow("the new list written there, and a task added there: back beside it")
        << madeAnew << Server{Added(Added(allDone, QStringLiteral("n"), 1024), QStringLiteral("d"), 2048), work}
        << Window{Local("Home", {"n"}), work1, Local("Home", {"n", "d"})} << 0 << Texts{} << 2 << true;
}

void TestMerge::listDeletionCutOffGoesOn() {
    QFETCH(Window, window);
    QFETCH(Server, server);
    QFETCH(Window, expected);
    QFETCH(int, deletedLists);
    QFETCH(Texts, stillOpen);
    QFETCH(int, created);
    QFETCH(bool, overridden);

    // The deletion gives neither tasks nor an address, so only the name ties it to Home. Its id
    // must turn up in Overridden exactly when the list comes back.
    const QList<Deletion> deleted{ListDeleted(7, "Home")};
    const SyncPlan plan = PlanSync({Home, Work}, window, server, true, &deleted);
    QCOMPARE(plan.Window, expected);
    QCOMPARE(plan.Overridden, overridden ? QList<quint64>{7} : QList<quint64>{});
    QCOMPARE(plan.DeleteLists.size(), deletedLists);
    if (deletedLists) {
        QCOMPARE(plan.DeleteLists[0].Url, Home.Url);
        Texts open;
        for (const SyncedTask &task : plan.DeleteLists[0].Tasks)
            open.append(task.Text);
        QCOMPARE(open, stillOpen);
    }
    QCOMPARE(Created(plan), created);
    // Tasks left to complete travel with their entry in DeleteLists and not in Complete.
    QVERIFY(plan.Complete.isEmpty());
}

// Ctrl+Z after a sync completed the task: the next sync reopens that VTODO
// (its UID and address) instead of uploading a new one.
void TestMerge::aTaskBroughtBackAfterASyncIsReopened() {
    RemoteList server = Remote(Home);
    // The three sides are now those after a completed deletion: b is closed on the server, missing
    // from the synced copy and back in the window.
    server.Tasks[1].Open = false;
    const QList<Reopening> reopened{{Home.Tasks[1].Href, Home.Tasks[1].Uid, "Home", "b"}};
    const QList<Deletion> none;
    SyncedList base = Home; // the last sync completed b
    base.Tasks.removeAt(1);
    // Without the reopening, a b that the window has and the synced copy lacks would be an
    // addition and get a new UID.
    const SyncPlan plan = PlanSync({base}, {Shown(Home)}, {server}, true, &none, reopened);
    QCOMPARE(plan.Window, Window{Shown(Home)});
    QCOMPARE(plan.Lists.size(), 1);
    int reopenedTasks = 0;
    for (const PlannedTask &task : plan.Lists[0].Tasks) {
        if (!task.Reopen)
            continue;
        ++reopenedTasks;
        QCOMPARE(task.Task.Uid, Home.Tasks[1].Uid);
        QCOMPARE(task.Task.Href, Home.Tasks[1].Href);
        QVERIFY(task.Put);
    }
    // Exactly one: a and c were open all along and must not be marked.
    QCOMPARE(reopenedTasks, 1);
}

void TestMerge::randomChangesOnBothSides_data() {
    // Each seed is a row of its own, so one that fails can be run alone by its row name, such as
    // "seed 17".
    QTest::addColumn<unsigned>("seed");
    for (unsigned seed = 1; seed <= 1000; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

// Whatever both sides did, every text either side added is there afterwards
// exactly once, in PlanSync's result and in MergeLocal's, and the plan
// holds up when carried out.
void TestMerge::randomChangesOnBothSides() {
    QFETCH(unsigned, seed);
    const RandomChanges changes(seed);
    const SyncPlan plan = PlanSync(changes.BaseLists(), changes.WindowLists(),
                                   changes.ServerLists(), changes.Trust());
    // Setting MERGE_DUMP in the environment shows the lists of seeds that pass, too. A lost or
    // doubled text prints them in any case.
    if (qEnvironmentVariableIsSet("MERGE_DUMP"))
        qDebug().noquote() << changes.Describe() << Describe(plan.Window);
    const QSet<AnsiString> added = changes.AddedTexts();
    // 0 would be a change that was lost, 2 a task that was doubled.
    for (const AnsiString &text : added)
        QVERIFY2(Occurrences(plan.Window, text) == 1,
                 (text + " in\n" + changes.Describe() + "result:\n" + Describe(plan.Window))
                     .constData());
    CheckAfterwards(changes.BaseLists(), changes.WindowLists(), changes.ServerLists(),
                    changes.Trust(), plan);

    // The checks above run for every seed, since addresses tell the server's lists apart for
    // PlanSync(). MergeLocal() gets names and texts only.
    if (!changes.NamesTellServerLists())
        return;
    Window base, theirs;
    for (const SyncedList &list : changes.BaseLists())
        base.append(Shown(list));
    // Turns the server's list into what a window would show: open tasks only, in the server's
    // order, as plain texts. The copy by value is what gets sorted.
    for (RemoteList list : changes.ServerLists()) {
        std::sort(list.Tasks.begin(), list.Tasks.end(), ServerOrderLess);
        LocalList local{list.Name.toUtf8(), {}};
        for (const RemoteTask &task : std::as_const(list.Tasks))
            if (task.Open)
                local.Tasks.append(task.Text);
        theirs.append(local);
    }
    const Window merged = MergeLocal(base, changes.WindowLists(), theirs);
    for (const AnsiString &text : added)
        QVERIFY2(Occurrences(merged, text) == 1,
                 (text + " in\n" + changes.Describe() + "result:\n" + Describe(merged))
                     .constData());
}

// A text that is not UTF-8 reaches the server with replacement characters;
// it is not taken as changed by the next sync, and the window keeps its bytes.
void TestMerge::bytesThatAreNotUtf8StayUnchanged() {
    // At the end of a text the byte e9 begins a UTF-8 sequence that is never completed, so
    // fromUtf8() puts a replacement character in its place. Text keeps the byte, and Summary does
    // not.
    const AnsiString latin1 = "caf\xe9";
    const Window window{Local("Home", {latin1})};
    const SyncPlan first = PlanSync({}, window, {}, true);
    QCOMPARE(first.Lists.size(), 1);
    QCOMPARE(first.Lists[0].Tasks.size(), 1);
    QCOMPARE(first.Lists[0].Tasks[0].Task.Text, latin1);
    QCOMPARE(first.Lists[0].Tasks[0].Task.Summary, QString::fromUtf8(latin1));
    Server after;
    Base state;
    Carry({}, first, after, state);
    if (QTest::currentTestFailed())
        return;
    const SyncPlan again = PlanSync(state, window, after, true);
    QCOMPARE(again.Window, window);
    QCOMPARE(Puts(again), 0);
}

void TestMerge::mergeLocal_data() {
    // base is what both sides started from. Where both renamed a list, mine wins; where both
    // edited a task, both texts stay, with mine first.
    QTest::addColumn<Window>("base");
    QTest::addColumn<Window>("mine");
    QTest::addColumn<Window>("theirs");
    QTest::addColumn<Window>("expected");

    const LocalList home = Local("Home", {"a", "b", "c"}), work = Local("Work", {"x"});
    const Window base{home, work};
    QTest::newRow("nothing changed") << base << base << base << base;
    QTest::newRow("added on each side")
        << base << Window{Local("Home", {"a", "b", "c", "mine"}), work}
        << Window{Local("Home", {"a", "theirs", "b", "c"}), work}
        << Window{Local("Home", {"a", "theirs", "b", "c", "mine"}), work};
    QTest::newRow("added on both sides with the same text: one")
        << base << Window{Local("Home", {"a", "b", "c", "n"}), work}
        << Window{Local("Home", {"a", "b", "c", "n"}), work}
        << Window{Local("Home", {"a", "b", "c", "n"}), work};
    QTest::newRow("edited on both sides: both, mine first")
        << base << Window{Local("Home", {"a", "mine", "c"}), work}
        << Window{Local("Home", {"a", "theirs", "c"}), work}
        << Window{Local("Home", {"a", "mine", "theirs", "c"}), work};
    QTest::newRow("deleted here, edited there: the edit")
        << base << Window{Local("Home", {"a", "c"}), work}
        << Window{Local("Home", {"a", "B", "c"}), work}
        << Window{Local("Home", {"a", "B", "c"}), work};
    QTest::newRow("edited here, deleted there: the edit")
        << base << Window{Local("Home", {"a", "B", "c"}), work}
        << Window{Local("Home", {"a", "c"}), work}
        << Window{Local("Home", {"a", "B", "c"}), work};
    QTest::newRow("deleted here, unchanged there")
        << base << Window{Local("Home", {"b", "c"}), work} << base
        << Window{Local("Home", {"b", "c"}), work};
    // The order comes from theirs. n stays last, although c, the task it stood behind, has moved
    // to the front.
    QTest::newRow("reordered there, added here")
        << base << Window{Local("Home", {"a", "b", "c", "n"}), work}
        << Window{Local("Home", {"c", "a", "b"}), work}
        << Window{Local("Home", {"c", "a", "b", "n"}), work};
    QTest::newRow("renamed on both sides: mine")
        << base << Window{Local("Mine", {"a", "b", "c"}), work}
        << Window{Local("Theirs", {"a", "b", "c"}), work}
        << Window{Local("Mine", {"a", "b", "c"}), work};
    QTest::newRow("renamed there")
        << base << base << Window{Local("Theirs", {"a", "b", "c"}), work}
        << Window{Local("Theirs", {"a", "b", "c"}), work};
    // A list that comes back goes behind those in mine, as in the plans of PlanSync().
    QTest::newRow("list deleted here, changed there: back")
        << base << Window{work} << Window{Local("Home", {"a", "b", "c", "n"}), work}
        << Window{work, Local("Home", {"a", "b", "c", "n"})};
    QTest::newRow("list deleted here, unchanged there") << base << Window{work} << base
                                                        << Window{work};
    QTest::newRow("list deleted there, changed here: kept")
        << base << Window{Local("Home", {"a", "n"}), work} << Window{work}
        << Window{Local("Home", {"a", "n"}), work};
    // p is one task, and of the two additions mine, q, comes before r.
    QTest::newRow("list added on both sides with the same name: one")
        << base << Window{home, work, Local("New", {"p", "q"})}
        << Window{home, work, Local("New", {"p", "r"})}
        << Window{home, work, Local("New", {"p", "q", "r"})};
    QTest::newRow("list added there") << base << base << Window{home, work, Local("New", {"p"})}
                                      << Window{home, work, Local("New", {"p"})};
    // Neither byte is valid UTF-8, so as decoded text the two would look alike. Compared as bytes
    // they are two tasks, and both are kept.
    QTest::newRow("bytes kept as they are")
        << base << Window{Local("Home", {"a", "b", "c", "\xff"}), work}
        << Window{Local("Home", {"a", "b", "c", "\xfe"}), work}
        << Window{Local("Home", {"a", "b", "c", "\xff", "\xfe"}), work};
}

void TestMerge::mergeLocal() {
    QFETCH(Window, base);
    QFETCH(Window, mine);
    QFETCH(Window, theirs);
    QFETCH(Window, expected);
    QCOMPARE(MergeLocal(base, mine, theirs), expected);
    // With nothing changed on one side, the other side's lists are the result.
    QCOMPARE(MergeLocal(base, mine, base), mine);
}

void TestMerge::mergeLocalKeepsDeletionsMadeMeanwhile_data() {
    // overridden holds the ids of the deletions that did not take effect because the sync had
    // changed the same task or list.
    QTest::addColumn<Window>("base");
    QTest::addColumn<Window>("mine");
    QTest::addColumn<QList<Deletion>>("deleted");
    QTest::addColumn<Window>("theirs");
    QTest::addColumn<Window>("expected");
    QTest::addColumn<QList<quint64>>("overridden");
    using Deleted = QList<Deletion>;
    using Ids = QList<quint64>;

    const LocalList home = Local("Home", {"a", "b", "c"}), work = Local("Work", {"x"});
    const Window base{home, work};
    QTest::newRow("task deleted meanwhile, left alone by the sync: gone")
        << base << Window{Local("Home", {"a", "c"}), work} << Deleted{TaskDeleted(1, "Home", "b")}
        << Window{Local("Home", {"a", "b", "c", "s"}), work}
        << Window{Local("Home", {"a", "c", "s"}), work} << Ids{};
    QTest::newRow("task deleted meanwhile, changed by the sync: the change")
        << base << Window{Local("Home", {"a", "c"}), work} << Deleted{TaskDeleted(1, "Home", "b")}
        << Window{Local("Home", {"a", "B", "c"}), work}
        << Window{Local("Home", {"a", "B", "c"}), work} << Ids{1};
    // new stands where c was, but the deletion keeps it from being read as an edit of c. It stays
    // a task of its own, and the sync's C comes behind it.
    QTest::newRow("the last task deleted and one added, the deleted one changed by the sync")
        << base << Window{Local("Home", {"a", "b", "new"}), work}
        << Deleted{TaskDeleted(1, "Home", "c")} << Window{Local("Home", {"a", "b", "C"}), work}
        << Window{Local("Home", {"a", "b", "new", "C"}), work} << Ids{1};
    // The deletion uses the window's name for the list, House, which neither base nor theirs
    // knows.
    QTest::newRow("list renamed meanwhile, a task deleted in it, changed by the sync")
        << base << Window{Local("House", {"a", "c"}), work}
        << Deleted{TaskDeleted(1, "House", "b")} << Window{Local("Home", {"a", "B", "c"}), work}
        << Window{Local("House", {"a", "B", "c"}), work} << Ids{1};
    QTest::newRow("list deleted meanwhile, left alone by the sync: gone")
        << base << Window{work} << Deleted{ListDeleted(2, "Home", home.Tasks)} << base
        << Window{work} << Ids{};
    QTest::newRow("list deleted meanwhile, changed by the sync: back")
        << base << Window{work} << Deleted{ListDeleted(2, "Home", home.Tasks)}
        << Window{Local("Home", {"a", "b", "c", "s"}), work}
        << Window{work, Local("Home", {"a", "b", "c", "s"})} << Ids{2};
    // The new Home shares only its name with the old one, whose tasks stay gone. The deletion took
    // effect, so no id is told.
    QTest::newRow("list deleted meanwhile and one of its name made anew: the old tasks stay gone")
        << base << Window{Local("Home", {"n"}), work} << Deleted{ListDeleted(2, "Home", home.Tasks)}
        << base << Window{Local("Home", {"n"}), work} << Ids{};
    // The sync's s brings the old list back, but beside the new one of its name and not merged
    // into it.
    QTest::newRow("list deleted meanwhile and made anew, the old one changed by the sync: both")
        << base << Window{Local("Home", {"n"}), work} << Deleted{ListDeleted(2, "Home", home.Tasks)}
        << Window{Local("Home", {"a", "b", "c", "s"}), work}
        << Window{Local("Home", {"n"}), work, Local("Home", {"a", "b", "c", "s"})} << Ids{2};
    // Empty lists: nothing but the deletion tells which one was renamed.
    // Two tasks of one text: the place tells which one the person deleted.
    const Window twins{Local("Twins", {"a", "a"})};
    // Place 0 says that the first a was deleted, so the one left is the second, which the sync
    // changed to b. The deletion took effect, so b stands alone and no id is told.
    QTest::newRow("of two tasks of one text, the first deleted meanwhile, the second changed by "
                  "the sync: the change alone")
        << twins << Window{Local("Twins", {"a"})} << Deleted{TaskDeleted(1, "Twins", "a", {}, 0)}
        << Window{Local("Twins", {"a", "b"})} << Window{Local("Twins", {"b"})} << Ids{};
    // Here the sync changed the very task that was deleted. Its b stays along with the second a,
    // and the id is told.
    QTest::newRow("of two tasks of one text, the first deleted meanwhile and changed by the sync: "
                  "the change and the second")
        << twins << Window{Local("Twins", {"a"})} << Deleted{TaskDeleted(1, "Twins", "a", {}, 0)}
        << Window{Local("Twins", {"b", "a"})} << Window{Local("Twins", {"b", "a"})} << Ids{1};
    // Place 0 holds a and not b, so the place is not believed. The text leads to the second task,
    // which the sync changed to B.
    QTest::newRow("a place that no longer holds the deleted text: told by the text")
        << base << Window{Local("Home", {"a", "c"}), work} << Deleted{TaskDeleted(1, "Home", "b", {}, 0)}
        << Window{Local("Home", {"a", "B", "c"}), work}
        << Window{Local("Home", {"a", "B", "c"}), work} << Ids{1};
    // A list renamed meanwhile to the name of one the sync brought in.
    QTest::newRow("list renamed meanwhile to the name of a list the sync brought: both")
        << base << Window{Local("New", home.Tasks), work} << Deleted{}
        << Window{home, work, Local("New", {"p"})}
        << Window{Local("New", home.Tasks), work, Local("New", {"p"})} << Ids{};
    // There are no tasks to go by. P became N in the window, while the N from the sync is not in
    // the base and has to stay a list of its own.
    QTest::newRow("empty list renamed meanwhile to the name of a list the sync brought: both")
        << Window{Local("P", {}), work} << Window{Local("N", {}), work} << Deleted{}
        << Window{Local("P", {}), work, Local("N", {"p"})}
        << Window{Local("N", {}), work, Local("N", {"p"})} << Ids{};
    // With P deleted, R can only be Q renamed, so the task s that the sync brought to Q ends up in
    // R.
    QTest::newRow("one list deleted and another renamed meanwhile: the rename keeps its list")
        << Window{Local("P", {}), Local("Q", {})} << Window{Local("R", {})}
        << Deleted{ListDeleted(3, "P")} << Window{Local("P", {}), Local("Q", {"s"})}
        << Window{Local("R", {"s"})} << Ids{};
}

// The person's deletions made while the sync ran are deletions, never
// edits or renames; those the sync's changes overrode are told, so that
// the window's undo does not bring back a second copy.
void TestMerge::mergeLocalKeepsDeletionsMadeMeanwhile() {
    QFETCH(Window, base);
    QFETCH(Window, mine);
    QFETCH(QList<Deletion>, deleted);
    QFETCH(Window, theirs);
    QFETCH(Window, expected);
    QFETCH(QList<quint64>, overridden);
    // Starts with an id that no row expects, so the test fails if MergeLocal() adds to the list
    // without clearing it.
    QList<quint64> told{99};
    QCOMPARE(MergeLocal(base, mine, theirs, &deleted, &told), expected);
    QCOMPARE(told, overridden);
}

void TestMerge::serverWentBack_data() {
    QTest::addColumn<QStringList>("past");
    QTest::addColumn<RemoteList>("now");
    QTest::addColumn<bool>("wentBack");
    // Home's tasks a and b as the sync before the last one left them; the
    // last one added c.
    const SyncedList before = Synced(QStringLiteral("/home/"), "Home", {"a", "b"});
    const SyncedList empty = Synced(QStringLiteral("/home/"), "Home", {});
    // Oldest first: the state the earlier sync left, then the one the last sync left.
    const QStringList both{ListState(before.Tasks), ListState(Home.Tasks)};
    const RemoteList now = Remote(Home);
    // The same tasks with the same ETags, but in reverse and with another sort order. A state must
    // depend on neither.
    RemoteList reordered = Remote(before);
    std::reverse(reordered.Tasks.begin(), reordered.Tasks.end());
    reordered.Tasks[0].SortOrder = 7;
    QTest::newRow("back at the earlier sync") << both << Remote(before) << true;
    QTest::newRow("back at the earlier sync, in another order") << both << reordered << true;
    QTest::newRow("back at the earlier sync, empty then")
        << QStringList{ListState(empty.Tasks), ListState(Home.Tasks)} << Removed(Removed(Removed(now, 2), 1), 0) << true;
    QTest::newRow("unchanged") << both << now << false;
    // The server holds a and b, as in the first row, but no earlier sync on record left it so, and
    // c therefore counts as deleted.
    QTest::newRow("a task deleted, leaving a state never kept")
        << QStringList{ListState(Home.Tasks)} << Removed(now, 2) << false;
    // c is gone as in the earlier state, but a has another text and ETag, so this is not that
    // state.
    QTest::newRow("a task deleted, another one changed since")
        << both << Edited(Removed(now, 2), 0, QStringLiteral("A")) << false;
    QTest::newRow("a task deleted, one added")
        << both << Added(Removed(now, 2), QStringLiteral("d"), std::nullopt) << false;
    // Completed elsewhere: the earlier sync's open tasks, but nothing lost.
    QTest::newRow("a task completed elsewhere") << both << Completed(now, 2) << false;
    // With nothing on record there is nothing to compare with, so the answer is false although the
    // server is the same as in the first row.
    QTest::newRow("a state file without past states") << QStringList() << Remote(before) << false;
}

// Whether the server's copy of a list went back to an earlier sync: tasks
// gone from it are then not taken as deleted.
void TestMerge::serverWentBack() {
    QFETCH(QStringList, past);
    QFETCH(RemoteList, now);
    QFETCH(bool, wentBack);
    SyncedList base = Home;
    base.PastStates = past;
    QCOMPARE(WentBack(base, now), wentBack);
}

void TestMerge::pastStatesKept_data() {
    // read is the state the sync found on the server and left the one it left behind. Both go to
    // the end of the record, which has the oldest first and no state twice.
    QTest::addColumn<QStringList>("past");
    QTest::addColumn<QString>("read");
    QTest::addColumn<bool>("wentBack");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QStringList>("kept");
    // States as the rows write them: names apart by spaces.
    const auto states = [](const char *names) {
        // Skipping empty parts makes the empty text an empty list and not a list with one empty
        // name.
        return QString::fromLatin1(names).split(u' ', Qt::SkipEmptyParts);
    };
    const auto state = [](const char *name) { return QString::fromLatin1(name); };
    QTest::newRow("first sync") << states("") << state("r") << false << state("l") << states("r l");
    // read and left are the newest state already, so the record stays as it is.
    QTest::newRow("nothing changed") << states("s1 s2") << state("s2") << false << state("s2") << states("s1 s2");
    // An empty read is no state and is not recorded; only s2 is added.
    QTest::newRow("nothing read, written") << states("s1") << state("") << false << state("s2") << states("s1 s2");
    QTest::newRow("an earlier state seen again is the newest")
        << states("s1 s2 s3") << state("s1") << false << state("s4") << states("s2 s3 s1 s4");
    // The same tasks missing a second time from that state are deleted.
    QTest::newRow("the state the server went back to is forgotten")
        << states("s1 s2 s3") << state("s1") << true << state("s4") << states("s2 s3 s4");
    // A record filled up to its limit, named from s0 on. The row below needs s16 and s17 to be new
    // names, which holds as long as PastStatesKept is at most 16.
    QStringList full;
    for (int i = 0; i < PastStatesKept; ++i)
        full << QStringLiteral("s%1").arg(i);
    // Two states come in, so the two oldest go, which is what mid(2) leaves out. The parentheses
    // keep both names in the list instead of handing them to the row as further columns.
    QTest::newRow("the newest ones only")
        << full << state("s16") << false << state("s17") << (full.mid(2) << state("s16") << state("s17"));
}

void TestMerge::pastStatesKept() {
    QFETCH(QStringList, past);
    QFETCH(QString, read);
    QFETCH(bool, wentBack);
    QFETCH(QString, left);
    QFETCH(QStringList, kept);
    QCOMPARE(NextPastStates(past, read, wentBack, left), kept);
}

void TestMerge::tokenWentBack_data() {
    // kept is the token of the last sync and now the one the server gives. Plain literals fit
    // these columns, as QTest turns them into QString.
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("now");
    QTest::addColumn<bool>("back");
    QTest::newRow("a count lower") << "data:,12" << "data:,7" << true;
    // Compared as text, 12 would come before 7 and look like a step back. The counts must be
    // compared as numbers.
    QTest::newRow("a count higher, with fewer digits first") << "data:,7" << "data:,12" << false;
    QTest::newRow("the same count") << "data:,12" << "data:,12" << false;
    // 010 is ten and so above 9, although it comes first as text. In the next row 009 is nine and
    // below 10.
    QTest::newRow("leading zeros") << "data:,010" << "data:,9" << true;
    QTest::newRow("leading zeros, higher") << "data:,009" << "data:,10" << false;
    // The first number is one more than a 64-bit integer can hold, so the counts cannot be
    // compared by converting them to one.
    QTest::newRow("counts beyond 64 bits")
        << "data:,18446744073709551616" << "data:,18446744073709551615" << true;
    QTest::newRow("a count alone") << "8" << "3" << true;
    // Where more than the last count moved, the tokens do not compare.
    QTest::newRow("an earlier count moved on") << "data:,1-20-5" << "data:,1-21-3" << false;
    // The digits at the end, 41 and 5512, are parts of hashes. What stands before them differs, so
    // they are not compared.
    QTest::newRow("hashes ending in digits")
        << "http://example.org/ns/sync/9f3a0c41" << "http://example.org/ns/sync/0b7e5512" << false;
    // Both tokens end in a letter, so there is no last count to compare.
    QTest::newRow("no count") << "http://example.org/ns/sync/9f3a0c4b" << "http://example.org/ns/sync/0b7e551a"
                              << false;
    // An empty token on either side tells nothing, as before a first sync, so this row and the
    // next expect false.
    QTest::newRow("no token kept") << "" << "data:,3" << false;
    QTest::newRow("no token now") << "data:,3" << "" << false;
}

// A sync token that counts back from the one kept is a server restored
// from a backup.
void TestMerge::tokenWentBack() {
    QFETCH(QString, kept);
    QFETCH(QString, now);
    QFETCH(bool, back);
    QCOMPARE(TokenWentBack(kept, now), back);
}

void TestMerge::versionsKept_data() {
    // next is kept without the versions seen again on the server, with the replaced ones at the
    // end. The newest stand last.
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("seen");
    QTest::addColumn<QStringList>("replaced");
    QTest::addColumn<QStringList>("next");
    // Versions as the rows write them: names apart by spaces.
    const auto versions = [](const char *names) {
        return QString::fromLatin1(names).split(u' ', Qt::SkipEmptyParts);
    };
    QTest::newRow("first sync") << versions("") << versions("") << versions("v1 v2") << versions("v1 v2");
    QTest::newRow("nothing replaced") << versions("v1 v2") << versions("") << versions("") << versions("v1 v2");
    // v1 is on record already and moves to the end instead of being listed twice.
    QTest::newRow("replaced again is the newest")
        << versions("v1 v2 v3") << versions("") << versions("v1 v4") << versions("v2 v3 v1 v4");
    QTest::newRow("seen again is forgotten")
        << versions("v1 v2 v3") << versions("v2") << versions("") << versions("v1 v3");
    // A program that undoes a completion byte for byte, twice: taken for a
    // restore the first time only.
    QTest::newRow("seen again and replaced again is forgotten")
        << versions("v1 v2") << versions("v2") << versions("v2 v4") << versions("v1 v4");
    QStringList full;
    for (int i = 0; i < PastVersionsKept; ++i)
        full << QStringLiteral("v%1").arg(i);
    // v0 goes because it was seen, which makes room for one. The three new ones push out v1 and v2
    // as well, so the rest begins at index 3.
    QTest::newRow("the newest ones only")
        << full << versions("v0") << versions("new1 new2 new3")
        << (full.mid(3) << QStringLiteral("new1") << QStringLiteral("new2") << QStringLiteral("new3"));
}

// The versions of a list's tasks kept to tell a server that went back.
void TestMerge::versionsKept() {
    QFETCH(QStringList, kept);
    QFETCH(QStringList, seen);
    QFETCH(QStringList, replaced);
    QFETCH(QStringList, next);
    QCOMPARE(NextVersions(kept, QSet<QString>(seen.cbegin(), seen.cend()), replaced), next);
}

// Runs with a QCoreApplication, so no display is needed. The class is declared in this .cpp with
// Q_OBJECT, which is why moc's output is included after it.
QTEST_GUILESS_MAIN(TestMerge)
#include "tst_merge.moc"

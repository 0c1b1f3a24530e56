#pragma once

#include "AnsiString.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// What the sync with a CalDAV server works on: the window's lists as they
// are, the server's task lists as they are, and what both held after the
// last sync that ended well. Plain values: they cross threads by copy.
namespace Sync {

// A list as the window holds it: its name and its tasks' texts, in order.
struct LocalList {
    AnsiString Name;
    QList<AnsiString> Tasks;
    friend bool operator==(const LocalList &, const LocalList &) = default;
};

// One VTODO on the server.
struct RemoteTask {
    QString Uid;     // a VTODO without one is known by its address: Uid == Href
    QString Href;    // the resource's path on the server
    QString ETag;
    QString Summary; // the text other programs show (SUMMARY)
    std::optional<qint64> SortOrder; // X-APPLE-SORT-ORDER
    bool Open = true; // false when COMPLETED or CANCELLED
    AnsiString Text;  // the task's bytes: its exact copy, or else SUMMARY's
    bool Exact = false; // Text is the exact copy a Plenwick wrote beside SUMMARY
};

// One calendar collection that holds VTODOs.
struct RemoteList {
    QString Url; // the collection's path on the server
    QString Name; // its display name
    QString SyncToken;
    QString CTag;
    QList<RemoteTask> Tasks; // open and closed, in no particular order
    // Its place among the lists (calendar-order), when a client set one.
    std::optional<qint64> Order;
    // The name's bytes that a Plenwick kept beside a display name that
    // could not carry them, while the display name still goes with them.
    std::optional<AnsiString> ExactName;
    // The kinds of items besides tasks the calendar may hold (VEVENT, ...).
    QStringList OtherKinds;
};

// A task as both sides held it after the last sync.
struct SyncedTask {
    QString Uid;
    QString Href;
    QString ETag;
    AnsiString Text;  // the window's bytes
    QString Summary;  // the server's SUMMARY for it (differs for bytes it cannot carry)
    qint64 SortOrder = 0;
    friend bool operator==(const SyncedTask &, const SyncedTask &) = default;
};

struct SyncedList {
    QString Url;
    AnsiString Name;
    QString DisplayName;
    QString SyncToken;
    QString CTag;
    QList<SyncedTask> Tasks; // the open tasks, in the window's order
    // The list's states on the server at its last syncs, oldest first (see
    // PastStates.h): they tell a server that went back to an earlier one.
    QStringList PastStates;
    // Versions of its tasks (TaskVersion in PastStates.h) this computer saw
    // replaced on the server, oldest first: by a change or a deletion
    // (Replaced), by a completion (Completed). A server that shows one of
    // them again went back in time.
    QStringList Replaced;
    QStringList Completed;
    friend bool operator==(const SyncedList &, const SyncedList &) = default;
};

// A list or a task the person deleted in the window, kept until a sync took
// it to the server. The window's lists carry no identity, so a deletion is
// told by what was deleted: the list's name and tasks, or the task's text
// and the name of its list; and, where the window could tell, by what the
// last sync knew it as, whatever its name or text became since. Whatever
// else the window lacks of the last synced copy was lost, not deleted, and
// comes back from the server.
struct Deletion {
    quint64 Id = 0;        // counts up; tells the window's undo which one
    AnsiString List;       // the list's name when it was deleted
    QList<AnsiString> Tasks; // a deleted list's tasks; empty for a task
    std::optional<AnsiString> Task; // a deleted task's text; none for a list
    // The collection's address (a list) or the VTODO's UID (a task) of the
    // last synced copy it continued; empty for one added since.
    QString Url;
    QString Uid;
    // Made while a sync ran: the task's place in its list as that sync
    // started from it, or -1. Only the merge of that sync's result with the
    // window uses it, so it is not kept in the file.
    int Place = -1;
    friend bool operator==(const Deletion &, const Deletion &) = default;
};

// A task the person brought back with Ctrl+Z after a sync completed it on
// the server: the next sync reopens that VTODO instead of adding a copy.
struct Reopening {
    QString Href;
    QString Uid;
    AnsiString List;  // the list's name in the window
    AnsiString Text;  // the task's text in the window
    friend bool operator==(const Reopening &, const Reopening &) = default;
};

// A list the person deleted that a sync left on the server (see LeftList),
// with the tasks it completed there: Ctrl+Z takes the collection back, and
// the next sync reopens those tasks instead of adding copies beside them.
struct LeftTasks {
    QString Url;
    QList<Reopening> Tasks;
    friend bool operator==(const LeftTasks &, const LeftTasks &) = default;
};

// An error that belongs to one list or one task of the server: the person
// is told of it once, not at each run nor at each start of the program. It
// is kept while its cause lasts and forgotten once a run sees the cause
// gone (the list written to, read, or gone; the task read or gone; a run
// without a conflict there), so that if it comes back it is told again.
struct Trouble {
    enum Kind {
        ReadOnly,   // the account may not write the list
        Unreadable, // the server's error in reading the list
        Unwritable, // the server's error in writing the list
        TooLarge,   // a task of the list too large to read
        Conflicts,  // the server took the list's writes as changed meanwhile
    };
    Kind What = ReadOnly;
    QString List; // the collection's path
    // TooLarge: the task's path; Unwritable of a list not on the server
    // yet: its name; Unreadable: the name of the window's list that waits
    // for this one to be read, if any; empty otherwise.
    QString Task;
    int Runs = 0; // runs in a row that met it
    bool Told = false;
    bool Same(const Trouble &Other) const {
        return What == Other.What && List == Other.List && Task == Other.Task;
    }
    friend bool operator==(const Trouble &, const Trouble &) = default;
};

// A list the person deleted here that stays on the server with its tasks
// marked completed, because the server could not be asked to delete it only
// if unchanged. It is kept out of the window while it holds nothing open
// under the name it was left with; a task opened there or a rename by
// another device brings it back, and the record is forgotten.
struct LeftList {
    QString Url;
    QString Name;      // its display name when it was left
    QString SyncToken; // its marks when last seen holding nothing open,
    QString CTag;      // so that an unchanged one is not read again
    friend bool operator==(const LeftList &, const LeftList &) = default;
};

// Everything the sync remembers between runs, kept in a file of its own
// beside the store (never in the store).
struct SyncState {
    QUrl Server;   // the address the user gave
    QString User;
    QString HomeUrl; // the calendar home found on the server, empty before the first sync
    QDateTime LastSync;  // UTC; invalid before the first sync that ended well
    QString LastError;   // empty after a sync that ended well
    QList<SyncedList> Lists;
    QList<Deletion> Deleted;     // in the order they were made
    QList<Reopening> Reopened;
    QList<Trouble> Troubles;
    QList<LeftList> LeftBehind;
    // Kept in memory from one run to the next, not in the file:
    // the UIDs given to new tasks whose upload the server refused (412), by
    // list, text and place among the same texts, so that the next try sends
    // the same task rather than a new one;
    QHash<QString, QString> RefusedUids;
    // the lists the account may not write (403): they are synced down only.
    QSet<QString> ReadOnly;
    // Set by the window for each sync: it shows the lists sorted by name,
    // so their order there is not one to give the other devices.
    bool WindowSorted = false;
    friend bool operator==(const SyncState &, const SyncState &) = default;
};

// Ctrl+Z brought back, named List, a list a sync left on the server: its
// collection is its own again (no longer kept out of the window), and the
// next sync reopens there the tasks that sync completed.
inline void TakeBack(SyncState &State, const LeftTasks &Left, const AnsiString &List) {
    State.LeftBehind.removeIf([&](const LeftList &Kept) { return Kept.Url == Left.Url; });
    for (Reopening Task : Left.Tasks) {
        Task.List = List;
        State.Reopened.append(Task);
    }
}

} // namespace Sync

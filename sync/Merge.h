#pragma once

#include "SyncData.h"

#include <QHash>

// The three-way merge that decides every change of a sync: the last synced
// copy, the window's lists now and the server's lists now. Pure functions:
// no network, no files, no widgets.
namespace Sync {

// What the server must be told, and what both sides hold afterwards.
struct PlannedTask {
    SyncedTask Task;    // Uid empty: a new VTODO the engine creates (it picks
                        // the UID and Href); otherwise Href/ETag as known
    bool Put = false;   // text or place changed: PUT it (If-Match the ETag,
                        // or If-None-Match * for a new one)
    bool Reopen = false; // brought back by the person after a sync completed
                         // it: Uid and Href name that VTODO, to reopen
};
struct PlannedList {
    SyncedList List;    // Url empty: a new collection the engine creates
    bool Rename = false; // PROPPATCH the display name
    QList<PlannedTask> Tasks; // the open tasks afterwards, in order
};
// Once the server holds the plan, Lists (with the UIDs, hrefs and ETags the
// engine got for new and written tasks, and the collections' new tokens)
// is the next last synced copy, and Window what the window shows.
struct SyncPlan {
    // What the window shows afterwards, in order.
    QList<LocalList> Window;
    // The lists on the server afterwards, one for each of Window's, same order.
    QList<PlannedList> Lists;
    // Tasks to mark COMPLETED on the server (deleted in the window).
    QList<SyncedTask> Complete;
    // Collections to delete (deleted in the window, unchanged on the server).
    QList<SyncedList> DeleteLists;
    // Of DeleteLists, the person's deletion each one carries out, by address.
    QHash<QString, quint64> ListDeletionOf;
    // Of Complete's tasks, the person's deletion each one carries out, by href.
    QHash<QString, quint64> DeletionOf;
    // Of the person's task deletions, those whose task another device had
    // completed already, by href: that VTODO is the one to reopen.
    QHash<QString, quint64> ClosedElsewhere;
    // The person's deletions the server's changes overrode: what they
    // deleted is in Window again.
    QList<quint64> Overridden;
    // Lists and tasks the window lacked without the person deleting them,
    // back in Window.
    int RestoredLists = 0;
    int RestoredTasks = 0;
};

// Base: the last synced copy. Window: the lists now. Server: the collections
// now. TrustMissing: whether something of Base missing on the server means
// it was deleted there; the engine passes false when the whole account looks
// emptied, the sync token was refused or the server is another one, and the
// merge then uploads again instead. Deleted: what the person deleted in the
// window since the last sync; a list or task of Base the window lacks
// otherwise was lost (a damaged, partly read, replaced or older store) and
// comes back. Nullptr takes everything the window lacks as deleted there,
// for windows that lose nothing but by the person's hand. Reopened: tasks
// the person brought back after a sync completed them.
SyncPlan PlanSync(const QList<SyncedList> &Base, const QList<LocalList> &Window,
                  const QList<RemoteList> &Server, bool TrustMissing,
                  const QList<Deletion> *Deleted = nullptr,
                  const QList<Reopening> &Reopened = {});

// The same rules on the window's side only: the lists a sync started from
// (Base), the window's lists now (Mine) and what the sync left (Theirs).
// Used when the user changed the lists while a sync ran. Deleted: what the
// person deleted in the window meanwhile; nothing of Base that Mine lacks
// is then taken for a list renamed or a task edited there. Nullptr pairs
// by names and texts alone. Overridden, when given, gets those of Deleted
// that the sync's changes overrode: what they deleted is in the result.
QList<LocalList> MergeLocal(const QList<LocalList> &Base, const QList<LocalList> &Mine,
                            const QList<LocalList> &Theirs,
                            const QList<Deletion> *Deleted = nullptr,
                            QList<quint64> *Overridden = nullptr);

// Which of Base's lists the List-th of Side's continues, and which of that
// list's tasks its Row-th task continues (-1: none; Row -1 asks for the list
// alone). Lists by name, then renames by shared texts and in order; tasks
// as the merge aligns them. GoneLists and GoneTasks (by base list): the
// base lists and tasks deleted on that side already, never continued.
struct Continued {
    int List = -1;
    int Task = -1;
};
Continued ContinuedFrom(const QList<LocalList> &Base, const QList<LocalList> &Side, int List,
                        int Row, const QList<bool> &GoneLists = {},
                        const QList<QList<bool>> &GoneTasks = {});

} // namespace Sync

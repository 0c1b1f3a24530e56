#pragma once

#include "SyncData.h"

#include <QSet>
#include <QString>
#include <QStringList>

// How a sync tells a server restored from a backup from deletions made on
// another device. A list as the server holds it is summed up in one short
// text, its state: the same open tasks, at the same addresses with the same
// ETags, give the same state whatever their order. Each list keeps the
// states of its last syncs. A server that loses tasks of the last synced
// copy and shows exactly the open tasks of an earlier sync went back in
// time: its items were restored from a backup, whatever its sync token
// says (Radicale's moves on when its newer cache is kept, and then answers
// the newer tasks as removed). Pure functions: no network, no files.
namespace Sync {

// A third sign, from the sync token alone: some servers count their
// changes, and their tokens end in that count (DAViCal's "data:,42"). The
// same token with a lower count than the one the last sync kept went back
// in time; those servers also answer a token they no longer know with the
// whole list as changed and nothing removed, so a list read that way would
// hide what it lost. Tokens that are no counter (hashes, or counters under
// another prefix) never compare.
bool TokenWentBack(const QString &Kept, const QString &Now);

// How many states a list keeps.
constexpr qsizetype PastStatesKept = 16;

// The state of the open tasks read from the server.
QString ListState(const QList<RemoteTask> &Tasks);
// The state of the last synced copy (its tasks are the open ones).
QString ListState(const QList<SyncedTask> &Tasks);

// Whether the server's copy of a list went back to an earlier sync: a task
// of the last synced copy (Base) is gone from it (neither open nor
// completed there), and its open tasks now are those of one of the states
// Base keeps. A deletion on another device that leaves exactly the tasks
// of an earlier sync looks the same, and is taken so too: what comes back
// by mistake can be deleted again, what was deleted by mistake is lost.
bool WentBack(const SyncedList &Base, const RemoteList &Now);

// The states a list keeps after a sync: Past, then the state this sync
// read (empty when it read none), then the one it left, each once, the
// newest last, at most PastStatesKept. A state the server went back to is
// forgotten instead: that the same tasks go missing from it a second time
// is taken as a deletion, so that a task deleted on another device that
// came back that way can be deleted for good.
QStringList NextPastStates(QStringList Past, const QString &Read, bool WentBack, const QString &Left);

// A second sign, task by task, for a server restored to a moment between
// two syncs, which no state kept shows. A task's version on the server
// (its address and ETag) that this computer saw replaced, by a change, a
// completion or a deletion, does not come back but by a restore: every
// client's write carries a new modification time, and the servers' ETags
// follow the bytes. A list keeps the last PastVersionsKept replaced
// versions of each kind.
constexpr qsizetype PastVersionsKept = 256;

// One version of a task, summed up in a short text.
QString TaskVersion(const QString &Href, const QString &ETag);

// The versions a list keeps after a sync: Kept, then those this sync saw
// replaced (Replaced), each once, the newest last, at most
// PastVersionsKept, none of those the server showed again (Seen). A version
// seen again is acted on once and forgotten: a program that puts back the
// very bytes it replaced (a completion undone byte for byte) is taken for
// a restore only once.
QStringList NextVersions(QStringList Kept, const QSet<QString> &Seen, const QStringList &Replaced);

} // namespace Sync

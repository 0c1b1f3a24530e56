#pragma once

#include "SyncData.h"

#include <QList>

#include <optional>

// The place of a task in a list on the server: X-APPLE-SORT-ORDER, which
// other task apps read and write for the same purpose.
namespace Sync {

// The distance between the sort orders of neighbouring tasks in a list laid
// out afresh: room for several inserts between two tasks, each costing one
// PUT, before the list has to be laid out again.
constexpr qint64 SortOrderStep = 1024;

// The server's order of a list's tasks: by sort order, the tasks without one
// after those with one, then by text and UID so that it never depends on the
// order the server listed them in.
bool ServerOrderLess(const RemoteTask &a, const RemoteTask &b);

// The sort orders for a list's tasks in their wanted order, given the sort
// order each holds now (none for a new task). The longest run of tasks
// whose sort orders already increase keeps them; the others get new ones
// spaced between their kept neighbours, so that an insert or a move changes
// one task, not the whole list. Only when no room is left between two kept
// neighbours is the whole list laid out afresh.
QList<qint64> AssignSortOrders(const QList<std::optional<qint64>> &existing);

} // namespace Sync

#pragma once

#include "SyncData.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// A task as one VTODO in an iCalendar object, read and written through
// libical. Changing a task keeps every property that another program put
// on it; only the ones this program owns are set.
namespace Sync {

// The VTODO's UID, SUMMARY, X-APPLE-SORT-ORDER and whether it is still
// open; Href and ETag are left for the caller. Nothing when the text holds
// no VTODO.
std::optional<RemoteTask> ReadTask(const QByteArray &ICalendar);

// A new VCALENDAR with one VTODO.
QByteArray NewTask(const QString &Uid, const QString &Summary, qint64 SortOrder, const QDateTime &Now);

// The server's object with the task's text and place set.
QByteArray ChangeTask(const QByteArray &ICalendar, const QString &Summary, qint64 SortOrder, const QDateTime &Now);

// The server's object marked done: STATUS:COMPLETED, COMPLETED and
// PERCENT-COMPLETE:100.
QByteArray CompleteTask(const QByteArray &ICalendar, const QDateTime &Now);

// The server's completed object open again (STATUS:NEEDS-ACTION, without
// COMPLETED and PERCENT-COMPLETE), with the task's text and place set.
QByteArray ReopenTask(const QByteArray &ICalendar, const QString &Summary, qint64 SortOrder, const QDateTime &Now);

} // namespace Sync

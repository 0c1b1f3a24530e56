#pragma once

#include "SyncData.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// A task as one VTODO in an iCalendar object. Read through libical; changed
// in place, line by line (ICalLines), so that every property this program
// does not own stays exactly as another program wrote it.
//
// The text is SUMMARY as ReadableText makes it. When that is not the
// window's bytes (spaces at either end, CR, control characters, bytes that
// are not UTF-8), X-PLENWICK-TEXT carries the bytes in base64 beside it. A
// reader takes them only while SUMMARY is still what they make: a SUMMARY
// changed by another program is the new text.
namespace Sync {

// The VTODO's UID, SUMMARY and text, X-APPLE-SORT-ORDER and whether it is
// still open; Href and ETag are left for the caller (and Uid empty when the
// VTODO has none). Nothing when the object holds no VTODO.
std::optional<RemoteTask> ReadTask(const QByteArray &ICalendar);

// A new VCALENDAR with one VTODO.
QByteArray NewTask(const QString &Uid, const AnsiString &Text, qint64 SortOrder, const QDateTime &Now);

// The server's object with the task's text and place set: SUMMARY (and the
// exact copy) only when the text changed, X-APPLE-SORT-ORDER only when the
// place did, and the stamps of a change.
QByteArray ChangeTask(const QByteArray &ICalendar, const AnsiString &Text, qint64 SortOrder, const QDateTime &Now);

// The server's object marked done: STATUS:COMPLETED, COMPLETED and
// PERCENT-COMPLETE:100, and the stamps of a change.
QByteArray CompleteTask(const QByteArray &ICalendar, const QDateTime &Now);

// The server's completed object open again (STATUS:NEEDS-ACTION, without
// COMPLETED and PERCENT-COMPLETE), with the task's text and place set.
QByteArray ReopenTask(const QByteArray &ICalendar, const AnsiString &Text, qint64 SortOrder, const QDateTime &Now);

} // namespace Sync

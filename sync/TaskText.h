#pragma once

#include "AnsiString.h"

#include <QString>

// The window keeps texts as bytes, any bytes. On the server a task's text is
// a SUMMARY that every iCalendar and XML reader takes: what this makes of
// the bytes is what other programs show. When that is not the bytes
// themselves, the task also carries them exactly (see ICalTask), so that
// another computer gets back what was typed.
namespace Sync {

// The text as the server shows it: bytes that are not UTF-8, NUL and other
// control characters (all but tab and line feed) become U+FFFD, CR LF and a
// lone CR a line feed, and spaces and tabs at either end are left out
// (iCalendar readers drop them). Also a list's display name.
QString ReadableText(const AnsiString &Text);

} // namespace Sync

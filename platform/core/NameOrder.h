#pragma once

#include "AnsiString.h"

#include <QCollatorSortKey>

// The order of list names: alphabetical in the user's locale, case-sensitive
// (a lower-case letter before its capital), an empty name first. In the C or
// POSIX locale, which has no alphabet of its own, English rules apply rather
// than the order of character codes.
namespace NameOrder {
int Compare(const AnsiString &a, const AnsiString &b);
QCollatorSortKey Key(const AnsiString &name);
} // namespace NameOrder

#pragma once

#include "AnsiString.h"

#include <QList>

// Which of one side's lists and tasks continue which of the last synced
// copy's, where nothing but their names and texts in order tell.
namespace Sync {

// For each of Side's texts, the index of the Base text it continues, or -1
// for one added on that side. The longest common subsequence of the texts
// stays in place; a text that left its place for another is a move; of the
// rest, the Base and Side texts between the same two unchanged ones are
// paired in order as edits, and what is left over was added or deleted.
QList<int> AlignTexts(const QList<AnsiString> &Base, const QList<AnsiString> &Side);

// For each of Side's list names, the index of the Base list it continues, or
// -1 for a new list: by name first (the k-th list of a name with the k-th
// of that name), then the lists left over on both sides in order, as
// renames.
QList<int> MatchNames(const QList<AnsiString> &Base, const QList<AnsiString> &Side);

} // namespace Sync

#pragma once

#include "AnsiString.h"

#include <QHash>
#include <QList>

// Which of one side's lists and tasks continue which of the last synced
// copy's, where nothing but their names and texts in order tell.
namespace Sync {

// For each of Side's texts, the index of the Base text it continues, or -1
// for one added on that side. The longest common subsequence of the texts
// stays in place; a text that left its place for another is a move; of the
// rest, the Base and Side texts between the same two unchanged ones are
// paired in order as edits, and what is left over was added or deleted.
// Gone: how many Base tasks of each text the person deleted on that side;
// that many of those the side lacks are never paired as edits, so that a
// deleted task is not taken for one added in its stead. GoneAt: the Base
// tasks known one by one as deleted on that side; no Side text continues
// them, whatever it is.
QList<int> AlignTexts(const QList<AnsiString> &Base, const QList<AnsiString> &Side,
                      const QHash<AnsiString, int> &Gone = {}, const QList<bool> &GoneAt = {});

// For each of Side's list names, the index of the Base list of that name it
// continues, or -1: the k-th list of a name continues the k-th of that name.
QList<int> MatchNames(const QList<AnsiString> &Base, const QList<AnsiString> &Side);

// The same, but where one side holds a name more than once, a list of that
// name that shares no task text with its k-th namesake (BaseTasks and
// SideTasks) goes with the nearest one that shares some, if any: a list
// renamed to the name of one added elsewhere is not taken for it by its
// place alone.
QList<int> MatchNames(const QList<AnsiString> &Base, const QList<AnsiString> &Side,
                      const QList<QList<AnsiString>> &BaseTasks,
                      const QList<QList<AnsiString>> &SideTasks);

// Renames: pairs the Base lists that no Side list continues with the Side
// lists that continue none and are not Taken otherwise (joined with a list
// of the same name added elsewhere). Those that share the most task texts
// first, so that lists renamed while others were added, deleted or renamed
// keep their tasks' identity; then the rest in order, since a list renamed
// with no tasks, or all of them changed, has nothing else to tell it by.
// BaseTasks and SideTasks hold each list's task texts. Gone: the Base
// lists the person deleted on that side, never taken for renamed ones.
// ByOrder false: only those that share texts. Fills BaseOfSide.
void PairRenames(const QList<QList<AnsiString>> &BaseTasks,
                 const QList<QList<AnsiString>> &SideTasks, QList<int> &BaseOfSide,
                 const QList<bool> &Taken, const QList<bool> &Gone = {}, bool ByOrder = true);

} // namespace Sync

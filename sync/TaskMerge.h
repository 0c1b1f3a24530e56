#pragma once

#include <QByteArray>
#include <QList>

// The three-way merge of one list's tasks, on both uses: the window against
// the server (PlanSync) and the window against a sync's result (MergeLocal).
// It works on identities the caller has found: which task of each side
// continues which task of the last synced copy.
namespace Sync {

// One side of the merge: its tasks in its own order.
struct MergeSide {
    QList<QByteArray> Keys; // the texts, as compared with the other side's
    QList<int> Base;        // each task's index in the last synced copy, or -1 for a new one
    QList<bool> Changed;    // each task's text differs from its base task's
};

// One task afterwards: the task of side A, of side B, or of both, it is.
struct MergedTask {
    int A = -1;
    int B = -1;
    bool TextFromB = false; // takes B's text (B changed it, A did not; or B's alone)
};

struct TaskMerge {
    QList<MergedTask> Tasks; // in their order afterwards
    QList<int> DeleteOnB;    // base tasks A deleted and B left unchanged
};

// Base: the number of base tasks. MissingOnB: for each base task that B
// neither holds nor deleted knowingly (the server lost it), true: A's copy
// is then kept, as a new task for B. The rules:
// - changed on one side: the change; on both to the same text: one task; to
//   different texts: both, A's in its place and B's right after it;
// - deleted on one side and changed on the other: the changed one;
// - deleted on one side, unchanged on the other: gone;
// - added on both sides with the same text (or left alone on one side and
//   the same text added on the other): one task, never two;
// - order: A's, with B's own tasks after the task they follow on B (first
//   when they come before every task both hold, last when after every
//   one); B's, with A's own tasks placed alike, when only B reordered the
//   tasks both hold.
TaskMerge MergeTasks(int Base, const MergeSide &A, const MergeSide &B,
                     const QList<bool> &MissingOnB);

} // namespace Sync

// Taking back deletions: Ctrl+Z brings back the lists and tasks deleted in
// this run, the last one first, each at the place it was deleted from.

#include "TApplication.h"
#include "Unit1.h"

#include <QShortcut>

#include <algorithm>

void TForm1::CreateUndo() {
    auto *undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    undo->setObjectName(QStringLiteral("UndoDeletion"));
    undo->setContext(Qt::WindowShortcut);
    connect(undo, &QShortcut::activated, this, [this] { Dispatch([this] { UndoDeletion(); }); });
}

void TForm1::UndoDeletion() {
    if (FDeletions.empty())
        return;
    TDeletion last = std::move(FDeletions.back());
    FDeletions.pop_back();

    TListItem *list = last.Owner;
    int task = -1;
    if (last.List) {
        // A sorted pane puts the list back at its place in name order.
        list = ListView1->Items()->Insert(last.Index, std::move(last.List));
    } else {
        TStrings &tasks = list->SubItems();
        task = std::clamp(last.Index, 0, tasks.Count());
        tasks.Insert(task, last.Task);
    }
    if (last.SyncId != 0)
        ForgetDeletion(last.SyncId, list->Caption());

    // What came back is shown: its list is selected and current, with the
    // restored task selected among its tasks.
    CurrentList = list->Index();
    ListView1->selectRow(CurrentList);
    ListView1->scrollTo(ListView1->Items()->index(CurrentList));
    ShowTasks();
    if (task >= 0) {
        listview2->selectRow(task);
        listview2->scrollTo(listview2->Items()->index(task));
    }
    StoreChanged();
}

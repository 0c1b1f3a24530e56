// The main window's store: the lists, their tasks, the window's bounds and
// the two options, kept under HKEY_LOCAL_MACHINE\Software\Plenwick. Read at
// the first activation; written at the close, about a second after each
// change, and when the program is asked to end.

#include "Dialogs.h"
#include "ListImport.h"
#include "TApplication.h"
#include "Unit1.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QThreadPool>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
const AnsiString MainKey = "Software\\Plenwick\\";

AnsiString ListKey(int i) {
    return MainKey + AnsiString::number(i);
}
} // namespace

void TForm1::PlaceAtScreenCorner() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    SetLeft(screen.width() - Width());
    SetTop(screen.height() - Height() - 28);
}

// Some part of the title bar must be on a screen, or the user could not
// reach the window to move it back.
bool TForm1::TitleBarOnScreen() const {
    const int titleHeight = qMax(20, frameGeometry().height() - geometry().height());
    const QRect titleBar(Left(), Top(), Width(), titleHeight);
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen->geometry().intersects(titleBar))
            return true;
    }
    return false;
}

void TForm1::FormActivate(TObject *) {
    CurrentList = -1;
    FStoreLoaded = true;
    FLoadIncomplete = true;
    auto Registry = std::make_unique<TRegistry>();
    Registry->SetRootKey(HKEY_LOCAL_MACHINE);
    bool exists = false;
    try {
        exists = Registry->KeyExists(MainKey);
    } catch (const ERegistryFileError &e) {
        // A store that cannot be read is never taken as empty nor written
        // over: it is moved aside, and the program starts as on a first run.
        const QString kept = TRegistry::MoveAside(HKEY_LOCAL_MACHINE);
        ShowMessageBox({Application ? Application->Title() : QString(),
                        e.Message() + QStringLiteral("\n\nThe file was kept as '%1'. Plenwick "
                                                     "starts with no lists.")
                                          .arg(kept),
                        QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
        Registry = std::make_unique<TRegistry>();
        Registry->SetRootKey(HKEY_LOCAL_MACHINE);
    }
    if (exists)
        LoadStore(*Registry);
    else
        CreateStore(*Registry);
    Registry->Release();
    Registry.reset();
    FLoadIncomplete = false;
    if (ListView1->Items()->Count() > 0) {
        CurrentList = 0;
        ShowTasks();
    }
    // "Sorted" may be switched on at any moment: the names' sort keys are
    // made once the window is idle, so that the switch only orders them.
    RunWhenIdle(this, [this] { ListView1->Items()->PrepareSortKeys(); });
#ifdef __GLIBC__
    // The store's key tree is gone now; the allocator keeps the pages it
    // took unless asked to hand them back, which can wait until the lists
    // are on screen.
    RunWhenIdle(this, [] { malloc_trim(0); });
#endif
}

void TForm1::LoadStore(TRegistry &Registry) {
    Registry.OpenKey(MainKey, true);
    const int count = Registry.ReadInteger("No Lists");
    try {
        SetLeft(Registry.ReadInteger("Left"));
        SetTop(Registry.ReadInteger("Top"));
        SetWidth(Registry.ReadInteger("Width"));
        SetHeight(Registry.ReadInteger("Height"));
    } catch (...) {
        // The bounds read before the failing one stay, but never out of reach.
        if (!TitleBarOnScreen())
            PlaceAtScreenCorner();
        throw;
    }
    if (!TitleBarOnScreen())
        PlaceAtScreenCorner();

    SortList1->SetChecked(Registry.ReadBool("sortlist1"));
    Sorted1->SetChecked(SortList1->Checked());
    ListView1->SetSortType(SortList1->Checked() ? stText : stNone);

    StayOnTop1->SetChecked(Registry.ReadBool("stayontop"));
    SetFormStyle(StayOnTop1->Checked() ? fsStayOnTop : fsNormal);
    Registry.CloseKey();

    // One update for all rows: a sorted pane is ordered once, at its end.
    TListItems *rows = ListView1->Items();
    rows->BeginUpdate();
    try {
        for (int i = 0; i < count; ++i) {
            Registry.OpenKey(ListKey(i), true);
            // A name that cannot be read adds no row.
            const AnsiString name = Registry.ReadString("Name");
            TListItem *list = rows->Add();
            list->SetCaption(name);
            const int tasks = Registry.ReadInteger("Tasks");
            for (int j = 0; j < tasks; ++j)
                list->SubItems().Add(Registry.ReadString(AnsiString::number(j)));
            Registry.CloseKey();
        }
    } catch (...) {
        rows->EndUpdate();
        throw;
    }
    rows->EndUpdate();
}

void TForm1::CreateStore(TRegistry &Registry) {
    Registry.OpenKey(MainKey, true);
    Registry.WriteInteger("No Lists", 0);
    Registry.WriteBool("sortlist1", true);
    Registry.WriteBool("sortlist2", true);
    Registry.WriteBool("stayontop", true);
    Registry.WriteInteger("Left", Left());
    Registry.WriteInteger("Top", Top());
    Registry.WriteInteger("Width", Width());
    Registry.WriteInteger("Height", Height());
    Registry.CloseKey();
}

TForm1::TStoreSnapshot TForm1::TakeSnapshot() {
    TStoreSnapshot snapshot;
    snapshot.Bounds = QRect(Left(), Top(), Width(), Height());
    snapshot.Sorted = SortList1->Checked();
    snapshot.StayOnTop = StayOnTop1->Checked();
    // A load that stopped at an error left lists in the store that the panes
    // lack: that file is kept before the first save replaces it.
    snapshot.KeepBackup = FLoadIncomplete.exchange(false);
    const TListItems *rows = ListView1->Items();
    snapshot.Lists.reserve(rows->Count());
    for (int i = 0; i < rows->Count(); ++i) {
        const TListItem *list = rows->Item(i);
        snapshot.Lists.append({list->Caption(), list->SubItems().List()});
    }
    return snapshot;
}

// Runs on the GUI thread for the close's save and on the saver's thread for
// a background save; it touches no widget.
void TForm1::WriteStore(const TStoreSnapshot &Snapshot) {
    if (Snapshot.KeepBackup) {
        try {
            TRegistry::KeepBackup(HKEY_LOCAL_MACHINE);
        } catch (...) {
            // No backup, no save: the next save tries both again.
            FLoadIncomplete = true;
            throw;
        }
    }
    TRegistry Registry;
    Registry.SetRootKey(HKEY_LOCAL_MACHINE);
    Registry.DeleteKey(MainKey);
    Registry.OpenKey(MainKey, true);
    Registry.WriteInteger("No Lists", static_cast<int>(Snapshot.Lists.size()));
    Registry.WriteInteger("Left", Snapshot.Bounds.left());
    Registry.WriteInteger("Top", Snapshot.Bounds.top());
    Registry.WriteInteger("Width", Snapshot.Bounds.width());
    Registry.WriteInteger("Height", Snapshot.Bounds.height());
    Registry.WriteBool("sortlist1", Snapshot.Sorted);
    Registry.WriteBool("stayontop", Snapshot.StayOnTop);
    Registry.CloseKey();
    for (qsizetype i = 0; i < Snapshot.Lists.size(); ++i) {
        const auto &[name, tasks] = Snapshot.Lists[i];
        Registry.OpenKey(ListKey(static_cast<int>(i)), true);
        Registry.WriteString("Name", name);
        Registry.WriteInteger("Tasks", static_cast<int>(tasks.size()));
        for (qsizetype j = 0; j < tasks.size(); ++j) {
            if (j + PrefetchAhead < tasks.size())
                Prefetch(tasks[j + PrefetchAhead]);
            Registry.WriteString(AnsiString::number(j), tasks[j]);
        }
        Registry.CloseKey();
    }
    Registry.Release();
}

// The close's save and the one when asked to end: after any background save
// still writing, and on this thread, so that its outcome is known here.
void TForm1::SaveStore() {
    FSaver->waitForDone();
    WriteStore(TakeSnapshot());
}

void TForm1::FormClose(TObject *, TCloseAction &Action) {
    AcceptOpenEdits();
    FSaveTimer->Stop();
    // A window that was never activated loaded nothing: the store stays.
    if (!FStoreLoaded)
        return;
    try {
        SaveStore();
    } catch (const std::exception &e) {
        Application->ShowException(e);
        // The lists stay on screen, where they can still be exported, unless
        // the user chooses to close all the same.
        const auto answer = ShowMessageBox(
            {Application->Title(),
             QStringLiteral("Your lists could not be saved. Close Plenwick without saving them?"),
             QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
             QMessageBox::No});
        if (answer != QMessageBox::Yes)
            Action = caNone;
    }
}

void TForm1::StoreChanged() {
    if (FStoreLoaded)
        FSaveTimer->Start();
}

// The close's own save, run quietly: a failure is tried again with the next
// change and reported by the close. The lists are taken here, at once; the
// file is written on the saver's thread, so the window never waits for it.
void TForm1::BackgroundSave() {
    FSaver->start([this, snapshot = TakeSnapshot()] {
        try {
            WriteStore(snapshot);
        } catch (const std::exception &e) {
            qWarning("Plenwick: background save failed: %s", e.what());
        }
    });
}

void TForm1::EndSession() {
    AcceptOpenEdits();
    FSaveTimer->Stop();
    if (FStoreLoaded) {
        try {
            SaveStore();
        } catch (const std::exception &e) {
            qWarning("Plenwick: could not save the lists while ending: %s", e.what());
        }
    }
    FStoreLoaded = false;
    QCoreApplication::quit();
}

QString TForm1::ImportLists(const QString &Path) {
    QString report;
    QMessageBox::Icon icon = QMessageBox::Information;
    try {
        const ListsToImport imported = ReadListsToImport(Path);
        if (!FStoreLoaded) {
            // The first activation has yet to read the store: the lists
            // go there and are loaded with the others.
            if (!imported.Lists.isEmpty())
                AppendListsToStore(imported.Lists);
        } else if (!imported.Lists.isEmpty()) {
            // A name or task being typed is kept, as a click elsewhere would.
            AcceptOpenEdits();
            TListItems *rows = ListView1->Items();
            const bool hadLists = rows->Count() > 0;
            rows->BeginUpdate();
            for (const ImportedList &list : imported.Lists) {
                TListItem *row = rows->Add();
                row->SetCaption(list.Name);
                for (const AnsiString &task : list.Tasks)
                    row->SubItems().Add(task);
            }
            rows->EndUpdate();
            // As after the load: with no list before, the first one shows.
            if (!hadLists && CurrentList < 0) {
                CurrentList = 0;
                ShowTasks();
            }
            StoreChanged();
        }
        report = ImportReport(Path, imported);
        if (!imported.StoppedAt.isEmpty() || imported.Lists.isEmpty())
            icon = QMessageBox::Warning;
    } catch (const EImportError &e) {
        report = e.Message();
        icon = QMessageBox::Warning;
    }
    ShowMessageBox({Application ? Application->Title() : QString(), report, icon, QMessageBox::Ok,
                    QMessageBox::Ok, QMessageBox::Ok});
    return report;
}

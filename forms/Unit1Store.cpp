// The main window's store: the lists, their tasks, the window's bounds and
// the two options, kept under HKEY_LOCAL_MACHINE\Software\Plenwick. Read at
// the first activation; written at the close, about a second after each
// change, and when the program is asked to end.

#include "Dialogs.h"
#include "ListImport.h"
#include "SyncStateFile.h"
#include "TApplication.h"
#include "Unit1.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QThreadPool>

#include <algorithm>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
const AnsiString MainKey = "Software\\Plenwick\\";

AnsiString ListKey(int i) {
    return MainKey + AnsiString::number(i);
}

// A list takes in at most this many missing tasks, as empty ones, between
// the tasks its key holds, so that a value far beyond the others (a damaged
// name, say) cannot fill the memory with empty tasks.
constexpr int MaxMissingTasks = 1 << 20;

// The index of a task's value name: "0", "1", ... in decimal, as the save
// writes them; -1 for any other name.
qint64 TaskIndex(const AnsiString &name) {
    if (name.isEmpty() || name.size() > 10 || (name.size() > 1 && name.front() == '0'))
        return -1;
    qint64 index = 0;
    for (const char c : name) {
        if (c < '0' || c > '9')
            return -1;
        index = index * 10 + (c - '0');
    }
    return index;
}

// The index of the last task to load from the indexes of the task values
// there (within the count): the highest one, unless more than
// MaxMissingTasks are missing below it. Each index is there once, as value
// names are unique. -1 when there is none; tooFarApart tells whether values
// were left out.
qint64 LastTaskToLoad(std::vector<qint64> &present, bool &tooFarApart) {
    tooFarApart = false;
    if (present.empty())
        return -1;
    const qint64 highest = *std::max_element(present.cbegin(), present.cend());
    const auto count = static_cast<qint64>(present.size());
    if (highest + 1 - count <= MaxMissingTasks)
        return highest;
    // Below the k-th lowest index, present[k] - k tasks are missing.
    std::sort(present.begin(), present.end());
    qint64 last = -1;
    for (qint64 k = 0; k < count; ++k) {
        if (present[k] - k > MaxMissingTasks) {
            tooFarApart = true;
            break;
        }
        last = present[k];
    }
    return last;
}

// A message about the store: the program's title, a warning icon, OK.
void ShowStoreMessage(const QString &text) {
    ShowMessageBox({Application ? Application->Title() : QString(), text, QMessageBox::Warning,
                    QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
}
} // namespace

// A window taller or wider than the screen is made to fit it, as far as its
// limits allow, and never starts above or left of it: its title bar stays
// within reach (a store saved at a smaller scale can hold such a size).
void TForm1::PlaceAtScreenCorner() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize size(qMin(Width(), screen.width()), qMin(Height(), screen.height() - 28));
    SetBounds(Left(), Top(), size.width(), size.height());
    SetBounds(qMax(screen.left(), screen.left() + screen.width() - Width()),
              qMax(screen.top(), screen.top() + screen.height() - Height() - 28), Width(),
              Height());
}

// The whole height of the title bar, and enough of its width to grab it, must
// be on a screen, or the user could not reach the window to move it back.
bool TForm1::TitleBarOnScreen() const {
    const int titleHeight = qMax(20, frameGeometry().height() - geometry().height());
    const QRect titleBar(Left(), Top(), Width(), titleHeight);
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect shown = screen->geometry().intersected(titleBar);
        if (shown.height() == titleHeight && shown.width() >= qMin(Width(), 40))
            return true;
    }
    return false;
}

void TForm1::FormActivate(TObject *) {
    CurrentList = -1;
    FStoreLoaded = true;
    FLoadIncomplete = true;
    // What the load applied is what the store holds, even when it stops at
    // an error: nothing is written until something changes.
    const auto loaded = qScopeGuard([this] {
        FSavedBounds = Bounds();
        FSavedChanges = FChanges;
    });
    const QString file = TRegistry::FileName(HKEY_LOCAL_MACHINE);
    auto Registry = std::make_unique<TRegistry>();
    Registry->SetRootKey(HKEY_LOCAL_MACHINE);
    bool exists = false;
    bool readable = true;
    try {
        exists = Registry->KeyExists(MainKey);
    } catch (const ERegistryFileError &e) {
        if (e.Line() == 0) {
            // A file that cannot be read at all is not damaged: it stays as it
            // is, and every save fails until the user may read it.
            readable = false;
            ShowStoreMessage(tr("%1\n\nPlenwick starts with no lists and leaves the file as it "
                                "is: it cannot save your lists until you may read and write "
                                "that file.")
                                 .arg(e.Message()));
        } else {
            // A store that cannot be read is never taken as empty nor written
            // over: it is moved aside, and the program starts as on a first run.
            const QString kept = TRegistry::MoveAside(HKEY_LOCAL_MACHINE);
            ShowStoreMessage(tr("%1\n\nThe file was kept as '%2'. Plenwick starts with no lists.")
                                 .arg(e.Message(), kept));
            Registry = std::make_unique<TRegistry>();
            Registry->SetRootKey(HKEY_LOCAL_MACHINE);
        }
    }
    TLoadFindings findings;
    if (exists)
        findings = LoadStore(*Registry);
    else if (readable)
        CreateStore(*Registry);
    Registry->Release();
    Registry.reset();
    FLoadIncomplete = findings.Any();
    if (findings.Any())
        ShowStoreMessage(LoadFindingsMessage(file, findings));
    if (ListView1->Items()->Count() > 0) {
        CurrentList = 0;
        ShowTasks();
    }
    // "Sorted" may be switched on at any moment: the names' sort keys are
    // made once the window is idle, so that the switch only orders them.
    RunWhenIdle(this, [this] { ListView1->Items()->PrepareSortKeys(); });
    // Only once the lists are in the panes: a sync starts from them.
    LoadSync();
#ifdef __GLIBC__
    // The store's key tree is gone now; the allocator keeps the pages it
    // took unless asked to hand them back, which can wait until the lists
    // are on screen.
    RunWhenIdle(this, [] { malloc_trim(0); });
#endif
}

// Reads the store, and tells what it holds that the panes do not show as it
// stands (see ReadTasks), which the next save would drop. The load opens
// keys but never creates one, so that it writes nothing: the file stays the
// user's until a save, which keeps a copy of it first after such findings.
TForm1::TLoadFindings TForm1::LoadStore(TRegistry &Registry) {
    Registry.OpenKey(MainKey, false);
    TRegKeyInfo main;
    Registry.GetKeyInfo(main);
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
    TLoadFindings findings;
    TListItems *rows = ListView1->Items();
    rows->BeginUpdate();
    try {
        for (int i = 0; i < count; ++i) {
            // A missing list key reads as no key: an empty name, then no
            // "Tasks", which stops the load. A name that cannot be read adds
            // no row.
            Registry.OpenKey(ListKey(i), false);
            const AnsiString name = Registry.ReadString("Name");
            TListItem *list = rows->Add();
            list->SetCaption(name);
            ReadTasks(Registry, list->SubItems(), findings);
            Registry.CloseKey();
        }
    } catch (...) {
        rows->EndUpdate();
        throw;
    }
    rows->EndUpdate();
    // Every list key up to the count was there: any other is beyond it.
    if (main.NumSubKeys != qMax(count, 0))
        findings.BeyondCounts = true;
    return findings;
}

// Reads the tasks of the list whose key is current: every index from "0"
// up to the highest task value there below "Tasks", a missing one as an
// empty task, so that no task the key holds is left out. Missing values
// after the last one there are not made into empty tasks: a count however
// large makes no more tasks than the key holds. Findings tells what else
// the key holds (values beyond the count, values that are no task, keys)
// and whether its tasks end before the count.
void TForm1::ReadTasks(TRegistry &Registry, TStrings &Tasks, TLoadFindings &Findings) {
    const int count = Registry.ReadInteger("Tasks");
    TRegKeyInfo key;
    Registry.GetKeyInfo(key);
    if (key.NumSubKeys != 0)
        Findings.BeyondCounts = true;
    QList<AnsiString> names;
    Registry.GetValueNames(names);
    std::vector<qint64> present;
    present.reserve(static_cast<size_t>(names.size()));
    static const QByteArray nameValue = RegKey::Fold("Name");
    static const QByteArray countValue = RegKey::Fold("Tasks");
    for (const AnsiString &name : names) {
        const qint64 index = TaskIndex(name);
        if (index >= 0 && index < count)
            present.push_back(index);
        else if (index >= 0 ||
                 (RegKey::Fold(name) != nameValue && RegKey::Fold(name) != countValue))
            Findings.BeyondCounts = true;
    }
    bool tooFarApart = false;
    const qint64 last = LastTaskToLoad(present, tooFarApart);
    if (tooFarApart)
        Findings.TasksTooFarApart = true;
    else if (last + 1 < count)
        Findings.TasksCountedNotThere = true;
    for (qint64 j = 0; j <= last; ++j)
        Tasks.Add(Registry.ReadString(AnsiString::number(j)));
}

// The start-up message after a load with findings: a paragraph for each,
// then what becomes of the file.
QString TForm1::LoadFindingsMessage(const QString &file, const TLoadFindings &Findings) {
    QStringList paragraphs;
    if (Findings.BeyondCounts)
        paragraphs << tr("The store file '%1' holds lists or tasks beyond the counts "
                         "it gives (\"No Lists\", \"Tasks\") or values that belong "
                         "to no list or task: they were not read.")
                          .arg(file);
    if (Findings.TasksCountedNotThere)
        paragraphs << tr("The store file '%1' counts more tasks for a list "
                         "(\"Tasks\") than it holds: the list's tasks end with its "
                         "last task in the file, and a task missing before that one "
                         "is an empty task.")
                          .arg(file);
    if (Findings.TasksTooFarApart)
        paragraphs << tr("The store file '%1' has a list with more than %2 tasks "
                         "missing between the tasks it holds: the list's tasks end "
                         "before that gap, and the tasks after it were not read.")
                          .arg(file)
                          .arg(MaxMissingTasks);
    paragraphs << tr("Plenwick shows what it read, and keeps the file as it is under "
                     "a dated name beside it before it next saves.");
    return paragraphs.join(QStringLiteral("\n\n"));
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
    snapshot.Mark = {++FSaveAttempts, FChanges, QRect(Left(), Top(), Width(), Height()),
                     FStateToWrite ? FStateGeneration : 0};
    snapshot.SyncState = FStateToWrite;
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
// a background save; it touches no widget. Returns the files kept because
// someone else had changed them (see RegFile::Save).
QStringList TForm1::WriteStore(const TStoreSnapshot &Snapshot) {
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
    Registry.WriteInteger("Left", Snapshot.Mark.Bounds.left());
    Registry.WriteInteger("Top", Snapshot.Mark.Bounds.top());
    Registry.WriteInteger("Width", Snapshot.Mark.Bounds.width());
    Registry.WriteInteger("Height", Snapshot.Mark.Bounds.height());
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
    return Registry.KeptFiles();
}

// After the store was written, the sync state that goes with the lists it
// now holds. A failure leaves the old state file, which still matches what
// the server had; it is tried again with the next save.
bool TForm1::WriteSyncState(const TStoreSnapshot &Snapshot) {
    if (!Snapshot.SyncState)
        return false;
    try {
        Sync::WriteState(Sync::StateFilePath(), *Snapshot.SyncState);
        return true;
    } catch (const std::exception &e) {
        qWarning("Plenwick: could not write the sync state: %s", e.what());
        return false;
    }
}

// The close's save and the one when asked to end: after any background save
// still writing, and on this thread, so that its outcome is known here.
// Returns the files kept because someone else had changed them.
QStringList TForm1::SaveStore() {
    FSaver->waitForDone();
    const TStoreSnapshot snapshot = TakeSnapshot();
    const QStringList kept = WriteStore(snapshot);
    const bool stateWritten = WriteSyncState(snapshot);
    if (SaveIsNewest(snapshot.Mark))
        Saved(snapshot.Mark, stateWritten);
    return kept;
}

void TForm1::FormClose(TObject *, TCloseAction &Action) {
    AcceptOpenEdits();
    FSaveTimer->Stop();
    // A sync that runs is cancelled; one whose result waited for the editor
    // is taken in now, so that the save holds it.
    ApplyPendingSync();
    if (FSync)
        FSync->Stop();
    // A window that was never activated loaded nothing: the store stays.
    if (!FStoreLoaded)
        return;
    try {
        TellKept(SaveStore());
    } catch (const std::exception &e) {
        Application->ShowException(e);
        // The lists stay on screen, where they can still be exported, unless
        // the user chooses to close all the same.
        const auto answer = ShowMessageBox(
            {Application->Title(),
             tr("Your lists could not be saved. Close Plenwick without saving them?"),
             QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
             QMessageBox::No});
        if (answer != QMessageBox::Yes)
            Action = caNone;
    }
    if (Action == caNone && FSync)
        FSync->Start();
}

// A change to the lists, the tasks or the options.
void TForm1::StoreChanged() {
    ++FChanges;
    if (FStoreLoaded)
        StartSaveTimer(BackgroundSaveDelay);
    if (FSync)
        FSync->Changed();
}

// The window manager reports the window's bounds at start, on expose, on a
// desktop switch or a focus change: only bounds other than the stored ones
// are a change.
void TForm1::BoundsChanged() {
    if (FStoreLoaded && Bounds() != FSavedBounds)
        StartSaveTimer(BackgroundSaveDelay);
}

// A whole delay from now, also when the timer was running already.
void TForm1::StartSaveTimer(int Delay) {
    FSaveTimer->SetInterval(Delay);
    FSaveTimer->Start();
}

bool TForm1::HasUnsavedChanges() const {
    return FChanges != FSavedChanges || Bounds() != FSavedBounds || FStateToWrite.has_value();
}

// The close's own save, run in the background about a second after the last
// change, when there is something new to write. The lists are taken here, at
// once; the file is written on the saver's thread, so the window never waits
// for it; the outcome comes back to this thread.
void TForm1::BackgroundSave() {
    if (!HasUnsavedChanges())
        return;
    // A sync that changed nothing in the window leaves the store file alone:
    // the file already holds what the state describes, so only the state is
    // written (the saver runs in order, after any save still writing).
    const bool storeChanged = FChanges != FSavedChanges || Bounds() != FSavedBounds;
    TStoreSnapshot snapshot = TakeSnapshot();
    if (!storeChanged && snapshot.KeepBackup) {
        FLoadIncomplete = true;
        snapshot.KeepBackup = false;
    }
    FSaver->start([this, snapshot = std::move(snapshot), storeChanged] {
        QStringList kept;
        QString error;
        bool stateWritten = false;
        try {
            if (storeChanged)
                kept = WriteStore(snapshot);
            stateWritten = WriteSyncState(snapshot);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, mark = snapshot.Mark, kept, error, stateWritten] {
                Dispatch([&] { BackgroundSaveDone(mark, kept, error, stateWritten); });
            },
            Qt::QueuedConnection);
    });
}

// A failure is shown once, at once: the program may stay in the tray for
// weeks. It is tried again quietly until a save succeeds; the close asks.
void TForm1::BackgroundSaveDone(const TSaveMark &Mark, const QStringList &Kept,
                                const QString &Error, bool SyncStateWritten) {
    if (!SaveIsNewest(Mark))
        return;
    if (Error.isEmpty()) {
        Saved(Mark, SyncStateWritten);
        if (Mark.SyncStateGeneration != 0 && !SyncStateWritten && !FSaveTimer->Enabled())
            StartSaveTimer(BackgroundRetryDelay);
        TellKept(Kept);
        return;
    }
    qWarning("Plenwick: background save failed: %s", qPrintable(Error));
    if (!FSaveTimer->Enabled())
        StartSaveTimer(BackgroundRetryDelay);
    if (FSaveFailureShown)
        return;
    FSaveFailureShown = true;
    ShowStoreMessage(tr("Your lists could not be saved.\n\n%1\n\nPlenwick keeps them "
                        "and tries again with each change and every %n second(s), "
                        "without saying so again until a save succeeds. File > "
                        "Export to a Text File keeps a copy of them meanwhile.",
                        nullptr, BackgroundRetryDelay / 1000)
                         .arg(Error));
}

// Whether the save's outcome is the newest known: saves end in the order
// they started, but a background save's outcome reaches this thread later.
bool TForm1::SaveIsNewest(const TSaveMark &Mark) {
    if (Mark.Attempt < FNewestOutcome)
        return false;
    FNewestOutcome = Mark.Attempt;
    return true;
}

void TForm1::Saved(const TSaveMark &Mark, bool SyncStateWritten) {
    FSavedChanges = Mark.Changes;
    FSavedBounds = Mark.Bounds;
    FSaveFailureShown = false;
    if (SyncStateWritten && Mark.SyncStateGeneration == FStateGeneration)
        FStateToWrite.reset();
}

// Says, once for each, which files a save kept for someone else's changes.
void TForm1::TellKept(const QStringList &Kept) {
    for (const QString &file : Kept)
        ShowStoreMessage(tr("The store file was changed by another program since "
                            "Plenwick last read or saved it. That version is kept as "
                            "'%1'; the store now holds the lists you see.")
                             .arg(file));
}

void TForm1::EndSession() {
    AcceptOpenEdits();
    FSaveTimer->Stop();
    ApplyPendingSync();
    if (FSync)
        FSync->Stop();
    // Unchanged, the store stays as it is: a first run ended this way keeps
    // its first-run values.
    if (FStoreLoaded && HasUnsavedChanges()) {
        try {
            for (const QString &file : SaveStore())
                qWarning("Plenwick: the store changed by another program was kept as %s",
                         qPrintable(file));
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

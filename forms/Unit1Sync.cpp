// The main window's side of the two-way sync with a CalDAV server: File >
// "Synchronise…", when to sync, and taking a sync's result into the panes.
// Without an account set up none of it runs: no state file is made, no
// thread started, the secret store never asked, and the sync's library
// (the engine, the network and the secret store) never loaded.

#include "Dialogs.h"
#include "Merge.h"
#include "SyncLibrary.h"
#include "SyncModule.h"
#include "SyncStateFile.h"
#include "TApplication.h"
#include "Unit1.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QLocale>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <unordered_set>

namespace {
// The password at start when the secret store has none: an owned prompt.
std::optional<QString> PromptForPassword(const QString &Why) {
    QInputDialog dialog(DialogOwner());
    dialog.setWindowTitle(QCoreApplication::translate("TForm1", "Synchronise"));
    dialog.setLabelText(Why);
    dialog.setTextEchoMode(QLineEdit::Password);
    if (ExecOwned(dialog) != QDialog::Accepted || dialog.textValue().isEmpty())
        return std::nullopt;
    return dialog.textValue();
}

void ShowSyncMessage(const QString &text) {
    ShowMessageBox({Application ? Application->Title() : QString(), text, QMessageBox::Warning,
                    QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
}

// A function, not a constant, so that it is read in the user's language.
QString NoStoreNote() {
    return QCoreApplication::translate("TForm1",
                                       "No secret store runs on this desktop: Plenwick keeps the "
                                       "password in memory only and asks for it at each start.");
}
} // namespace

TSyncScheduler::Runner TForm1::SyncRunner;
TSyncDialog::Tester TForm1::AccountTester;
std::function<std::optional<QString>(const QString &)> TForm1::AskPassword = PromptForPassword;

void TForm1::CreateSync() {
    FSyncApplyTimer = new QTimer(this);
    FSyncApplyTimer->setInterval(250);
    connect(FSyncApplyTimer, &QTimer::timeout, this, [this] { ApplyPendingSync(); });
}

// Loads the sync's library the first time it is needed. False, with
// FSyncLibraryError saying why, when it cannot be loaded.
bool TForm1::LoadSyncLibrary() {
    if (!FSyncModule)
        FSyncModule = SyncLibrary::Load(&FSyncLibraryError);
    return FSyncModule != nullptr;
}

QString TForm1::SyncPasswordKey() const {
    return SyncPassword::Key(FSyncState.User, FSyncState.Server.toString());
}

// At start, after the store was loaded: the account, if one is set up, and
// its password from the secret store (or from the user).
void TForm1::LoadSync() {
    const QString path = Sync::StateFilePath();
    if (!QFileInfo::exists(path))
        return;
    try {
        FSyncState = Sync::ReadState(path);
    } catch (const std::exception &e) {
        // The file stays as it is, for the user to look at; nothing syncs.
        FSyncState = {};
        ShowSyncMessage(tr("%1\n\nPlenwick does not synchronise your lists until "
                           "the file is removed or File > Synchronise… is set up "
                           "again.")
                            .arg(QString::fromUtf8(e.what())));
        return;
    }
    if (FSyncState.Server.isEmpty() || FSyncState.User.isEmpty())
        return;
    if (!LoadSyncLibrary()) {
        FSyncState.LastError = FSyncLibraryError;
        SyncStatusChanged();
        ShowSyncMessage(FSyncLibraryError);
        return;
    }
    SyncStatusChanged();
    FSyncModule->ReadPassword(this, SyncPasswordKey(), [this](const SyncPassword::Answer &Answer) {
        if (Answer.What == SyncPassword::Outcome::Done) {
            StartSync(Answer.Password);
            return;
        }
        FNoSecretStore = Answer.What == SyncPassword::Outcome::NoStore;
        QString why =
            tr("The password for %1 on %2:").arg(FSyncState.User, FSyncState.Server.toString());
        if (FNoSecretStore)
            why = NoStoreNote() + QStringLiteral("\n\n") + why;
        else if (Answer.What == SyncPassword::Outcome::Failed)
            why = tr("The secret store did not give the password: %1\n\n%2").arg(Answer.Error, why);
        if (const std::optional<QString> password = AskPassword(why))
            StartSync(*password);
        else
            SyncStatusChanged();
    });
}

void TForm1::StartSync(const QString &Password) {
    FSyncPassword = Password;
    if (!FSync) {
        FSync = new TSyncScheduler(SyncRunner ? SyncRunner : FSyncModule->Run, this);
        FSync->OnStart = [this] { return SyncJob(); };
        FSync->OnFinished = [this](const TSyncScheduler::Job &Job, const Sync::Result &Result) {
            SyncFinished(Job, Result);
        };
        FSync->OnProgress = [this](const Sync::Progress &Progress) {
            FSyncProgress = Progress;
            SyncStatusChanged();
        };
    }
    FSync->Start();
    SyncStatusChanged();
}

// The lists as the panes hold them, in the panes' order.
QList<Sync::LocalList> TForm1::WindowLists() const {
    QList<Sync::LocalList> lists;
    const TListItems *rows = ListView1->Items();
    lists.reserve(rows->Count());
    for (int i = 0; i < rows->Count(); ++i)
        lists.append({rows->Item(i)->Caption(), rows->Item(i)->SubItems().List()});
    return lists;
}

std::optional<TSyncScheduler::Job> TForm1::SyncJob() {
    if (!FStoreLoaded || FSyncPassword.isEmpty())
        return std::nullopt;
    FSyncStartChanges = FChanges;
    FTakenBack.clear();
    FSyncProgress = Sync::Progress{};
    SyncStatusChanged();
    Sync::SyncState state = FSyncState;
    state.WindowSorted = ListView1->Items()->Sorted();
    FSyncStartLists = WindowLists();
    return TSyncScheduler::Job{{FSyncState.Server, FSyncState.User, FSyncPassword}, state, *FSyncStartLists};
}

void TForm1::SyncFinished(const TSyncScheduler::Job &Job, const Sync::Result &Result) {
    FSyncProgress.reset();
    if (!Result.Ok)
        FSyncStartLists.reset();
    // A result for an account the user has since changed is let go.
    if (Job.Account.Server != FSyncState.Server || Job.Account.User != FSyncState.User) {
        FSyncStartLists.reset();
        FSync->Applied();
        SyncStatusChanged();
        return;
    }
    if (Result.Ok) {
        FSyncPending = TSyncOutcome{Job, FSyncStartChanges, Result};
        ApplyPendingSync();
        return;
    }
    FSyncState.LastError = Result.Error.isEmpty() ? tr("unknown error") : Result.Error;
    SyncStatusChanged();
    FSync->Applied();
    // Shown once, not at every retry: the program may wait offline for days.
    if (FSyncFailureShown)
        return;
    FSyncFailureShown = true;
    ShowSyncMessage(tr("Your lists could not be synchronised with %1.\n\n%2\n\n"
                       "Plenwick keeps them and tries again later, without saying "
                       "so again until a sync succeeds.")
                        .arg(FSyncState.Server.toString(), FSyncState.LastError));
}

// Takes a sync's result in, unless an editor is open: then it waits until
// the editor has closed. Changes the user made while the sync ran are merged
// with what the sync brought; the store is saved, then the state.
void TForm1::ApplyPendingSync() {
    if (!FSyncPending)
        return;
    if (ListView1->IsEditing() || listview2->IsEditing()) {
        FSyncApplyTimer->start();
        return;
    }
    FSyncApplyTimer->stop();
    const TSyncOutcome outcome = std::move(*FSyncPending);
    FSyncPending.reset();

    // The sync took the deletions and reopenings it started with; those
    // made since wait for the next one.
    QList<Sync::Deletion> deletedSince;
    for (const Sync::Deletion &deletion : std::as_const(FSyncState.Deleted))
        if (!outcome.Job.State.Deleted.contains(deletion))
            deletedSince.append(deletion);
    QList<Sync::Reopening> reopenedSince;
    for (const Sync::Reopening &reopening : std::as_const(FSyncState.Reopened))
        if (!outcome.Job.State.Reopened.contains(reopening))
            reopenedSince.append(reopening);
    // Deletions the sync took that Ctrl+Z brought back while it ran: a task
    // it completed is reopened by the next sync, the same VTODO; one whose
    // deletion another device's change overrode is the same task as that
    // change, so the merge starts from it.
    // A list it left on the server takes that collection back.
    QList<std::pair<Sync::LeftTasks, AnsiString>> leftTakenBack;
    QList<Sync::LocalList> base = outcome.Job.Window;
    for (const Sync::Deletion &taken : std::as_const(outcome.Job.State.Deleted)) {
        const auto list = FTakenBack.constFind(taken.Id);
        if (list == FTakenBack.constEnd())
            continue;
        const auto left = outcome.Result.ListsLeft.constFind(taken.Id);
        if (const auto done = outcome.Result.Completed.constFind(taken.Id);
            done != outcome.Result.Completed.constEnd() && taken.Task) {
            Sync::Reopening reopening = *done;
            reopening.List = *list;
            reopenedSince.append(reopening);
        } else if (left != outcome.Result.ListsLeft.constEnd() && !taken.Task) {
            leftTakenBack.append({*left, *list});
        } else if (outcome.Result.Overridden.contains(taken.Id)) {
            if (!taken.Task) {
                base.append({taken.List, taken.Tasks});
                continue;
            }
            for (Sync::LocalList &held : base)
                if (held.Name == taken.List) {
                    held.Tasks.append(*taken.Task);
                    break;
                }
        }
    }
    FTakenBack.clear();

    const QList<Sync::LocalList> now = WindowLists();
    QList<quint64> overridden = outcome.Result.Overridden;
    QList<Sync::LocalList> lists = outcome.Result.Window;
    if (FChanges != outcome.Changes) {
        QList<quint64> overriddenSince;
        lists = Sync::MergeLocal(base, now, outcome.Result.Window, &deletedSince, &overriddenSince);
        // What the person deleted meanwhile and the sync brought back
        // changed is no deletion for the next sync nor for Ctrl+Z.
        deletedSince.removeIf([&](const Sync::Deletion &d) { return overriddenSince.contains(d.Id); });
        overridden += overriddenSince;
    }
    FSyncStartLists.reset();
    if (lists != now) {
        ApplyLists(lists);
        ++FChanges;
    }
    const QUrl server = FSyncState.Server;
    const QString user = FSyncState.User;
    FSyncState = outcome.Result.State;
    FSyncState.Server = server;
    FSyncState.User = user;
    // A place tells a task of the lists that sync started from only.
    for (Sync::Deletion &deletion : deletedSince)
        deletion.Place = -1;
    FSyncState.Deleted = deletedSince;
    FSyncState.Reopened = reopenedSince;
    for (const auto &[left, list] : std::as_const(leftTakenBack))
        Sync::TakeBack(FSyncState, left, list);
    FSyncCompleted.insert(outcome.Result.Completed);
    FSyncLeft.insert(outcome.Result.ListsLeft);
    // What another device changed is back in the window: Ctrl+Z would
    // only add a copy of it.
    std::erase_if(FDeletions, [&](const TDeletion &d) {
        return d.SyncId != 0 && overridden.contains(d.SyncId);
    });
    FSyncChanges = outcome.Result.Changed;
    FSyncEnded = QDateTime::currentDateTimeUtc();
    FSyncState.LastError.clear();
    if (!FSyncState.LastSync.isValid())
        FSyncState.LastSync = QDateTime::currentDateTimeUtc();
    FStateToWrite = FSyncState;
    ++FStateGeneration;
    FSyncFailureShown = false;
    SyncStatusChanged();
    BackgroundSave();
    if (FSync)
        FSync->Applied();
    if (outcome.Result.RestoredLists > 0 || outcome.Result.RestoredTasks > 0)
        ShowSyncMessage(tr("This window lacked %1 list(s) and %2 task(s) of your lists on %3 "
                           "that you did not delete here (the store file was damaged, read in "
                           "part, replaced or older). They are back, as the server holds them.")
                            .arg(outcome.Result.RestoredLists)
                            .arg(outcome.Result.RestoredTasks)
                            .arg(FSyncState.Server.toString()));
    TellSyncNotices(outcome.Result);
}

// The person is about to delete the ListRow-th list (TaskRow -1) or its
// TaskRow-th task: with an account set up, the sync keeps that deletion (in
// its state file, saved with the store) until it took it to the server.
// Returns its Id, 0 when nothing syncs. The deletion names what the last
// sync knew it as, so that a rename before it, or another task of the same
// text, does not hide it; and while a sync runs, the task's place in the
// lists that sync started from.
quint64 TForm1::RecordDeletion(int ListRow, int TaskRow) {
    if (FSyncState.Server.isEmpty())
        return 0;
    const QList<Sync::LocalList> lists = WindowLists();
    const Sync::LocalList &list = lists[ListRow];
    for (const Sync::Deletion &deletion : std::as_const(FSyncState.Deleted))
        FLastDeletionId = std::max(FLastDeletionId, deletion.Id);
    Sync::Deletion deletion;
    deletion.Id = ++FLastDeletionId;
    deletion.List = list.Name;
    if (TaskRow < 0)
        deletion.Tasks = list.Tasks;
    else
        deletion.Task = list.Tasks[TaskRow];

    // The last synced copy, without what deletions not synced yet took.
    QList<Sync::LocalList> synced;
    QList<bool> goneLists;
    QList<QList<bool>> goneTasks;
    const auto deleted = [this](auto named) {
        return std::any_of(FSyncState.Deleted.cbegin(), FSyncState.Deleted.cend(), named);
    };
    for (const Sync::SyncedList &was : std::as_const(FSyncState.Lists)) {
        synced.append({was.Name, {}});
        goneTasks.append(QList<bool>());
        for (const Sync::SyncedTask &task : was.Tasks) {
            synced.back().Tasks.append(task.Text);
            goneTasks.back().append(deleted([&](const Sync::Deletion &d) { return !d.Uid.isEmpty() && d.Uid == task.Uid; }));
        }
        goneLists.append(deleted([&](const Sync::Deletion &d) { return !d.Task && d.Url == was.Url; }));
    }
    const Sync::Continued known = Sync::ContinuedFrom(synced, lists, ListRow, TaskRow, goneLists, goneTasks);
    if (known.List >= 0 && TaskRow < 0)
        deletion.Url = FSyncState.Lists[known.List].Url;
    else if (known.Task >= 0)
        deletion.Uid = FSyncState.Lists[known.List].Tasks[known.Task].Uid;

    // The place in the lists the running sync started from, without the
    // places deleted since it started.
    if (FSyncStartLists && TaskRow >= 0) {
        QList<QList<bool>> placesGone;
        for (const Sync::LocalList &started : std::as_const(*FSyncStartLists)) {
            placesGone.append(QList<bool>(started.Tasks.size(), false));
            for (const Sync::Deletion &d : std::as_const(FSyncState.Deleted))
                if (d.Task && d.Place >= 0 && d.List == started.Name && d.Place < started.Tasks.size() &&
                    started.Tasks[d.Place] == *d.Task)
                    placesGone.back()[d.Place] = true;
        }
        deletion.Place = Sync::ContinuedFrom(*FSyncStartLists, lists, ListRow, TaskRow, {}, placesGone).Task;
    }
    FSyncState.Deleted.append(deletion);
    KeepSyncState();
    return deletion.Id;
}

// Ctrl+Z brought a deletion back: not yet synced, it is forgotten; a task a
// sync completed for it is reopened by the next sync, the same VTODO, and
// so are the tasks of a list a sync left on the server, in that collection.
void TForm1::ForgetDeletion(quint64 Id, const AnsiString &List) {
    if (FSyncState.Server.isEmpty())
        return;
    const qsizetype before = FSyncState.Deleted.size();
    FSyncState.Deleted.removeIf([Id](const Sync::Deletion &d) { return d.Id == Id; });
    if (FSyncState.Deleted.size() != before) {
        FTakenBack.insert(Id, List);
    } else if (const auto completed = FSyncCompleted.constFind(Id); completed != FSyncCompleted.constEnd()) {
        Sync::Reopening reopening = *completed;
        reopening.List = List;
        FSyncState.Reopened.append(reopening);
        FSyncCompleted.erase(completed);
    } else if (const auto left = FSyncLeft.constFind(Id); left != FSyncLeft.constEnd()) {
        Sync::TakeBack(FSyncState, *left, List);
        FSyncLeft.erase(left);
    } else {
        return;
    }
    KeepSyncState();
}

// The state as it is now goes with the next save of the store, after it.
void TForm1::KeepSyncState() {
    FStateToWrite = FSyncState;
    ++FStateGeneration;
}

// What a sync left alone or could not do, in one message. The sync tells
// each thing once, and keeps in its state (written with the store) what it
// told, so that it is not told again at the next start.
void TForm1::TellSyncNotices(const Sync::Result &Result) {
    if (!Result.Notices.isEmpty())
        ShowSyncMessage(Result.Notices.join(QStringLiteral("\n\n")));
}

// Puts Lists into the list pane in place: a list keeps its row (and so its
// undo entries and the current list), only what differs is written, and a
// row is added or removed only for a list that came or went.
void TForm1::ApplyLists(const QList<Sync::LocalList> &Lists) {
    TListItems *rows = ListView1->Items();
    TListItem *current = rows->Item(CurrentList);
    const AnsiString currentName = current ? current->Caption() : AnsiString();
    const QList<AnsiString> shownTasks = current ? current->SubItems().List() : QList<AnsiString>();
    TListItem *selected = ListView1->Selected();
    const bool hadLists = rows->Count() > 0;

    // Each list keeps the row of its name at its place, else the first
    // free row of its name.
    std::vector<TListItem *> rowOf(Lists.size(), nullptr);
    std::unordered_set<TListItem *> kept;
    for (qsizetype i = 0; i < Lists.size(); ++i) {
        TListItem *row = rows->Item(static_cast<int>(i));
        if (row && row->Caption() == Lists[i].Name) {
            rowOf[i] = row;
            kept.insert(row);
        }
    }
    for (qsizetype i = 0; i < Lists.size(); ++i) {
        for (int r = 0; !rowOf[i] && r < rows->Count(); ++r) {
            TListItem *row = rows->Item(r);
            if (!kept.contains(row) && row->Caption() == Lists[i].Name) {
                rowOf[i] = row;
                kept.insert(row);
            }
        }
    }
    // A row the sync removed takes the undo entries of its tasks along.
    for (int r = rows->Count() - 1; r >= 0; --r) {
        TListItem *row = rows->Item(r);
        if (kept.contains(row))
            continue;
        std::erase_if(FDeletions, [row](const TDeletion &d) { return d.Owner == row; });
        if (row == current)
            current = nullptr;
        if (row == selected)
            selected = nullptr;
        rows->Delete(r);
    }
    rows->BeginUpdate();
    for (qsizetype i = 0; i < Lists.size(); ++i) {
        if (!rowOf[i]) {
            rowOf[i] = rows->Add();
            rowOf[i]->SetCaption(Lists[i].Name);
        }
        TStrings &tasks = rowOf[i]->SubItems();
        if (tasks.List() != Lists[i].Tasks) {
            tasks.Clear();
            for (const AnsiString &task : Lists[i].Tasks)
                tasks.Add(task);
        }
    }
    rows->EndUpdate();
    // A sorted pane keeps its name order; otherwise the rows follow the lists.
    if (!rows->Sorted()) {
        for (qsizetype i = 0; i < Lists.size(); ++i) {
            if (rows->Item(static_cast<int>(i)) != rowOf[i])
                rows->Insert(static_cast<int>(i), rows->Take(rowOf[i]->Index()));
        }
    }

    // The current list stays current: the same row, or one of its name.
    if (!current && !currentName.isNull()) {
        for (int r = 0; !current && r < rows->Count(); ++r) {
            if (rows->Item(r)->Caption() == currentName)
                current = rows->Item(r);
        }
    }
    if (current)
        CurrentList = current->Index();
    else if (!hadLists && rows->Count() > 0)
        CurrentList = 0; // as after the load
    else
        CurrentList = -1;
    if (selected && ListView1->Selected() != selected)
        ListView1->selectRow(selected->Index());
    const TListItem *shown = rows->Item(CurrentList);
    if (!shown || shown->SubItems().List() != shownTasks || shown->Caption() != currentName)
        ShowTasks();
}

QString TForm1::SyncPasswordNote() const {
    return FNoSecretStore ? NoStoreNote() : QString();
}

TSyncDialog::Status TForm1::SyncStatus() const {
    TSyncDialog::Status status;
    status.LastSync = FSyncChanges ? FSyncEnded : FSyncState.LastSync;
    status.LastError = FSyncState.LastError;
    status.PasswordNote = SyncPasswordNote();
    // The sync's library could not be loaded: the dialog says why.
    if (!FSyncModule && !FSyncLibraryError.isEmpty())
        status.PasswordNote = status.PasswordNote.isEmpty()
                                  ? FSyncLibraryError
                                  : status.PasswordNote + QLatin1Char('\n') + FSyncLibraryError;
    status.LastChanges = FSyncChanges;
    status.Running = FSyncProgress;
    status.CanSyncNow = FSync && !FSyncPassword.isEmpty() && !FSyncProgress && !FSyncPending;
    return status;
}

// While a sync runs, what it does; then what the last one changed, or what failed.
QString TForm1::SyncToolTip() const {
    if (FSyncState.Server.isEmpty())
        return {};
    if (FSyncProgress)
        return tr("Plenwick: %1").arg(TSyncDialog::ProgressText(*FSyncProgress));
    if (!FSyncState.LastError.isEmpty())
        return tr("Plenwick: not synchronised: %1").arg(FSyncState.LastError);
    if (FSyncChanges)
        return tr("Plenwick: synchronised %1: %2")
            .arg(TSyncDialog::WhenText(FSyncEnded), TSyncDialog::ChangesText(*FSyncChanges));
    if (FSyncState.LastSync.isValid())
        return tr("Plenwick: synchronised %1")
            .arg(QLocale().toString(FSyncState.LastSync.toLocalTime(), QLocale::ShortFormat));
    return tr("Plenwick: not synchronised yet");
}

// The tray icon's tooltip and the open dialog follow the sync.
void TForm1::SyncStatusChanged() {
    QString tip = SyncToolTip();
    // The tray holds a short text: a long one is cut at a character, not
    // inside one, and ends in an ellipsis.
    constexpr qsizetype room = sizeof(NOTIFYICONDATA::szTip) - 1;
    if (FromTyped(tip).size() > room) {
        const QString ellipsis = QStringLiteral("…");
        while (FromTyped(tip + ellipsis).size() > room)
            tip.chop(1);
        tip += ellipsis;
    }
    TRAY1->SetToolTip(FromTyped(tip));
    if (FSyncDialog)
        FSyncDialog->SetStatus(SyncStatus());
}

// "Synchronise now": the run the scheduler would make, never a second one.
void TForm1::SyncNow() {
    if (FSync)
        FSync->SyncNow();
    SyncStatusChanged();
}

void TForm1::Synchronise1Click(TObject *) {
    if (!FStoreLoaded)
        return;
    // Without its library the dialog still opens, says why nothing can
    // sync, and can stop synchronising.
    const bool loaded = LoadSyncLibrary();
    TSyncDialog::Tester test = AccountTester;
    if (!test && loaded)
        test = FSyncModule->Test;
    else if (!test)
        test = [why = FSyncLibraryError](const Sync::Account &, const std::atomic<bool> *) {
            return Sync::Probe{false, why, 0};
        };
    TSyncDialog dialog(test, DialogOwner());
    dialog.SetAccount({FSyncState.Server, FSyncState.User, FSyncPassword});
    dialog.SetStatus(SyncStatus());
    connect(&dialog, &TSyncDialog::SyncNowRequested, this, [this] { SyncNow(); });
    FSyncDialog = &dialog;
    const int result = ExecOwned(dialog);
    FSyncDialog = nullptr;
    if (result == TSyncDialog::Stopped)
        ForgetSync();
    else if (result == QDialog::Accepted && !loaded)
        ShowSyncMessage(FSyncLibraryError);
    else if (result == QDialog::Accepted)
        SetUpSync(dialog.Account());
}

// OK in the dialog: the account is kept (address and user in the state
// file, the password in the secret store) and a sync starts.
void TForm1::SetUpSync(const Sync::Account &Account) {
    const bool sameAccount = FSyncState.Server == Account.Server && FSyncState.User == Account.User;
    if (!sameAccount) {
        // Another account starts from nothing: what the old one held says
        // nothing about the new server.
        StopSync();
        if (!FSyncState.User.isEmpty())
            FSyncModule->RemovePassword(this, SyncPasswordKey(), [](const SyncPassword::Answer &) {});
        FSyncState = {};
        FSyncChanges.reset();
        ForgetAccountsTakeBacks();
        FSyncState.Server = Account.Server;
        FSyncState.User = Account.User;
        FStateToWrite.reset();
        FSaver->waitForDone();
        try {
            Sync::WriteState(Sync::StateFilePath(), FSyncState);
        } catch (const std::exception &e) {
            ShowSyncMessage(
                tr("The sync could not be set up: %1").arg(QString::fromUtf8(e.what())));
            FSyncState = {};
            SyncStatusChanged();
            return;
        }
    }
    FSyncModule->WritePassword(this, SyncPasswordKey(), Account.Password,
                        [this](const SyncPassword::Answer &Answer) {
                            FNoSecretStore = Answer.What == SyncPassword::Outcome::NoStore;
                            if (FNoSecretStore)
                                ShowSyncMessage(NoStoreNote());
                            else if (Answer.What != SyncPassword::Outcome::Done)
                                ShowSyncMessage(tr("The password could not be kept in the "
                                                   "secret store: %1\n\nPlenwick asks for it "
                                                   "at the next start.")
                                                    .arg(Answer.Error));
                        });
    StartSync(Account.Password);
}

// What Ctrl+Z could still take back on the server belongs to the account
// that did it: undone after another account is set up, a task would be
// reopened, or a list taken back, on the wrong server.
void TForm1::ForgetAccountsTakeBacks() {
    FSyncCompleted.clear();
    FSyncLeft.clear();
    FTakenBack.clear();
}

// No more runs; a running one is cancelled and its result let go.
void TForm1::StopSync() {
    if (FSync)
        FSync->Stop();
    FSyncPending.reset();
    FSyncStartLists.reset();
    FSyncProgress.reset();
    FSyncApplyTimer->stop();
}

// "Stop synchronising": the account is forgotten, its state file and its
// password removed; the lists stay as they are.
void TForm1::ForgetSync() {
    StopSync();
    delete FSync;
    FSync = nullptr;
    FStateToWrite.reset();
    // A save still writing may carry a state: it must not bring the file back.
    FSaver->waitForDone();
    try {
        Sync::RemoveState(Sync::StateFilePath());
    } catch (const std::exception &e) {
        ShowSyncMessage(QString::fromUtf8(e.what()));
    }
    // Without the library the secret store cannot be reached: the person is
    // told why, and the password stays there.
    if (!FSyncState.User.isEmpty() && LoadSyncLibrary())
        FSyncModule->RemovePassword(this, SyncPasswordKey(), [](const SyncPassword::Answer &) {});
    else if (!FSyncState.User.isEmpty())
        ShowSyncMessage(FSyncLibraryError);
    FSyncState = {};
    FSyncChanges.reset();
    ForgetAccountsTakeBacks();
    FSyncPassword.clear();
    FSyncFailureShown = false;
    SyncStatusChanged();
}

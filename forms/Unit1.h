#pragma once

#include "AnsiString.h"
#include "Menus.h"
#include "SyncDialog.h"
#include "SyncScheduler.h"
#include "TForm.h"
#include "TListView.h"
#include "TRAY.h"
#include "TRegistry.h"
#include "TSaveDialog.h"
#include "TSplitter.h"
#include "TTimer.h"

#include <QList>
#include <QPointer>
#include <QRect>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QThreadPool;
class QTimer;
struct TSyncModule;

// The main window: the list pane above, the splitter, the task pane below,
// the menu bar and the context menus. Each user action is one handler.
class TForm1 : public TForm {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    // Waits for a background save that is still writing.
    ~TForm1() override;

    // Components, in declared order.
    TListView *ListView1;
    TPopupMenu *PopupMenu1;
    TMenuItem *Add1;
    TMenuItem *DeleteItem1;
    TPopupMenu *PopupMenu2;
    TMenuItem *AddNewTask1;
    TMenuItem *DeleteTask1;
    TListView *listview2;
    TMainMenu *MainMenu1;
    TMenuItem *Add2;
    TMenuItem *AddNewList1;
    TMenuItem *DeleteList1;
    TMenuItem *Tasks1;
    TMenuItem *AddNewTask2;
    TMenuItem *DeleteSelectedTask1;
    TMenuItem *File1;
    TMenuItem *Synchronise1;
    TMenuItem *Exit1;
    TMenuItem *ExporttoaTextFile1;
    TMenuItem *Help1;
    TMenuItem *About3;
    TSaveDialog *SaveDialog1;
    TMenuItem *SortList1;
    TMenuItem *N2;
    TMenuItem *N3;
    TMenuItem *StayOnTop1;
    TMenuItem *N4;
    TMenuItem *Sorted1;
    TMenuItem *N5;
    TSplitter *Splitter1;
    TPopupMenu *PopupMenu3;
    TMenuItem *About1;
    TTRAY *TRAY1;

    // Lists and tasks.
    void Add1Click(TObject *Sender);
    void DeleteItem1Click(TObject *Sender);
    void ListView1Click(TObject *Sender);
    void ListView1Edited(TObject *Sender, TListItem *Item, AnsiString &S);
    void AddNewTask1Click(TObject *Sender);
    void listview2Edited(TObject *Sender, TListItem *Item, AnsiString &S);
    void DeleteTask1Click(TObject *Sender);
    void ShowTasks();
    void SayWhoseTasks();
    // Keys in the panes: Enter makes the highlighted list current, F2 edits
    // the highlighted row, Delete runs the pane's delete command.
    void ListView1KeyDown(TObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void listview2KeyDown(TObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    // Ctrl+Z: brings back the last deleted list or task of this run.
    void UndoDeletion();

    // The menu bar's commands that repeat a context-menu command.
    void AddNewList1Click(TObject *Sender);
    void DeleteList1Click(TObject *Sender);
    void AddNewTask2Click(TObject *Sender);
    void DeleteSelectedTask1Click(TObject *Sender);
    void Exit1Click(TObject *Sender);

    // View options.
    void Sorted1Click(TObject *Sender);
    void SortList1Click(TObject *Sender);
    void StayOnTop1Click(TObject *Sender);

    // The About box, from the Help menu and from the tray icon's menu.
    void About3Click(TObject *Sender);
    void About1Click(TObject *Sender);

    // The text export.
    void ExporttoaTextFile1Click(TObject *Sender);

    // The store: loaded at the first activation, saved at the close.
    void FormActivate(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);

    // Adds the lists of a registry file from the Windows version after the
    // lists in the panes (into the store file while it is not read yet),
    // tells the user what was added in a message box and returns that text:
    // the import for a window that runs. Path is best absolute.
    QString ImportLists(const QString &Path);

    // Against the right edge of the primary screen, 28 pixels above its foot,
    // and within the screen.
    void PlaceAtScreenCorner();
    // The program is asked to end from outside: save what changed, then end.
    void EndSession();
    // Waits this long after the last change before saving in the background.
    static constexpr int BackgroundSaveDelay = 1000;
    // A background save that failed is tried again this long afterwards, and
    // with each change.
    static constexpr int BackgroundRetryDelay = 30000;

    // Two-way sync of the lists with a CalDAV server (Unit1Sync.cpp). Without
    // an account set up none of it runs.
    void Synchronise1Click(TObject *Sender);
    // What runs a sync, the dialog's "Test" and the password prompt at start
    // when the secret store has none: empty for the sync's library's own
    // (SyncLibrary.h). Tests put stand-ins here before the window loads.
    static TSyncScheduler::Runner SyncRunner;
    static TSyncDialog::Tester AccountTester;
    static std::function<std::optional<QString>(const QString &Why)> AskPassword;
    // When the window syncs; nullptr while no account is set up.
    TSyncScheduler *SyncScheduler() const { return FSync; }
    // The last sync's outcome and what the sync remembers.
    const Sync::SyncState &SyncState() const { return FSyncState; }

    // Minimise to the tray and back; the program keeps no taskbar entry.
    void FormShow(TObject *Sender);
    void WMSyscommand(TWMSysCommand &Message) override;
    void TRAY1LeftDblClick(TObject *Sender, std::uint16_t X, std::uint16_t Y);
    // Another start asked for the window: it comes back from the tray or the
    // taskbar, in front and with the focus.
    void BringBack();

private:
    // Which save this is, counting from 1, and what of the window it holds:
    // the changes made until it started and the bounds.
    struct TSaveMark {
        quint64 Attempt = 0;
        quint64 Changes = 0;
        QRect Bounds;
        // Which sync state rides with this save (see FStateToWrite); 0 for none.
        quint64 SyncStateGeneration = 0;
    };
    // What a save writes, taken from the window at one moment. The texts are
    // shared with the panes' rows, so taking it copies no text.
    struct TStoreSnapshot {
        TSaveMark Mark;
        bool Sorted = false;
        bool StayOnTop = false;
        // Keep the file as it is before replacing it (see FLoadIncomplete).
        bool KeepBackup = false;
        QList<std::pair<AnsiString, QList<AnsiString>>> Lists;
        // Written once the store was written, never otherwise.
        std::optional<Sync::SyncState> SyncState;
    };
    // A sync's result that waits to be taken in, and the changes to the
    // window when its run started.
    struct TSyncOutcome {
        TSyncScheduler::Job Job;
        quint64 Changes = 0;
        Sync::Result Result;
    };

    // A deletion that UndoDeletion can take back: a whole list row, kept
    // with its tasks, or one task and the list it came from. Deletions are
    // taken back last first, so a task's list is in the pane again by the
    // time its task comes back.
    struct TDeletion {
        std::unique_ptr<TListItem> List;
        TListItem *Owner = nullptr;
        int Index = 0;
        AnsiString Task;
        // The sync's record of it (Sync::Deletion::Id); 0 without an account.
        quint64 SyncId = 0;
    };

    // What a load found that the panes do not show as the file has it. Each
    // is told at start-up, and the file is kept before the next save.
    struct TLoadFindings {
        // Lists or values beyond the counts, or values or keys that are no
        // list's or task's: not read.
        bool BeyondCounts = false;
        // A "Tasks" larger than the tasks the list holds: its tasks end
        // with the last one there.
        bool TasksCountedNotThere = false;
        // Tasks past more missing ones than a list takes in: not read.
        bool TasksTooFarApart = false;
        bool Any() const { return BeyondCounts || TasksCountedNotThere || TasksTooFarApart; }
    };
    TLoadFindings LoadStore(TRegistry &Registry);
    void ReadTasks(TRegistry &Registry, TStrings &Tasks, TLoadFindings &Findings);
    static QString LoadFindingsMessage(const QString &file, const TLoadFindings &Findings);
    void CreateStore(TRegistry &Registry);
    TStoreSnapshot TakeSnapshot();
    QStringList WriteStore(const TStoreSnapshot &Snapshot);
    QStringList SaveStore();
    void StoreChanged();
    void BoundsChanged();
    void StartSaveTimer(int Delay);
    bool HasUnsavedChanges() const;
    void BackgroundSave();
    void BackgroundSaveDone(const TSaveMark &Mark, const QStringList &Kept, const QString &Error,
                            bool SyncStateWritten);
    bool SaveIsNewest(const TSaveMark &Mark);
    void Saved(const TSaveMark &Mark, bool SyncStateWritten);
    static bool WriteSyncState(const TStoreSnapshot &Snapshot);
    void TellKept(const QStringList &Kept);
    bool TitleBarOnScreen() const;
    void listview2EditCancelled(TObject *Sender, TListItem *Item);
    void AcceptOpenEdits();
    void KeepCurrentListOnMove();
    void CreateMenus();
    void CreatePanes();
    void CreateSaveDialog();
    void CreateTray();
    void CreateUndo();
    void CreateSync();
    bool LoadSyncLibrary();
    void LoadSync();
    void SetUpSync(const Sync::Account &Account);
    void StartSync(const QString &Password);
    void StopSync();
    void ForgetSync();
    void ForgetAccountsTakeBacks();
    std::optional<TSyncScheduler::Job> SyncJob();
    void SyncFinished(const TSyncScheduler::Job &Job, const Sync::Result &Result);
    void ApplyPendingSync();
    void ApplyLists(const QList<Sync::LocalList> &Lists);
    QList<Sync::LocalList> WindowLists() const;
    void SyncStatusChanged();
    TSyncDialog::Status SyncStatus() const;
    QString SyncToolTip() const;
    void SyncNow();
    void TellSyncNotices(const Sync::Result &Result);
    QString SyncPasswordNote() const;
    QString SyncPasswordKey() const;
    quint64 RecordDeletion(int ListRow, int TaskRow);
    void ForgetDeletion(quint64 Id, const AnsiString &List);
    void KeepSyncState();
    void ApplicationRestore(TObject *Sender);
    TMenuItem *Item(const char *name, const QString &caption, const QKeySequence &shortCut = {});

    TListItem *FCurrentBeforeMove = nullptr;
    std::vector<TDeletion> FDeletions;

    // Set once the store was read or created: only then may a save replace it.
    bool FStoreLoaded = false;
    // The last load stopped at an error or left part of the store unread: the
    // store holds lists the panes lack. Set again by a background save whose
    // backup failed.
    std::atomic<bool> FLoadIncomplete = false;
    TTimer *FSaveTimer = nullptr;
    // Changes to the lists, tasks and options so far, and how many of them
    // the store holds; with the bounds it holds, they tell whether a save
    // would write anything new.
    quint64 FChanges = 0;
    quint64 FSavedChanges = 0;
    QRect FSavedBounds;
    // Saves started, and the newest whose outcome is known: an older one's
    // outcome that arrives later changes nothing.
    quint64 FSaveAttempts = 0;
    quint64 FNewestOutcome = 0;
    // A failure of the background save was shown and no save succeeded since.
    bool FSaveFailureShown = false;
    // One thread that writes background saves, one at a time and in order.
    QThreadPool *FSaver = nullptr;

    // The sync's library, loaded when an account needs it, and why it could
    // not be.
    const TSyncModule *FSyncModule = nullptr;
    QString FSyncLibraryError;
    // The sync: its scheduler (none without an account), what it remembers
    // and the password, which is kept in memory only.
    TSyncScheduler *FSync = nullptr;
    Sync::SyncState FSyncState;
    QString FSyncPassword;
    // The password could not go into a secret store: it is asked at each start.
    bool FNoSecretStore = false;
    // A failed sync was shown and none succeeded since.
    bool FSyncFailureShown = false;
    // What syncs left alone on the server, told once each in a run of the
    // program; and the syncs in a row whose writes the server refused as
    // changed meanwhile, told once when they repeat.
    // FChanges when the running sync took the lists, and those lists until
    // its result is taken in.
    quint64 FSyncStartChanges = 0;
    std::optional<QList<Sync::LocalList>> FSyncStartLists;
    // A result that waits for an open editor to close, checked by the timer.
    std::optional<TSyncOutcome> FSyncPending;
    QTimer *FSyncApplyTimer = nullptr;
    // The state of the last result taken in: written right after the next
    // store save that succeeds, so that the file never runs ahead of the
    // store. Numbered so that a save's outcome clears only its own.
    std::optional<Sync::SyncState> FStateToWrite;
    quint64 FStateGeneration = 0;
    // The last Id given to a deletion, and the tasks syncs completed for the
    // person's deletions of this run, by Id: Ctrl+Z reopens those.
    quint64 FLastDeletionId = 0;
    QHash<quint64, Sync::Reopening> FSyncCompleted;
    // The lists syncs left on the server for the person's deletions, by Id:
    // Ctrl+Z takes their collections back and reopens their tasks.
    QHash<quint64, Sync::LeftTasks> FSyncLeft;
    // The deletions Ctrl+Z took back before any sync took them, since the
    // running sync started, by Id, with the name of the list they are in
    // now: that sync may have carried them out all the same.
    QHash<quint64, AnsiString> FTakenBack;
    // How far the running sync is; what the last one changed and when it
    // ended (in this run of the program); File > Synchronise… while open.
    std::optional<Sync::Progress> FSyncProgress;
    std::optional<Sync::Changes> FSyncChanges;
    QDateTime FSyncEnded;
    QPointer<TSyncDialog> FSyncDialog;
};

extern TForm1 *Form1;
// The index of the current list among the rows of ListView1; -1 for none.
extern int CurrentList;

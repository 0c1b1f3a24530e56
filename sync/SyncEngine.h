#pragma once

#include "SyncData.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <functional>

// One sync with a CalDAV server, start to end. Blocking: run it off the GUI
// thread. It reads nothing of the widgets and writes no file: the caller
// shows Result::Window, saves the store, and only then writes
// Result::State, so that a sync cut off anywhere converges on the next run.
namespace Sync {

struct Account {
    QUrl Server;   // https://, or http:// to this machine only
    QString User;
    QString Password;
};

// How far a running sync is, for the person to see: looking for the
// account's lists, reading them (Done of Total lists), or sending the
// window's changes (Done of Total tasks).
struct Progress {
    enum Stage { Looking, Reading, Sending };
    Stage What = Looking;
    int Done = 0;
    int Total = 0;
    friend bool operator==(const Progress &, const Progress &) = default;
};
// Called on the sync's own thread, at each step: it must be thread-safe.
using ProgressReport = std::function<void(const Progress &)>;

// What a sync changed, for the person to read afterwards.
struct Changes {
    int TasksIn = 0;  // tasks that came from the server, new or changed
    int ListsIn = 0;  // lists that came from the server
    int TasksOut = 0; // tasks written to the server (new, changed, completed)
    int ListsOut = 0; // lists made, renamed or deleted on the server
    // Tasks the window showed that another device completed or deleted,
    // and lists another device deleted: gone from the window.
    int CompletedElsewhere = 0;
    int DeletedElsewhere = 0;
    int ListsDeletedElsewhere = 0;
    bool Any() const {
        return TasksIn || ListsIn || TasksOut || ListsOut || CompletedElsewhere ||
               DeletedElsewhere || ListsDeletedElsewhere;
    }
    friend bool operator==(const Changes &, const Changes &) = default;
};

struct Result {
    bool Ok = false;
    QString Error;          // what failed, for the user; empty when Ok
    QList<LocalList> Window; // the window's lists after the sync (when Ok)
    SyncState State;        // to write once the window's lists are saved; when
                            // not Ok the given state with LastError set
    int Requests = 0;       // HTTP requests made
    // The server changed a task while this sync wrote it (412): nothing was
    // lost and the run is Ok, but another sync soon merges that change.
    bool RunAgain = false;
    // Lists and tasks the window lacked without the person deleting them,
    // brought back from the server (or from the last synced copy).
    int RestoredLists = 0;
    int RestoredTasks = 0;
    // The person's deletions of tasks this sync completed on the server, by
    // the deletion's Id: what Ctrl+Z reopens.
    // Also those whose task another device had completed first: Ctrl+Z
    // reopens that one rather than adding a copy.
    QHash<quint64, Reopening> Completed;
    // The person's deletions of lists this sync left on the server, their
    // tasks completed, by the deletion's Id: what Ctrl+Z takes back.
    QHash<quint64, LeftTasks> ListsLeft;
    // The person's deletions this sync did not carry out because another
    // device changed what they deleted: it is in Window again, so Ctrl+Z
    // has nothing to bring back for them.
    QList<quint64> Overridden;
    Changes Changed;
    // What to tell the person of what this run left alone or could not do
    // (a list it may not write or read, a task too large to read, writes
    // refused run after run), one text per thing, naming it. Each is told
    // once: State.Troubles keeps what was told, and a later run tells it
    // again only after its cause was seen gone.
    QStringList Notices;
};

// State: what the state file held (empty before the first sync). Window:
// the lists the window shows now. Cancel: set from another thread to stop
// between requests (the result is then not Ok). BeforeRequest, when set,
// is called with each request's number (from 1) before it is sent: tests
// cut a sync off there. Report, when set, hears how far the sync is.
Result SyncOnce(const Account &Account, const SyncState &State,
                const QList<LocalList> &Window, const std::atomic<bool> *Cancel = nullptr,
                const std::function<void(int)> &BeforeRequest = {},
                const ProgressReport &Report = {});

struct Probe {
    bool Ok = false;
    QString Error;    // what failed, exactly (address refused, no CalDAV, wrong password ...)
    int TaskLists = 0; // collections that hold VTODOs
};
// The dialog's "Test": finds the account's task lists, changes nothing.
// Cancel, when set from another thread, ends it within a tenth of a second.
Probe TestAccount(const Account &Account, const std::atomic<bool> *Cancel = nullptr);

} // namespace Sync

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
    QHash<quint64, Reopening> Completed;
    // What this run left alone on the server and why (a list it may not
    // write, a task too large to read), one text per thing, naming it: the
    // same texts come again at each run, for the window to tell once.
    QStringList Notices;
};

// State: what the state file held (empty before the first sync). Window:
// the lists the window shows now. Cancel: set from another thread to stop
// between requests (the result is then not Ok). BeforeRequest, when set,
// is called with each request's number (from 1) before it is sent: tests
// cut a sync off there.
Result SyncOnce(const Account &Account, const SyncState &State,
                const QList<LocalList> &Window, const std::atomic<bool> *Cancel = nullptr,
                const std::function<void(int)> &BeforeRequest = {});

struct Probe {
    bool Ok = false;
    QString Error;    // what failed, exactly (address refused, no CalDAV, wrong password ...)
    int TaskLists = 0; // collections that hold VTODOs
};
// The dialog's "Test": finds the account's task lists, changes nothing.
// Cancel, when set from another thread, ends it within a tenth of a second.
Probe TestAccount(const Account &Account, const std::atomic<bool> *Cancel = nullptr);

} // namespace Sync

#pragma once

#include "SyncData.h"

#include <QString>

#include <atomic>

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
    SyncState State;        // to write once the window's lists are saved
    int Requests = 0;       // HTTP requests made
};

// State: what the state file held (empty before the first sync). Window:
// the lists the window shows now. Cancel: set from another thread to stop
// between requests (the result is then not Ok).
Result SyncOnce(const Account &Account, const SyncState &State,
                const QList<LocalList> &Window, const std::atomic<bool> *Cancel = nullptr);

struct Probe {
    bool Ok = false;
    QString Error;    // what failed, exactly (address refused, no CalDAV, wrong password ...)
    int TaskLists = 0; // collections that hold VTODOs
};
// The dialog's "Test": finds the account's task lists, changes nothing.
Probe TestAccount(const Account &Account);

} // namespace Sync

#pragma once

#include "SyncDialog.h"
#include "SyncPassword.h"
#include "SyncScheduler.h"

// What the sync's library (sync.so) gives the window: one sync, the
// dialog's "Test" and the password in the secret store. The library holds
// the engine and links the network, iCalendar and secret-store libraries,
// so that a start without an account never loads them (SyncLibrary.h).
struct TSyncModule {
    // Raised whenever this struct or what its members take changes: a
    // library built for another version is refused, never called.
    static constexpr int CurrentVersion = 1;
    int Version = CurrentVersion;
    std::size_t Size = sizeof(TSyncModule);

    TSyncScheduler::Runner Run;
    TSyncDialog::Tester Test;
    void (*ReadPassword)(QObject *Context, const QString &Key, SyncPassword::Done Then) = nullptr;
    void (*WritePassword)(QObject *Context, const QString &Key, const QString &Password,
                          SyncPassword::Done Then) = nullptr;
    void (*RemovePassword)(QObject *Context, const QString &Key, SyncPassword::Done Then) = nullptr;
};

// The library's one entry point, by this name: the module, alive as long
// as the process.
using TSyncModuleEntry = const TSyncModule *();
inline constexpr char SyncModuleEntryName[] = "PlenwickSyncModule";

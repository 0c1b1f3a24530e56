// The sync's library: the engine and the secret store behind one entry point.

#include "SyncModule.h"

// C linkage keeps the name unmangled and default visibility exports it; SyncLibrary::Load looks it
// up as the text in SyncModuleEntryName, so the two must agree.
extern "C" __attribute__((visibility("default"))) const TSyncModule *PlenwickSyncModule() {
    // Built once, on the first call. Version and Size keep their defaults, which Load compares
    // with its own.
    static const TSyncModule module = [] {
        TSyncModule m;
        m.Run = [](const Sync::Account &Account, const Sync::SyncState &State,
                   const QList<Sync::LocalList> &Window, const std::atomic<bool> *Cancel,
                   const Sync::ProgressReport &Report) {
            return Sync::SyncOnce(Account, State, Window, Cancel, {}, Report);
        };
        m.Test = [](const Sync::Account &Account, const std::atomic<bool> *Cancel) {
            return Sync::TestAccount(Account, Cancel);
        };
        m.ReadPassword = SyncPassword::Read;
        m.WritePassword = SyncPassword::Write;
        m.RemovePassword = SyncPassword::Remove;
        return m;
    }();
    return &module;
}

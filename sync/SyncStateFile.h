#pragma once

#include "SyncData.h"

#include <QString>

// The sync's memory, in a file of its own beside the store, replaced
// atomically like the store. The password is never in it.
namespace Sync {

// Beside the store: <data folder>/sync-state.json
QString StateFilePath();
// A missing file is an empty state; a damaged one throws Exception with
// the path and the reason (the caller keeps the file and syncs nothing).
SyncState ReadState(const QString &Path);
// Atomic: a crash leaves the old file or the new one. Throws on failure.
void WriteState(const QString &Path, const SyncState &State);
// "Stop synchronising".
void RemoveState(const QString &Path);

} // namespace Sync

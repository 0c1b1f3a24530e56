#pragma once

#include <QString>

struct TSyncModule;

// Finds and loads the sync's library the first time an account needs it:
// beside the program's folder as installed (../lib/plenwick/sync.so), or
// the file PLENWICK_SYNC_LIBRARY names (the tests' build folders).
namespace SyncLibrary {

// The file that is loaded.
QString Path();
// The library's module, loaded once and kept for the process; nullptr when
// it cannot be loaded, with Error saying why in the person's words.
const TSyncModule *Load(QString *Error = nullptr);

} // namespace SyncLibrary

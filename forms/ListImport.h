#pragma once

#include "AnsiString.h"
#include "Exception.h"

#include <QList>
#include <QString>

class RegKey;

// Lists kept by the Windows version of Plenwick, brought over from a
// registry file that its users can make: a regedit export ("REGEDIT4" or
// "Windows Registry Editor Version 5.00") or a Wine prefix's system.reg or
// user.reg.

struct ImportedList {
    AnsiString Name;
    QList<AnsiString> Tasks;

    bool operator==(const ImportedList &) const = default;
};

struct ListsToImport {
    QList<ImportedList> Lists;
    // The key they were read from, e.g. HKEY_LOCAL_MACHINE\Software\Plenwick.
    QString Key;
    // Empty when every list was read; otherwise the error the reading
    // stopped at, the lists before it being all there is.
    QString StoppedAt;
};

// An import that changes nothing: a file that cannot be read, is not a
// registry file or holds no Plenwick key; a store that cannot take the lists.
class EImportError : public Exception {
public:
    using Exception::Exception;
};

// The places where Windows kept the program's key, in the order they are
// looked for: the per-user copies that Windows makes for a program without
// write access to HKEY_LOCAL_MACHINE come first, since the program read
// those whenever they existed; then the 32-bit view, then the key itself.
QStringList ImportKeyLocations();

// Reads the lists of the first of those keys that the file holds, with the
// store's own rules: "No Lists" lists, each a numbered subkey with its
// "Name", its "Tasks" count and its task texts; the first value that is
// missing or of the wrong type ends the reading. Raises EImportError.
ListsToImport ReadListsToImport(const QString &path);

// The same rules on a key in memory.
ListsToImport ReadListsFromKey(const RegKey &key);

// Adds the lists after those in the user's store file, as one atomic
// replacement of the file. Raises EImportError, changing nothing, when the
// store cannot be read in full or replaced. Returns the number of lists the
// store held before.
int AppendListsToStore(const QList<ImportedList> &lists);

// What an import did, for the terminal or a message box.
QString ImportReport(const QString &path, const ListsToImport &imported);

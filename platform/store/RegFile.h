#pragma once

#include "RegKey.h"

#include <QString>

#include <memory>

// The file that keeps one root key, in the user's data folder. Reading and
// replacing it happen under a lock file beside it, and a replacement is
// atomic: a crash leaves the old file or the new one, never a mix.
class RegFile {
public:
    RegFile(QString path, AnsiString rootName)
        : FPath(std::move(path)), FRootName(std::move(rootName)) {}

    // $XDG_DATA_HOME/plenwick, by default ~/.local/share/plenwick.
    static QString DataFolder();

    const QString &Path() const { return FPath; }
    const AnsiString &RootName() const { return FRootName; }

    // The tree in the file; an empty tree when there is no file. A file that
    // cannot be read raises ERegistryFileError.
    // Keys at and below leaveOut are skipped unread (see RegFormat::Read).
    std::unique_ptr<RegKey> Load(const QList<AnsiString> &leaveOut = {},
                                 bool *leftOut = nullptr) const;
    // Whether the file can be created or replaced by this user.
    bool CanReplace() const;
    // Replaces the file with the tree, readable by its owner only. A failure
    // raises ERegistryException naming the file.
    void Save(const RegKey &root) const;

    // Copies the file to a dated name beside it, e.g.
    // HKEY_LOCAL_MACHINE.2026-12-15T10-30-00.reg, and returns that name;
    // returns "" when there is no file. A failure raises ERegistryException.
    QString KeepBackup() const;
    // Moves the file to a dated name beside it, e.g.
    // HKEY_LOCAL_MACHINE.2026-12-15T10-30-00.damaged.reg, and returns that
    // name; "" when there is no file. A failure raises ERegistryException.
    QString MoveAside() const;

private:
    QString DatedName(const QString &tag) const;

    QString FPath;
    AnsiString FRootName;
};

#pragma once

#include "RegKey.h"

#include <QString>

#include <memory>

// The file that keeps one root key, in the user's data folder. Reading and
// replacing it happen under a lock file beside it, and a replacement is
// atomic: a crash leaves the old file or the new one, never a mix.
//
// The process remembers which version of each file it last read whole or
// wrote (its inode, size and modification time). A save that finds another
// version in its place (written by another program, a sync tool, a second
// copy or the user) keeps that version beside it before replacing it.
class RegFile {
public:
    RegFile(QString path, AnsiString rootName)
        : FPath(std::move(path)), FRootName(std::move(rootName)) {}

    // $XDG_DATA_HOME/plenwick, by default ~/.local/share/plenwick.
    static QString DataFolder();
    // Replaces the file at path with bytes the way the store is saved:
    // through a temporary file flushed to disk, renamed over the old one,
    // the folder flushed after; readable by its owner only; its folder
    // created when missing. For the program's files beside the store. A
    // failure raises ERegistryException naming the file and the reason.
    static void ReplaceAtomically(const QString &path, const QByteArray &bytes);

    const QString &Path() const { return FPath; }
    const AnsiString &RootName() const { return FRootName; }

    // The tree in the file; an empty tree when there is no file. A file that
    // is damaged raises ERegistryFileError with the line at fault; one that
    // cannot be read at all (no right to read it, a folder in its place)
    // raises it with line 0.
    // Keys at and below leaveOut are skipped unread (see RegFormat::Read);
    // only a whole read counts as this process's version of the file.
    std::unique_ptr<RegKey> Load(const QList<AnsiString> &leaveOut = {},
                                 bool *leftOut = nullptr) const;
    // Whether the file can be created or replaced by this user.
    bool CanReplace() const;
    // Replaces the file with the tree, readable by its owner only. A file
    // that is not the version this process last read or wrote is first
    // copied to a dated name beside it (see KeepBackup), which is returned;
    // otherwise "" is. A failure raises ERegistryException naming the file
    // and the system's reason.
    // A file that is a symbolic link is written through to the file it
    // points to; one that points into a missing folder is refused.
    QString Save(const RegKey &root) const;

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
    QString CopyToDatedName() const;

    QString FPath;
    AnsiString FRootName;
};

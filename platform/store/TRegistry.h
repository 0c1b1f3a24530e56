#pragma once

#include "AnsiString.h"
#include "ERegistryException.h"
#include "RegFile.h"
#include "RegKey.h"

#include <QSet>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>

using HKEY = std::uintptr_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;
inline constexpr HKEY HKEY_USERS = 0x80000003;
inline constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005;

// What GetKeyInfo tells of the current key.
struct TRegKeyInfo {
    int NumSubKeys = 0;
    int NumValues = 0;
};

// The registry wrapper: a root key, at most one open key (the current key),
// and typed values read and written in it. Each root key is kept in its own
// file (see RegFile); the wrapper reads it when first used and writes all of
// its changes at once when it is released.
class TRegistry {
public:
    TRegistry();
    // Commits quietly if Release() was not called; never throws.
    ~TRegistry();
    TRegistry(const TRegistry &) = delete;
    TRegistry &operator=(const TRegistry &) = delete;

    HKEY RootKey() const { return FRootKey; }
    // Changes the root key; no key is current afterwards.
    void SetRootKey(HKEY root);

    // True when the key exists and the store can be created or replaced
    // ("full access"). Leaves the current key as it is.
    bool KeyExists(const AnsiString &Key);
    // Makes the key current, creating it and the keys above it when CanCreate
    // is set. Returns false, with no key current, when the key is missing and
    // not to be created, or without full access.
    bool OpenKey(const AnsiString &Key, bool CanCreate);
    void CloseKey();
    // Deletes the key with all its subkeys and values; false when it is
    // missing or without full access.
    bool DeleteKey(const AnsiString &Key);

    // The number of subkeys and values of the current key; false, with both
    // 0, when no key is current.
    bool GetKeyInfo(TRegKeyInfo &Value);
    // Whether the current key holds a value of that name.
    bool ValueExists(const AnsiString &Name);
    // The names of the current key's values, in their order; none when no
    // key is current.
    void GetValueNames(QList<AnsiString> &Names);

    // "Failed to get data for '%s'" when the value is missing, longer than 4
    // bytes or no key is current; "Invalid data type for '%s'" when it is
    // not a REG_DWORD.
    int ReadInteger(const AnsiString &Name);
    bool ReadBool(const AnsiString &Name) { return ReadInteger(Name) != 0; }
    // "" when the value is missing or empty or no key is current; the text up
    // to its first zero byte for REG_SZ and REG_EXPAND_SZ (not expanded);
    // "Invalid data type for '%s'" for any other type.
    AnsiString ReadString(const AnsiString &Name);
    // "Failed to set data for '%s'" when no key is current or the store
    // cannot be replaced.
    void WriteInteger(const AnsiString &Name, int Value);
    void WriteBool(const AnsiString &Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }
    void WriteString(const AnsiString &Name, const AnsiString &Value);

    // ReadInteger and ReadString on a key of any tree (null: no key), for
    // readers of registry files other than the store.
    static int IntegerValue(const RegKey *key, const AnsiString &name);
    static AnsiString StringValue(const RegKey *key, const AnsiString &name);

    // Closes the current key and writes every change to disk at once. A
    // failure raises ERegistryException naming the file. The wrapper is
    // released afterwards whether or not the write succeeded.
    void Release();
    // The files that Release kept under a dated name before replacing them,
    // because someone else had changed them since this process last read
    // or wrote them (see RegFile::Save).
    const QStringList &KeptFiles() const { return FKept; }

    // The file that keeps a root key.
    static QString FileName(HKEY root);
    // The name of a root key, e.g. "HKEY_LOCAL_MACHINE".
    static AnsiString RootName(HKEY root);
    // Keeps the root key's file as a dated backup beside it and returns the
    // backup's name ("" when there is no file); see RegFile::KeepBackup.
    static QString KeepBackup(HKEY root) {
        return RegFile(FileName(root), RootName(root)).KeepBackup();
    }
    // Moves a root key's file that cannot be read aside under a dated name;
    // see RegFile::MoveAside.
    static QString MoveAside(HKEY root) {
        return RegFile(FileName(root), RootName(root)).MoveAside();
    }

private:
    struct Hive {
        explicit Hive(RegFile file) : File(std::move(file)) {}
        RegFile File;
        std::unique_ptr<RegKey> Root;
        bool FullAccess = false;
        bool Dirty = false;
        // The value names written so far, each kept once: a save writes the
        // same names ("0", "1", ...) in every key.
        QSet<AnsiString> Names;
        AnsiString Intern(const AnsiString &name) { return *Names.insert(name); }
    };

    // The root key's tree, read from its file when first asked for. A first
    // read for a delete skips the key to be deleted (leftOut tells whether
    // it was there).
    Hive &CurrentHive(const QList<AnsiString> &leaveOut = {}, bool *leftOut = nullptr);
    QList<AnsiString> PathOf(const AnsiString &key) const;
    RegKey *Find(Hive &hive, const QList<AnsiString> &path) const;
    RegKey *CurrentKey();
    RegKey *WritableKey(const AnsiString &name);

    std::map<HKEY, std::unique_ptr<Hive>> FHives;
    // Root keys whose file this wrapper found unreadable: never skimmed since.
    std::set<HKEY> FUnreadable;
    HKEY FRootKey = HKEY_CURRENT_USER;
    std::optional<QList<AnsiString>> FCurrentPath;
    // The key at FCurrentPath, found once rather than at every value;
    // null when it must be looked up again.
    RegKey *FCurrentKey = nullptr;
    bool FReleased = false;
    QStringList FKept;
};

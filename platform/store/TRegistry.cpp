/*
 * Offers registry-style calls over one file per root key, each read into a tree when first needed
 * and then kept in memory. OpenKey resolves a name to a path and remembers it with a pointer to
 * its key, on which the read and write methods work. Changes only mark a store dirty; Release,
 * called at the latest by the destructor, saves the dirty ones. In a store without full access no
 * key can be opened, found or deleted.
 */
#include "TRegistry.h"

#include "RegFormat.h"

#include <QCoreApplication>
#include <QtEndian>

namespace {

QString Quote(const char *pattern, const AnsiString &name) {
    return QCoreApplication::translate("TRegistry", pattern).arg(QString::fromUtf8(name));
}

[[noreturn]] void GetFailed(const AnsiString &name) {
    throw ERegistryException(
        Quote(QT_TRANSLATE_NOOP("TRegistry", "Failed to get data for '%1'"), name));
}
[[noreturn]] void InvalidType(const AnsiString &name) {
    throw ERegistryException(
        Quote(QT_TRANSLATE_NOOP("TRegistry", "Invalid data type for '%1'"), name));
}
[[noreturn]] void SetFailed(const AnsiString &name) {
    throw ERegistryException(
        Quote(QT_TRANSLATE_NOOP("TRegistry", "Failed to set data for '%1'"), name));
}

// The size of a value's data as the registry gives it: a text's includes the
// zero byte that ends it.
qsizetype DataSize(const RegValue &value) {
    const bool text = value.Type == REG_SZ || value.Type == REG_EXPAND_SZ;
    return value.Data.size() + (text ? 1 : 0);
}

} // namespace

TRegistry::TRegistry() = default;

TRegistry::~TRegistry() {
    // Release sets the flag before it saves, so a save that threw there is not tried again here.
    if (FReleased)
        return;
    try {
        Release();
    } catch (...) {
        // A destructor must not throw; callers that care call Release().
    }
}

AnsiString TRegistry::RootName(HKEY root) {
    switch (root) {
    case HKEY_CLASSES_ROOT:
        return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER:
        return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE:
        return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS:
        return "HKEY_USERS";
    case HKEY_CURRENT_CONFIG:
        return "HKEY_CURRENT_CONFIG";
    default:
        return "HKEY_" + QByteArray::number(static_cast<qulonglong>(root), 16);
    }
}

QString TRegistry::FileName(HKEY root) {
    return RegFile::DataFolder() + QLatin1Char('/') + QString::fromLatin1(RootName(root)) +
           QStringLiteral(".reg");
}

void TRegistry::SetRootKey(HKEY root) {
    // The open path belongs to the old root key; stores already read stay loaded.
    CloseKey();
    FRootKey = root;
}

// leaveOut and leftOut matter only when this call reads the file: a store already in memory is
// returned as it stands and leftOut is not set.
TRegistry::Hive &TRegistry::CurrentHive(const QList<AnsiString> &leaveOut, bool *leftOut) {
    const auto it = FHives.find(FRootKey);
    if (it != FHives.end())
        return *it->second;
    // A file that cannot be read raises here, every time it is asked for,
    // and is never replaced by this wrapper.
    auto hive = std::make_unique<Hive>(RegFile(FileName(FRootKey), RootName(FRootKey)));
    try {
        hive->Root = hive->File.Load(leaveOut, leftOut);
    } catch (const ERegistryFileError &) {
        // Nothing is added to FHives, so the next call reads the file again. The mark keeps
        // DeleteKey from skipping a part that may hold the damage.
        FUnreadable.insert(FRootKey);
        throw;
    }
    hive->FullAccess = hive->File.CanReplace();
    return *FHives.emplace(FRootKey, std::move(hive)).first->second;
}

// A leading backslash starts from the root key, otherwise the path goes on from the open key.
// Empty names are dropped, so an empty Key means the open key itself.
QList<AnsiString> TRegistry::PathOf(const AnsiString &key) const {
    QList<AnsiString> path;
    if (!key.startsWith('\\') && FCurrentPath)
        path = *FCurrentPath;
    for (const AnsiString &name : key.split('\\')) {
        if (!name.isEmpty())
            path.append(name);
    }
    return path;
}

RegKey *TRegistry::Find(Hive &hive, const QList<AnsiString> &path) const {
    RegKey *key = hive.Root.get();
    for (const AnsiString &name : path) {
        key = key->Child(name);
        if (!key)
            return nullptr;
    }
    return key;
}

bool TRegistry::KeyExists(const AnsiString &Key) {
    Hive &hive = CurrentHive();
    return hive.FullAccess && Find(hive, PathOf(Key));
}

bool TRegistry::OpenKey(const AnsiString &Key, bool CanCreate) {
    // Resolved before CloseKey, which clears the path that a relative key starts from. A failed
    // call leaves no key open.
    const QList<AnsiString> path = PathOf(Key);
    CloseKey();
    Hive &hive = CurrentHive();
    if (!hive.FullAccess)
        return false;
    RegKey *key = hive.Root.get();
    for (const AnsiString &name : path) {
        RegKey *child = key->Child(name);
        if (!child) {
            if (!CanCreate || !RegFormat::IsWritableName(name))
                return false;
            child = key->AddChild(name);
            hive.Dirty = true;
        }
        key = child;
    }
    FCurrentPath = path;
    FCurrentKey = key;
    return true;
}

void TRegistry::CloseKey() {
    FCurrentPath.reset();
    FCurrentKey = nullptr;
}

bool TRegistry::DeleteKey(const AnsiString &Key) {
    const QList<AnsiString> path = PathOf(Key);
    if (path.isEmpty())
        return false;
    // Deleting a key of a store not read yet (the save of a large store)
    // reads all of it but that key.
    if (FHives.find(FRootKey) == FHives.end() && !FUnreadable.contains(FRootKey)) {
        // The tree is loaded without the key, so marking the store dirty is enough for the next
        // save to drop it. When leftOut stays false there was no such key.
        bool leftOut = false;
        Hive &hive = CurrentHive(path, &leftOut);
        if (!hive.FullAccess || !leftOut)
            return false;
        hive.Dirty = true;
        return true;
    }
    Hive &hive = CurrentHive();
    if (!hive.FullAccess)
        return false;
    RegKey *parent = Find(hive, path.first(path.size() - 1));
    if (!parent || !parent->RemoveChild(path.last()))
        return false;
    hive.Dirty = true;
    // The current key may have gone with it: it is looked up again.
    FCurrentKey = nullptr;
    return true;
}

RegKey *TRegistry::CurrentKey() {
    if (!FCurrentPath)
        return nullptr;
    // DeleteKey clears the pointer but not the path. If the open key itself was deleted, the
    // search gives null and readers see no open key.
    if (!FCurrentKey)
        FCurrentKey = Find(CurrentHive(), *FCurrentPath);
    return FCurrentKey;
}

bool TRegistry::GetKeyInfo(TRegKeyInfo &Value) {
    const RegKey *key = CurrentKey();
    Value.NumSubKeys = key ? static_cast<int>(key->ChildCount()) : 0;
    Value.NumValues = key ? static_cast<int>(key->ValueCount()) : 0;
    return key != nullptr;
}

bool TRegistry::ValueExists(const AnsiString &Name) {
    const RegKey *key = CurrentKey();
    return key && key->Value(Name);
}

void TRegistry::GetValueNames(QList<AnsiString> &Names) {
    Names.clear();
    const RegKey *key = CurrentKey();
    if (!key)
        return;
    Names.reserve(static_cast<qsizetype>(key->ValueCount()));
    for (const RegValue &value : key->Values())
        Names.append(value.Name);
}

int TRegistry::ReadInteger(const AnsiString &Name) {
    return IntegerValue(CurrentKey(), Name);
}

AnsiString TRegistry::ReadString(const AnsiString &Name) {
    return StringValue(CurrentKey(), Name);
}

int TRegistry::IntegerValue(const RegKey *key, const AnsiString &name) {
    const RegValue *value = key ? key->Value(name) : nullptr;
    // Size is checked before type: the text 12345 counts six bytes with its ending zero and fails
    // here, while the text 12 counts three and is an invalid type.
    if (!value || DataSize(*value) > 4)
        GetFailed(name);
    if (value->Type != REG_DWORD)
        InvalidType(name);
    // Shorter data fill the low bytes and the rest stay zero: bytes 34 12 read as 0x1234. The size
    // check above keeps the copy inside the array.
    char bytes[4] = {0, 0, 0, 0};
    std::copy(value->Data.cbegin(), value->Data.cend(), bytes);
    return qFromLittleEndian<qint32>(bytes);
}

AnsiString TRegistry::StringValue(const RegKey *key, const AnsiString &name) {
    const RegValue *value = key ? key->Value(name) : nullptr;
    // Tested before the type, so a missing value, or an empty one of whatever type, reads as an
    // empty text.
    if (!value || value->Data.isEmpty())
        return {};
    if (value->Type != REG_SZ && value->Type != REG_EXPAND_SZ)
        InvalidType(name);
    const qsizetype zero = value->Data.indexOf('\0');
    return zero < 0 ? value->Data : value->Data.first(zero);
}

RegKey *TRegistry::WritableKey(const AnsiString &name) {
    // These checks come before the tree is touched, so a refused write changes nothing.
    RegKey *key = CurrentKey();
    if (!key || !CurrentHive().FullAccess || !RegFormat::IsWritableName(name))
        SetFailed(name);
    return key;
}

void TRegistry::WriteInteger(const AnsiString &Name, int Value) {
    RegKey *key = WritableKey(Name);
    QByteArray data(4, '\0');
    // Low byte first on every platform: 260 is kept as 04 01 00 00.
    qToLittleEndian<qint32>(Value, data.data());
    Hive &hive = CurrentHive();
    key->SetValue(hive.Intern(Name), REG_DWORD, data);
    hive.Dirty = true;
}

void TRegistry::WriteString(const AnsiString &Name, const AnsiString &Value) {
    RegKey *key = WritableKey(Name);
    Hive &hive = CurrentHive();
    key->SetValue(hive.Intern(Name), REG_SZ, Value);
    hive.Dirty = true;
}

void TRegistry::Release() {
    FReleased = true;
    // The trees stay in memory, but a key must be opened again before more values are read or
    // written.
    CloseKey();
    for (auto &[root, hive] : FHives) {
        if (hive->Dirty) {
            // Cleared before the save, so a store whose save throws is not saved again by a later
            // call unless it was changed since.
            hive->Dirty = false;
            const QString kept = hive->File.Save(*hive->Root);
            if (!kept.isEmpty())
                FKept.append(kept);
        }
    }
}

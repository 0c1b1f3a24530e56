#pragma once

#include "AnsiString.h"

#include <QHash>

#include <cstdint>
#include <memory>
#include <vector>

// Value types, numbered as the registry numbers them.
enum : std::uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
    REG_QWORD = 11,
};

// A value's data are its bytes as the registry keeps them (a REG_DWORD is four
// bytes, low byte first), but for a REG_SZ or REG_EXPAND_SZ the zero byte
// that ends the text is implied rather than kept: Data is the text itself, so
// that a text is shared with the caller, never copied.
struct RegValue {
    AnsiString Name;
    std::uint32_t Type = REG_NONE;
    QByteArray Data;

    bool operator==(const RegValue &) const = default;
};

// The deepest a key may lie below its root key, as in the Windows registry.
// A file with a deeper key is damaged: every walk of the tree (reading,
// writing, freeing it) goes down one level per call, so a million levels
// would overflow the stack.
constexpr int MaxKeyDepth = 512;

// One key of the tree: its values and its subkeys, in the order they were
// added. Names are compared without regard to case and keep the case they
// were first written with.
class RegKey {
public:
    explicit RegKey(AnsiString name = {}) : FName(std::move(name)) {}
    RegKey(const RegKey &) = delete;
    RegKey &operator=(const RegKey &) = delete;

    const AnsiString &Name() const { return FName; }

    RegKey *Child(const AnsiString &name) const;
    // The subkey of that name, created when missing.
    RegKey *AddChild(const AnsiString &name, bool *created = nullptr);
    // Removing a subkey or a value takes constant time, however many the key
    // holds: a file can delete thousands of them one after another.
    bool RemoveChild(const AnsiString &name);
    const std::vector<std::unique_ptr<RegKey>> &Children() const;
    size_t ChildCount() const { return FChildIndex.size(); }

    const RegValue *Value(const AnsiString &name) const;
    // Creates or replaces the value; a replaced value keeps its place and the
    // case of its name.
    void SetValue(const AnsiString &name, std::uint32_t type, const QByteArray &data);
    bool RemoveValue(const AnsiString &name);
    const std::vector<RegValue> &Values() const;
    size_t ValueCount() const { return FValues.size() - FRemovedValueCount; }

    // Same names, values and subkeys, in the same order.
    bool SameAs(const RegKey &other) const;

    // The form under which two names that differ only in case are equal.
    static QByteArray Fold(const AnsiString &name);

private:
    // The values' index: open addressing over places in FValues, each slot
    // with the hash of its value's folded name. A key can hold a value per
    // task, so adding one must touch no other value: only a slot whose hash
    // matches has its name compared.
    struct Slot {
        quint32 Hash = 0;
        qint32 Place = Empty;
    };
    static constexpr qint32 Empty = -1;
    // A removed value's slot: a search goes on past it.
    static constexpr qint32 Removed = -2;
    static quint32 HashOf(const QByteArray &folded);
    int FindSlot(const QByteArray &folded, quint32 hash) const;
    int FindValue(const QByteArray &folded, quint32 hash) const;
    void IndexValue(int place, quint32 hash);
    void PutSlot(Slot slot) const;
    // A removal leaves a hole (a null child, a value marked removed) that
    // the next look at the whole list closes; a key whose holes outnumber
    // its entries closes them at once. Either way each removal costs a
    // constant share of the work.
    void CompactValues() const;
    void CompactChildren() const;

    AnsiString FName;
    mutable std::vector<std::unique_ptr<RegKey>> FChildren;
    mutable QHash<QByteArray, int> FChildIndex;
    mutable qsizetype FRemovedChildren = 0;
    mutable std::vector<RegValue> FValues;
    // Which places of FValues hold removed values; empty when none does.
    mutable std::vector<bool> FRemovedValues;
    mutable qsizetype FRemovedValueCount = 0;
    mutable std::vector<Slot> FValueSlots;
    // Slots that are not Empty (values and removed ones).
    mutable qsizetype FUsedSlots = 0;
};

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool IsValidUtf8(QByteArrayView bytes);

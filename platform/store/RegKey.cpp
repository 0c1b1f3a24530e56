/*
 * Keeps one key of an in-memory registry tree and finds its subkeys and values by name, whatever
 * the case. A name is folded first; subkeys are then found through a hash of places, values
 * through an open-addressing table of places in the value list. A removal leaves a hole, so places
 * stay true until compaction renumbers list and index together. The const list getters compact
 * too, so even a reading call can move values.
 */
#include "RegKey.h"

#include <QString>

bool IsValidUtf8(QByteArrayView bytes) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        char32_t cp;
        // C0 and C1 could only start overlong forms, and F5 and above would pass U+10FFFF, so
        // these lead bytes fail, as does a stray continuation byte.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // The lead byte alone does not rule out every bad form: ED A0 80 decodes to 0xD800, a
        // surrogate, and E0 80 80 to 0, an overlong form.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        p += extra + 1;
    }
    return true;
}

QByteArray RegKey::Fold(const AnsiString &name) {
    bool ascii = true;
    for (char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Bytes that are not UTF-8 fold only their ASCII letters, so that two
    // different invalid names never fold to the same replacement text.
    if (ascii || !IsValidUtf8(name))
        return name.toLower();
    return QString::fromUtf8(name).toCaseFolded().toUtf8();
}

RegKey *RegKey::Child(const AnsiString &name) const {
    const auto it = FChildIndex.constFind(Fold(name));
    return it == FChildIndex.cend() ? nullptr : FChildren[*it].get();
}

RegKey *RegKey::AddChild(const AnsiString &name, bool *created) {
    const QByteArray folded = Fold(name);
    const auto it = FChildIndex.constFind(folded);
    if (created)
        *created = it == FChildIndex.cend();
    if (it != FChildIndex.cend())
        return FChildren[*it].get();
    // The place is the size before the push, holes counted, so a name removed and added again goes
    // to the end of the list.
    FChildIndex.insert(folded, static_cast<int>(FChildren.size()));
    FChildren.push_back(std::make_unique<RegKey>(name));
    return FChildren.back().get();
}

bool RegKey::RemoveChild(const AnsiString &name) {
    const auto it = FChildIndex.find(Fold(name));
    if (it == FChildIndex.end())
        return false;
    FChildren[*it].reset();
    FChildIndex.erase(it);
    ++FRemovedChildren;
    // With ten subkeys, the sixth removal leaves four live ones and six holes, and the list is
    // closed up.
    if (FRemovedChildren > FChildIndex.size())
        CompactChildren();
    return true;
}

const std::vector<std::unique_ptr<RegKey>> &RegKey::Children() const {
    if (FRemovedChildren > 0)
        CompactChildren();
    return FChildren;
}

// Moves the owning pointers, not the keys, so a RegKey pointer held elsewhere stays valid while
// the key's place changes.
void RegKey::CompactChildren() const {
    std::vector<int> newPlace(FChildren.size(), -1);
    size_t kept = 0;
    for (size_t i = 0; i < FChildren.size(); ++i) {
        if (!FChildren[i])
            continue;
        newPlace[i] = static_cast<int>(kept);
        FChildren[kept++] = std::move(FChildren[i]);
    }
    FChildren.resize(kept);
    for (auto it = FChildIndex.begin(); it != FChildIndex.end(); ++it)
        *it = newPlace[*it];
    FRemovedChildren = 0;
}

quint32 RegKey::HashOf(const QByteArray &folded) {
    return static_cast<quint32>(qHash(folded));
}

// The walk ends at a match or an Empty slot, and IndexValue keeps at least half the slots Empty.
// The table size is a power of two, so the mask wraps the walk round.
int RegKey::FindSlot(const QByteArray &folded, quint32 hash) const {
    if (FValueSlots.empty())
        return -1;
    const size_t mask = FValueSlots.size() - 1;
    for (size_t i = hash & mask; FValueSlots[i].Place != Empty; i = (i + 1) & mask) {
        const Slot &slot = FValueSlots[i];
        if (slot.Place >= 0 && slot.Hash == hash && Fold(FValues[slot.Place].Name) == folded)
            return static_cast<int>(i);
    }
    return -1;
}

int RegKey::FindValue(const QByteArray &folded, quint32 hash) const {
    const int slot = FindSlot(folded, hash);
    return slot < 0 ? -1 : FValueSlots[slot].Place;
}

void RegKey::IndexValue(int place, quint32 hash) {
    // At most half the slots are used, so that a search ends soon. The
    // table is made again when it would pass that: larger when the values
    // need it, the same size when removed values' slots made it full.
    if (2 * (FUsedSlots + 1) > static_cast<qsizetype>(FValueSlots.size())) {
        const std::vector<Slot> old = std::move(FValueSlots);
        // The new value must already be in FValues. The fifth value finds four of eight slots
        // used, and 4 * 5 = 20 makes the new table 32 slots.
        const qsizetype live =
            static_cast<qsizetype>(FValues.size()) - FRemovedValueCount; // with the new one
        size_t size = qMax<size_t>(8, old.size());
        while (static_cast<qsizetype>(size) < 4 * live)
            size *= 2;
        FValueSlots.assign(size, Slot());
        FUsedSlots = 0;
        for (const Slot &slot : old) {
            if (slot.Place >= 0)
                PutSlot(slot);
        }
    }
    PutSlot({hash, place});
}

// Takes the first slot that holds no value: a removed value's slot is used
// again, so that a name removed and added over and over does not lengthen
// the search for it.
void RegKey::PutSlot(Slot slot) const {
    // The caller must know that the name has no slot yet: the walk stops at a removed slot without
    // looking for the name further on.
    const size_t mask = FValueSlots.size() - 1;
    size_t i = slot.Hash & mask;
    while (FValueSlots[i].Place >= 0)
        i = (i + 1) & mask;
    if (FValueSlots[i].Place == Empty)
        ++FUsedSlots;
    FValueSlots[i] = slot;
}

// The pointer goes into FValues, so it holds only until a value is added or the list is compacted,
// which Values() can also do.
const RegValue *RegKey::Value(const AnsiString &name) const {
    const QByteArray folded = Fold(name);
    const int place = FindValue(folded, HashOf(folded));
    return place < 0 ? nullptr : &FValues[place];
}

void RegKey::SetValue(const AnsiString &name, std::uint32_t type, const QByteArray &data) {
    const QByteArray folded = Fold(name);
    const quint32 hash = HashOf(folded);
    const int place = FindValue(folded, hash);
    if (place >= 0) {
        FValues[place].Type = type;
        FValues[place].Data = data;
        return;
    }
    FValues.push_back({name, type, data});
    // FRemovedValues is either empty or as long as FValues, so it grows here only while there are
    // holes.
    if (!FRemovedValues.empty())
        FRemovedValues.push_back(false);
    IndexValue(static_cast<int>(FValues.size()) - 1, hash);
}

bool RegKey::RemoveValue(const AnsiString &name) {
    const QByteArray folded = Fold(name);
    const int slot = FindSlot(folded, HashOf(folded));
    if (slot < 0)
        return false;
    const int place = FValueSlots[slot].Place;
    // Removed rather than Empty: a search for another name that collided with this one must go on
    // past the slot, which still counts in FUsedSlots.
    FValueSlots[slot].Place = Removed;
    if (FRemovedValues.empty())
        FRemovedValues.assign(FValues.size(), false);
    FRemovedValues[place] = true;
    FValues[place] = RegValue();
    ++FRemovedValueCount;
    if (FRemovedValueCount > static_cast<qsizetype>(FValues.size()) - FRemovedValueCount)
        CompactValues();
    return true;
}

const std::vector<RegValue> &RegKey::Values() const {
    if (FRemovedValueCount > 0)
        CompactValues();
    return FValues;
}

void RegKey::CompactValues() const {
    std::vector<qint32> newPlace(FValues.size(), Empty);
    size_t kept = 0;
    for (size_t i = 0; i < FValues.size(); ++i) {
        if (FRemovedValues[i])
            continue;
        newPlace[i] = static_cast<qint32>(kept);
        if (kept != i)
            FValues[kept] = std::move(FValues[i]);
        ++kept;
    }
    FValues.resize(kept);
    FRemovedValues.clear();
    FRemovedValueCount = 0;
    // The slots of the values kept move to their new places; the removed
    // values' slots go.
    const std::vector<Slot> old = std::move(FValueSlots);
    FValueSlots.assign(old.size(), Slot());
    FUsedSlots = 0;
    for (const Slot &slot : old) {
        if (slot.Place >= 0)
            PutSlot({slot.Hash, newPlace[slot.Place]});
    }
}

bool RegKey::SameAs(const RegKey &other) const {
    // Values() and Children() close the holes of both keys, so the loop below can use FChildren
    // directly without meeting a null child. Names must match in case too.
    if (FName != other.FName || Values() != other.Values() ||
        Children().size() != other.Children().size())
        return false;
    for (size_t i = 0; i < FChildren.size(); ++i) {
        if (!FChildren[i]->SameAs(*other.FChildren[i]))
            return false;
    }
    return true;
}

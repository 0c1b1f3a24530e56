#include "TListItems.h"

#include "Exception.h"
#include "NameOrder.h"
#include "TListView.h"

#include <QCoreApplication>
#include <algorithm>

namespace {
void CheckIndex(int index, int count) {
    if (index < 0 || index >= count)
        throw EListError(
            QCoreApplication::translate("TListItems", "List index out of bounds (%1)").arg(index));
}

// The start of a text, as much as a pane can show. Every repaint lays out
// what it is given, so a text of megabytes would make each one take seconds;
// the cut falls before a character that would be split.
QString ShownPart(const AnsiString &text) {
    if (text.size() <= TListItems::ShownBytes)
        return ToDisplay(text);
    qsizetype end = TListItems::ShownBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return ToDisplay(text.left(end));
}
} // namespace

const AnsiString &TStrings::Strings(int index) const {
    CheckIndex(index, Count());
    return FItems.at(index);
}

void TStrings::SetStrings(int index, const AnsiString &text) {
    CheckIndex(index, Count());
    FItems[index] = text;
}

void TStrings::Insert(int index, const AnsiString &text) {
    CheckIndex(index, Count() + 1);
    FItems.insert(index, text);
}

void TStrings::Delete(int index) {
    CheckIndex(index, Count());
    FItems.removeAt(index);
}

void TListItem::SetCaption(const AnsiString &caption) {
    FCaption = caption;
    FSortKey.reset();
    FOwner->CaptionChanged(this);
}

const QCollatorSortKey &TListItem::SortKey() const {
    if (!FSortKey)
        FSortKey = NameOrder::Key(FCaption);
    return *FSortKey;
}

int TListItem::Index() const {
    return FOwner->IndexOf(this);
}

void TListItem::EditCaption() {
    FOwner->Owner()->EditItem(this);
}

TListItems::TListItems(TListView *view) : QAbstractListModel(view), FView(view) {}

TListItems::~TListItems() = default;

TListItem *TListItems::Item(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return FRows[static_cast<size_t>(index)].get();
}

// Rows remember where they stood last; a row asked again is found at once
// unless rows above it moved, and then by one pass.
int TListItems::IndexOf(const TListItem *item) const {
    const int hint = item->FIndexHint;
    if (hint >= 0 && hint < Count() && FRows[static_cast<size_t>(hint)].get() == item)
        return hint;
    for (int i = 0; i < Count(); ++i) {
        if (FRows[static_cast<size_t>(i)].get() == item) {
            item->FIndexHint = i;
            return i;
        }
    }
    return -1;
}

TListItem *TListItems::Add() {
    const int row = Count();
    if (FUpdateCount == 0)
        beginInsertRows({}, row, row);
    FRows.push_back(std::make_unique<TListItem>(this));
    FRows.back()->FIndexHint = row;
    if (FUpdateCount == 0)
        endInsertRows();
    return FRows.back().get();
}

void TListItems::Delete(int index) {
    Take(index);
}

std::unique_ptr<TListItem> TListItems::Take(int index) {
    if (index < 0 || index >= Count())
        return nullptr;
    if (FUpdateCount == 0)
        beginRemoveRows({}, index, index);
    std::unique_ptr<TListItem> row = std::move(FRows[static_cast<size_t>(index)]);
    FRows.erase(FRows.begin() + index);
    if (FUpdateCount == 0)
        endRemoveRows();
    return row;
}

TListItem *TListItems::Insert(int index, std::unique_ptr<TListItem> row) {
    index = std::clamp(index, 0, Count());
    if (FUpdateCount == 0)
        beginInsertRows({}, index, index);
    TListItem *inserted = row.get();
    inserted->FOwner = this;
    inserted->FIndexHint = index;
    FRows.insert(FRows.begin() + index, std::move(row));
    if (FUpdateCount == 0)
        endInsertRows();
    if (FSorted && FUpdateCount == 0)
        AlphaSortChanged(inserted);
    else if (FSorted)
        FSortPending = true;
    return inserted;
}

void TListItems::Clear() {
    if (FRows.empty())
        return;
    if (FUpdateCount == 0)
        beginResetModel();
    for (size_t i = 0; i < FRows.size(); ++i) {
        if (i + PrefetchAhead < FRows.size())
            Prefetch(FRows[i + PrefetchAhead]->FCaption);
        FRows[i].reset();
    }
    FRows.clear();
    if (FUpdateCount == 0)
        endResetModel();
}

void TListItems::BeginUpdate() {
    if (FUpdateCount++ == 0)
        beginResetModel();
}

void TListItems::EndUpdate() {
    if (FUpdateCount == 0)
        return;
    if (FUpdateCount == 1 && FSortPending) {
        FSortPending = false;
        AlphaSort();
    }
    if (--FUpdateCount == 0)
        endResetModel();
}

void TListItems::SetSorted(bool sorted) {
    if (sorted == FSorted)
        return;
    FSorted = sorted;
    if (FSorted)
        AlphaSort();
}

void TListItems::CaptionChanged(TListItem *item) {
    if (FSorted && FUpdateCount > 0) {
        // Many captions set in one update are sorted once, at its end, into
        // the same order that sorting after each of them would give.
        FSortPending = true;
        return;
    }
    if (FSorted) {
        AlphaSortChanged(item);
        return;
    }
    if (FUpdateCount == 0) {
        const QModelIndex changed = index(item->Index());
        emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
    }
}

void TListItems::AlphaSort() {
    struct Keyed {
        const QCollatorSortKey *key;
        std::unique_ptr<TListItem> row;
        int from;
    };
    if (FUpdateCount == 0)
        emit layoutAboutToBeChanged();
    std::vector<Keyed> keyed;
    keyed.reserve(FRows.size());
    for (size_t i = 0; i < FRows.size(); ++i)
        keyed.push_back({&FRows[i]->SortKey(), std::move(FRows[i]), int(i)});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed &a, const Keyed &b) { return a.key->compare(*b.key) < 0; });

    QModelIndexList from, to;
    for (size_t i = 0; i < keyed.size(); ++i) {
        FRows[i] = std::move(keyed[i].row);
        FRows[i]->FIndexHint = int(i);
        if (keyed[i].from != int(i)) {
            from.append(index(keyed[i].from));
            to.append(index(int(i)));
        }
    }
    if (FUpdateCount == 0) {
        changePersistentIndexList(from, to);
        emit layoutChanged();
    }
}

void TListItems::PrepareSortKeys() const {
    for (const auto &row : FRows)
        row->SortKey();
}

void TListItems::AlphaSortChanged(TListItem *changed) {
    const int from = changed->Index();
    const int count = Count();
    // The other rows, in their order: the changed one left out.
    const auto other = [&](int k) {
        return FRows[static_cast<size_t>(k < from ? k : k + 1)].get();
    };
    for (int k = 1; k + 1 < count; ++k) {
        if (other(k)->SortKey().compare(other(k - 1)->SortKey()) < 0) {
            AlphaSort();
            return;
        }
    }
    // A stable sort puts the row after the others that sort before it, and
    // among those of an equal name, where it stood.
    const QCollatorSortKey &key = changed->SortKey();
    int lo = 0, hi = count - 1;
    while (lo < hi) { // the first other row that does not sort before it
        const int mid = (lo + hi) / 2;
        if (other(mid)->SortKey().compare(key) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    int end = lo, last = count - 1;
    while (end < last) { // the first other row that sorts after it
        const int mid = (end + last) / 2;
        if (key.compare(other(mid)->SortKey()) < 0)
            last = mid;
        else
            end = mid + 1;
    }
    MoveRow(from, std::clamp(from, lo, end));
}

// Moves one row, telling the view as a sort does.
void TListItems::MoveRow(int from, int to) {
    if (FUpdateCount == 0)
        emit layoutAboutToBeChanged();
    QModelIndexList before, after;
    const auto first = FRows.begin();
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else if (to < from)
        std::rotate(first + to, first + from, first + from + 1);
    // The rows between the two places move one step towards the old place.
    const int step = from < to ? 1 : -1;
    for (int i = std::min(from, to); i <= std::max(from, to); ++i) {
        const int was = i == to ? from : i + step;
        FRows[static_cast<size_t>(i)]->FIndexHint = i;
        before.append(index(was));
        after.append(index(i));
    }
    if (FUpdateCount == 0) {
        changePersistentIndexList(before, after);
        emit layoutChanged();
    }
}

int TListItems::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : Count();
}

QVariant TListItems::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= Count())
        return {};
    const AnsiString &caption = FRows[static_cast<size_t>(index.row())]->Caption();
    // The editor is given the whole text; the pane draws its start.
    if (role == Qt::EditRole)
        return ToDisplay(caption);
    if (role == Qt::DisplayRole)
        return ShownPart(caption);
    return {};
}

Qt::ItemFlags TListItems::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant TListItems::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return FView->ColumnCaption();
    return {};
}

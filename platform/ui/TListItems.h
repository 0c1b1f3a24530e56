#pragma once

#include "AnsiString.h"

#include <QAbstractListModel>
#include <QList>

#include <QCollatorSortKey>

#include <memory>
#include <optional>
#include <vector>

class TListItems;
class TListView;

// The sub-item strings of a row: an ordered list of texts.
class TStrings {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    const AnsiString &Strings(int index) const;
    void Add(const AnsiString &text) { FItems.append(text); }
    // Replaces the string at index; an index outside 0 .. Count - 1 raises
    // EListError.
    void SetStrings(int index, const AnsiString &text);
    // Puts text at index, moving the strings from there down; an index
    // outside 0 .. Count raises EListError.
    void Insert(int index, const AnsiString &text);
    // Removes the string at index; an index outside 0 .. Count - 1 raises
    // EListError "List index out of bounds (%d)" and removes nothing.
    void Delete(int index);
    void Clear() { FItems.clear(); }
    const QList<AnsiString> &List() const { return FItems; }

private:
    QList<AnsiString> FItems;
};

// One row of a list view: a caption and its sub-items.
class TListItem {
public:
    explicit TListItem(TListItems *owner) : FOwner(owner) {}

    const AnsiString &Caption() const { return FCaption; }
    // Stores the caption; a pane sorted by text then re-sorts all its rows.
    void SetCaption(const AnsiString &caption);
    TStrings &SubItems() { return FSubItems; }
    const TStrings &SubItems() const { return FSubItems; }
    // The row's present position from the top.
    int Index() const;
    TListItems *Owner() const { return FOwner; }
    // Gives the pane the keyboard focus and opens the in-place editor on the
    // row; the edit ends later with the pane's edited event, or not at all.
    void EditCaption();

private:
    friend class TListItems;
    // The caption's collation key, made when a sort first needs it.
    const QCollatorSortKey &SortKey() const;

    TListItems *FOwner;
    AnsiString FCaption;
    TStrings FSubItems;
    mutable int FIndexHint = 0;
    mutable std::optional<QCollatorSortKey> FSortKey;
};

// The rows of a list view, as the model that the view shows.
class TListItems : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TListItems(TListView *view);
    ~TListItems() override;

    // A pane draws at most this many bytes of a caption, more than its widest
    // row can hold; the caption itself keeps all of its bytes.
    static constexpr qsizetype ShownBytes = 1024;

    int Count() const { return static_cast<int>(FRows.size()); }
    // The row at index, or nullptr when no row stands there.
    TListItem *Item(int index) const;
    // Appends an empty row after the last one, without sorting.
    TListItem *Add();
    void Delete(int index);
    // Removes the row at index and hands it over with its sub-items, or
    // returns nullptr when no row stands there.
    std::unique_ptr<TListItem> Take(int index);
    // Puts a row taken from this pane back at index (at most Count); a
    // sorted pane then moves it to its place in name order.
    TListItem *Insert(int index, std::unique_ptr<TListItem> row);
    void Clear();
    // Between the two, added rows reach the view at once at the end, and a
    // sorted pane is sorted once.
    void BeginUpdate();
    void EndUpdate();

    TListView *Owner() const { return FView; }
    int IndexOf(const TListItem *item) const;
    void SetSorted(bool sorted);
    bool Sorted() const { return FSorted; }
    // Puts all rows into name order; rows of equal names keep their order.
    void AlphaSort();
    // The same order as AlphaSort() after the caption of one row changed:
    // when every other row is in order already, only that row moves.
    void AlphaSortChanged(TListItem *changed);
    // Makes every row's sort key now, so that a later sort only orders the
    // rows: for a pane that may be sorted at any moment.
    void PrepareSortKeys() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    friend class TListItem;
    void CaptionChanged(TListItem *item);
    void MoveRow(int from, int to);

    TListView *FView;
    std::vector<std::unique_ptr<TListItem>> FRows;
    bool FSorted = false;
    bool FSortPending = false;
    int FUpdateCount = 0;
};

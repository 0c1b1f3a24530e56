#pragma once

#include "TListItems.h"

#include <QPersistentModelIndex>
#include <QPoint>
#include <QTableView>

#include <functional>

class TPopupMenu;
using TObject = QObject;

enum TSortType { stNone, stData, stText, stBoth };

using TLVNotifyEvent = std::function<void(TObject *Sender)>;
// The accepted text of an in-place edit, before it is stored as the caption.
using TLVEditedEvent = std::function<void(TObject *Sender, TListItem *Item, AnsiString &S)>;
using TLVItemEvent = std::function<void(TObject *Sender, TListItem *Item)>;
// A key pressed in the pane (not in its editor); setting Key to 0 takes it,
// any other value leaves it to the pane's own handling.
using TKeyEvent = std::function<void(TObject *Sender, int &Key, Qt::KeyboardModifiers Shift)>;

// A report-style list pane: one column with a header, grid lines, one
// selected row at most, and in-place editing of the row captions.
class TListView : public QTableView {
    Q_OBJECT
public:
    explicit TListView(QWidget *parent = nullptr);

    TListItems *Items() const { return FItems; }
    // The selected row, or nullptr.
    TListItem *Selected() const;
    int SelCount() const { return Selected() ? 1 : 0; }

    TSortType SortType() const { return FSortType; }
    void SetSortType(TSortType sortType);

    QString ColumnCaption() const { return FColumnCaption; }
    void SetColumnCaption(const QString &caption);

    TPopupMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu *menu) { FPopupMenu = menu; }

    // Whether the selection is hidden while the pane lacks the keyboard focus
    // (the default); when not, it is drawn in the inactive-selection colour.
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool hide);

    // What a screen reader calls the in-place editor and says of it.
    void SetEditorDescription(const QString &name, const QString &description) {
        FEditorName = name;
        FEditorDescription = description;
    }
    QString EditorName() const { return FEditorName; }
    QString EditorDescription() const { return FEditorDescription; }

    // Starting a drag on a row selects it and does nothing else.
    void SetDragMode(bool automatic) { FAutomaticDrag = automatic; }

    // Raised after a completed left click in the pane, on a row or below them;
    // not for a drag, another button, the header or the keyboard.
    TLVNotifyEvent OnClick;
    // Raised when an in-place edit is accepted (Enter, or the editor losing
    // the focus), also with the text unchanged; never when it is cancelled.
    TLVEditedEvent OnEdited;
    // Raised when an in-place edit is cancelled with Escape.
    TLVItemEvent OnEditCancelled;
    TKeyEvent OnKeyDown;

    using QTableView::edit;
    void EditItem(TListItem *item);
    // The editor's text was accepted: the edited event, then the caption.
    void AcceptEdit(const QModelIndex &index, const QString &typed);
    // Accepts an open in-place edit as the editor losing the focus does;
    // nothing when no edit is open.
    void AcceptOpenEdit();
    // Closes an open in-place edit as Escape does; nothing when none is open.
    void CancelOpenEdit();
    // An in-place editor is open on a row.
    bool IsEditing() const;
    // The row being edited and the text in its editor; nullptr and empty
    // when no edit is open.
    TListItem *EditedItem() const;
    QString EditText() const;

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The rows follow the desktop's font, and the kept selection its colours.
    void changeEvent(QEvent *event) override;

private:
    void ApplySelectionColours();

    TListItems *FItems;
    TSortType FSortType = stNone;
    QString FColumnCaption;
    QString FEditorName;
    QString FEditorDescription;
    TPopupMenu *FPopupMenu = nullptr;
    bool FAutomaticDrag = false;
    bool FHideSelection = true;
    bool FApplyingColours = false;
    bool FLeftPressed = false;
    bool FDragging = false;
    QPoint FPressPos;
    QPersistentModelIndex FEditing;
};

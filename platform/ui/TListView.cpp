#include "TListView.h"

#include "Dispatch.h"
#include "Menus.h"
#include "SelectionColours.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <limits>

namespace {

// The in-place editor. It claims no shortcut for itself but its own undo
// and redo, so the menu bar's shortcuts (Ctrl+X, Ctrl+A, ...) win over its
// other editing keys, while Ctrl+Z takes back typing rather than a command.
class TInplaceEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    bool event(QEvent *e) override {
        if (e->type() == QEvent::ShortcutOverride) {
            const auto *key = static_cast<QKeyEvent *>(e);
            if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo))
                return QLineEdit::event(e);
            return QWidget::event(e);
        }
        return QLineEdit::event(e);
    }
};

class TListViewDelegate : public QStyledItemDelegate {
public:
    explicit TListViewDelegate(TListView *view) : QStyledItemDelegate(view), FView(view) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override {
        auto *editor = new TInplaceEdit(parent);
        editor->setFrame(false);
        editor->setAccessibleName(FView->EditorName());
        editor->setAccessibleDescription(FView->EditorDescription());
        // A line edit cuts its text at 32,767 characters unless told
        // otherwise; a caption of any length must come back unchanged.
        editor->setMaxLength(std::numeric_limits<int>::max());
        return editor;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override {
        static_cast<QLineEdit *>(editor)->setText(index.data(Qt::EditRole).toString());
    }
    // Called when the edit is accepted, never when it is cancelled.
    void setModelData(QWidget *editor, QAbstractItemModel *,
                      const QModelIndex &index) const override {
        FView->AcceptEdit(index, static_cast<QLineEdit *>(editor)->text());
    }

    // A text cut off by the pane's width, or by a line break, shows in full
    // in a tooltip; a text shown whole has none.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        const bool cutOff = sizeHint(option, index).width() > option.rect.width() ||
                            text.contains(QLatin1Char('\n'));
        if (!cutOff) {
            QToolTip::hideText();
            return true;
        }
        // As rich text the tooltip wraps long lines; the text itself is
        // escaped so that it shows as typed.
        const QString tip =
            QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(text.toHtmlEscaped());
        QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
        return true;
    }

private:
    TListView *FView;
};

} // namespace

TListView::TListView(QWidget *parent) : QTableView(parent), FItems(new TListItems(this)) {
    setModel(FItems);
    setItemDelegate(new TListViewDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::SelectedClicked);
    setShowGrid(true);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setSortingEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::DefaultContextMenu);

    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);

    SetHideSelection(true);
}

void TListView::SetHideSelection(bool hide) {
    FHideSelection = hide;
    ApplySelectionColours();
}

// A hidden selection is drawn in the background's colours; a kept one in a
// paler colour than the focused pane's, that still stands out from the
// background.
void TListView::ApplySelectionColours() {
    QPalette p = palette();
    const QPalette usual = QApplication::palette(this);
    TSelectionColours inactive{usual.color(QPalette::Active, QPalette::Base),
                               usual.color(QPalette::Active, QPalette::Text)};
    if (!FHideSelection)
        inactive = InactiveSelection(usual);
    p.setColor(QPalette::Inactive, QPalette::Highlight, inactive.Highlight);
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, inactive.HighlightedText);
    FApplyingColours = true;
    setPalette(p);
    FApplyingColours = false;
}

void TListView::changeEvent(QEvent *event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // A new palette of the desktop's reaches the pane as a change of its own.
    else if (event->type() == QEvent::PaletteChange && !FApplyingColours)
        ApplySelectionColours();
}

TListItem *TListView::Selected() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    return FItems->Item(rows.first().row());
}

void TListView::SetSortType(TSortType sortType) {
    if (sortType == FSortType)
        return;
    FSortType = sortType;
    FItems->SetSorted(sortType == stText || sortType == stBoth);
}

void TListView::SetColumnCaption(const QString &caption) {
    FColumnCaption = caption;
    emit FItems->headerDataChanged(Qt::Horizontal, 0, 0);
}

void TListView::EditItem(TListItem *item) {
    const QModelIndex index = FItems->index(item->Index());
    if (!index.isValid())
        return;
    setFocus(Qt::OtherFocusReason);
    scrollTo(index);
    setCurrentIndex(index);
    edit(index);
}

void TListView::AcceptEdit(const QModelIndex &index, const QString &typed) {
    TListItem *item = FItems->Item(index.row());
    if (!item)
        return;
    AnsiString text = FromTyped(typed);
    // Unchanged text keeps its bytes, even those that are not valid UTF-8.
    if (typed == ToDisplay(item->Caption()))
        text = item->Caption();
    if (OnEdited && !Dispatch([&] { OnEdited(this, item, text); }))
        return;
    item->SetCaption(text);
}

bool TListView::IsEditing() const {
    return FEditing.isValid() && indexWidget(FEditing) != nullptr;
}

void TListView::AcceptOpenEdit() {
    QWidget *editor = FEditing.isValid() ? indexWidget(FEditing) : nullptr;
    if (!editor)
        return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TListView::CancelOpenEdit() {
    if (QWidget *editor = FEditing.isValid() ? indexWidget(FEditing) : nullptr)
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

TListItem *TListView::EditedItem() const {
    return IsEditing() ? FItems->Item(FEditing.row()) : nullptr;
}

QString TListView::EditText() const {
    const auto *editor = qobject_cast<QLineEdit *>(FEditing.isValid() ? indexWidget(FEditing) : nullptr);
    return editor ? editor->text() : QString();
}

bool TListView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) {
    const bool started = QTableView::edit(index, trigger, event);
    if (started)
        FEditing = index;
    return started;
}

void TListView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) {
    const QPersistentModelIndex index = FEditing;
    FEditing = QPersistentModelIndex();
    QTableView::closeEditor(editor, hint);
    // The delegate closes the editor with RevertModelCache on Escape only.
    if (hint != QAbstractItemDelegate::RevertModelCache || !OnEditCancelled)
        return;
    if (TListItem *item = FItems->Item(index.row()))
        Dispatch([&] { OnEditCancelled(this, item); });
}

void TListView::mousePressEvent(QMouseEvent *event) {
    FLeftPressed = event->button() == Qt::LeftButton;
    FDragging = false;
    FPressPos = event->position().toPoint();
    QTableView::mousePressEvent(event);
    // A press below the rows leaves no row selected.
    if (FLeftPressed && !indexAt(FPressPos).isValid())
        clearSelection();
}

void TListView::mouseMoveEvent(QMouseEvent *event) {
    if (FAutomaticDrag && FLeftPressed && (event->buttons() & Qt::LeftButton)) {
        if (!FDragging && (event->position().toPoint() - FPressPos).manhattanLength() >=
                              QApplication::startDragDistance())
            FDragging = true;
        // A drag keeps the pressed row selected: there is nowhere to drop it.
        if (FDragging)
            return;
    }
    QTableView::mouseMoveEvent(event);
}

void TListView::mouseReleaseEvent(QMouseEvent *event) {
    const bool click = FLeftPressed && !FDragging && event->button() == Qt::LeftButton;
    FLeftPressed = false;
    FDragging = false;
    QTableView::mouseReleaseEvent(event);
    if (click && OnClick)
        Dispatch([this] { OnClick(this); });
}

void TListView::keyPressEvent(QKeyEvent *event) {
    // Keys the open editor leaves alone (F2, ...) come here too; they are
    // not meant for the pane.
    if (OnKeyDown && state() != EditingState) {
        int key = event->key();
        Dispatch([&] { OnKeyDown(this, key, event->modifiers()); });
        if (key == 0) {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void TListView::contextMenuEvent(QContextMenuEvent *event) {
    if (!FPopupMenu)
        return;
    event->accept();
    FPopupMenu->Popup(event->globalPos().x(), event->globalPos().y());
}

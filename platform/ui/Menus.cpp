/*
 * Builds menu items, a menu bar and a context menu on Qt's actions. A chosen action reaches
 * Triggered, which runs Click through Dispatch, and Click calls OnClick. An item becomes a submenu
 * with its first child, and from then on Action() returns another QAction; so add the first child
 * before putting the item into a menu or bar.
 */
#include "Menus.h"

#include "Dispatch.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

TMenuItem::TMenuItem(QObject *owner, const QString &caption, const QKeySequence &shortCut)
    : QObject(owner), FCaption(caption), FShortCut(shortCut),
      FAction(new QAction(ShownText(), this)) {
    if (IsLine())
        FAction->setSeparator(true);
    FAction->setShortcut(shortCut);
    connect(FAction, &QAction::triggered, this, &TMenuItem::Triggered);
}

// Defined here, where QMenu is a complete type, as unique_ptr needs to delete it.
TMenuItem::~TMenuItem() = default;

QAction *TMenuItem::Action() const {
    return FMenu ? FMenu->menuAction() : FAction;
}

QString TMenuItem::ShownText() const {
    if (IsLine())
        return {};
    QString text = FCaption;
    // Qt reads a single ampersand as the hot key mark, so those in the caption are doubled first.
    // "Save & Exit" with the letter E becomes "Sav&e && Exit": the first match counts, in either
    // case.
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    if (!FHotKey.isNull()) {
        const qsizetype at = text.indexOf(FHotKey, 0, Qt::CaseInsensitive);
        if (at >= 0)
            text.insert(at, QLatin1Char('&'));
    }
    return text;
}

void TMenuItem::SetHotKey(QChar letter) {
    FHotKey = letter;
    FAction->setText(ShownText());
    if (FMenu)
        FMenu->setTitle(ShownText());
}

void TMenuItem::SetChecked(bool checked) {
    FChecked = checked;
    // An item turns checkable with its first check mark and stays so when the mark is cleared.
    FAction->setCheckable(checked || FAction->isCheckable());
    FAction->setChecked(checked);
}

void TMenuItem::SetEnabled(bool enabled) {
    FEnabled = enabled;
    Action()->setEnabled(enabled);
}

void TMenuItem::Add(TMenuItem *item) {
    if (!FMenu) {
        FMenu = std::make_unique<QMenu>(ShownText());
        FMenu->setSeparatorsCollapsible(false);
        // SetEnabled may have run before there was a submenu and reached only FAction; the new
        // menu's action takes over that state.
        FMenu->menuAction()->setEnabled(FEnabled);
    }
    FItems.push_back(item);
    FMenu->addAction(item->Action());
}

void TMenuItem::Click() {
    // Qt triggers no disabled action; this test is for code that calls Click directly.
    if (FEnabled && OnClick)
        OnClick(this);
}

// Qt flips a checkable action's mark before it reports the trigger; the mark
// is the handler's to change, so it is put back first.
void TMenuItem::Triggered() {
    FAction->setChecked(FChecked);
    Dispatch([this] { Click(); });
}

TMainMenu::TMainMenu(QObject *owner, QMenuBar *bar) : QObject(owner), FBar(bar) {
    auto *openBar = new QShortcut(QKeySequence(Qt::Key_F10), bar->window());
    openBar->setContext(Qt::WindowShortcut);
    connect(openBar, &QShortcut::activated, this, [this] {
        const QList<QAction *> menus = FBar->actions();
        if (!menus.isEmpty() && FBar->isVisible())
            FBar->setActiveAction(menus.first());
    });
}

void TMainMenu::Add(TMenuItem *item) {
    FBar->addAction(item->Action());
}

TPopupMenu::TPopupMenu(QObject *owner) : QObject(owner), FMenu(std::make_unique<QMenu>()) {
    // A menu's last separator is shown as its last line.
    FMenu->setSeparatorsCollapsible(false);
}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Add(TMenuItem *item) {
    FMenu->addAction(item->Action());
}

void TPopupMenu::Popup(int X, int Y) {
    FMenu->exec(QPoint(X, Y));
}

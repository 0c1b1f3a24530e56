#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

using TObject = QObject;
using TMenuClickEvent = std::function<void(TObject *Sender)>;

// A menu entry: a command with a caption, a shortcut and a check mark, a
// separator (caption "-"), or a submenu holding further items.
class TMenuItem : public QObject {
    Q_OBJECT
public:
    explicit TMenuItem(QObject *owner, const QString &caption = {},
                       const QKeySequence &shortCut = {});
    ~TMenuItem() override;

    QString Caption() const { return FCaption; }
    QKeySequence ShortCut() const { return FShortCut; }
    bool Checked() const { return FChecked; }
    // Changes the check mark only; runs no handler.
    void SetChecked(bool checked);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    bool IsLine() const { return FCaption == QLatin1String("-"); }
    // Underlines the first occurrence of letter in the shown caption and lets
    // Alt+letter choose the item; Caption() stays as it is.
    void SetHotKey(QChar letter);

    void Add(TMenuItem *item);
    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem *Items(int index) const { return FItems.at(static_cast<size_t>(index)); }

    // Performs the item's click: runs OnClick while the item is enabled.
    void Click();

    TMenuClickEvent OnClick;

    QAction *Action() const;
    QMenu *Menu() const { return FMenu.get(); }

private:
    void Triggered();
    // The caption as menus show it: with its hot key marked, and none for a
    // separator, which is drawn as a line alone.
    QString ShownText() const;

    QString FCaption;
    QChar FHotKey;
    QKeySequence FShortCut;
    bool FChecked = false;
    bool FEnabled = true;
    QAction *FAction;
    std::unique_ptr<QMenu> FMenu;
    std::vector<TMenuItem *> FItems;
};

// The menu bar of a form. F10 opens its first menu, from which the arrow
// keys reach the others.
class TMainMenu : public QObject {
    Q_OBJECT
public:
    TMainMenu(QObject *owner, QMenuBar *bar);
    void Add(TMenuItem *item);
    QMenuBar *Bar() const { return FBar; }

private:
    QMenuBar *FBar;
};

// A context menu.
class TPopupMenu : public QObject {
    Q_OBJECT
public:
    explicit TPopupMenu(QObject *owner);
    ~TPopupMenu() override;
    void Add(TMenuItem *item);
    // Shows the menu at a screen point and tracks it until it closes; the
    // chosen item's click runs before this returns.
    virtual void Popup(int X, int Y);
    QMenu *Menu() const { return FMenu.get(); }

private:
    std::unique_ptr<QMenu> FMenu;
};

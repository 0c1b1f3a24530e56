#include "Unit1.h"

#include "Dialogs.h"
#include "RegFormat.h"
#include "TApplication.h"
#include "ovandle.h"

#include <QFileInfo>
#include <QIcon>
#include <QMenuBar>
#include <QSaveFile>
#include <QThreadPool>
#include <QVBoxLayout>

#include <unistd.h>

TForm1 *Form1 = nullptr;
int CurrentList = 0;

TForm1::TForm1(QWidget *parent) : TForm(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Plenwick"));
    if (Application)
        setWindowIcon(Application->Icon()->Picture());
    // A sizeable frame with a window menu and minimise, but no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The panes, menus and dialogs keep the desktop's own font and size.
    setCursor(Qt::PointingHandCursor);

    CreatePanes();
    SayWhoseTasks();
    CreateMenus();
    CreateSaveDialog();
    CreateTray();
    CreateUndo();
    CreateSync();

    SetConstraints({200, 600, 350, 600});
    SetBounds(583, 114, 203, 412);
    SetFormStyle(fsStayOnTop);

    FSaveTimer = new TTimer(this);
    FSaveTimer->SetOneShot(true);
    FSaveTimer->SetInterval(BackgroundSaveDelay);
    FSaveTimer->OnTimer = [this](TObject *) { BackgroundSave(); };
    FSaver = new QThreadPool(this);
    FSaver->setMaxThreadCount(1);

    OnActivate = [this](TObject *Sender) { FormActivate(Sender); };
    OnClose = [this](TObject *Sender, TCloseAction &Action) { FormClose(Sender, Action); };
    OnBoundsChanged = [this](TObject *) { BoundsChanged(); };
    OnShow = [this](TObject *Sender) { FormShow(Sender); };
    if (Application)
        Application->OnRestore = [this](TObject *Sender) { ApplicationRestore(Sender); };
}

TForm1::~TForm1() {
    // The panes outlive this object's own part while the window's children
    // are deleted; an editor still open then commits on losing the focus,
    // which must not reach handlers of a form that is gone.
    for (TListView *pane : {ListView1, listview2}) {
        pane->OnClick = nullptr;
        pane->OnEdited = nullptr;
        pane->OnEditCancelled = nullptr;
        pane->OnKeyDown = nullptr;
    }
    if (FSync)
        FSync->Stop();
    FSaver->waitForDone();
    if (Application)
        Application->OnRestore = nullptr;
}

void TForm1::CreateTray() {
    TRAY1 = new TTRAY(this);
    TRAY1->setObjectName(QStringLiteral("TRAY1"));
    TRAY1->SetPopupmenu(PopupMenu3);
    if (Application)
        TRAY1->SetIcon(Application->Icon());
    TRAY1->SetToolTip({});
    TRAY1->SetVisible(false);
    TRAY1->SetOnLeftDblClick([this](TTRAY *Sender, std::uint16_t X, std::uint16_t Y) {
        TRAY1LeftDblClick(Sender, X, Y);
    });
}

TMenuItem *TForm1::Item(const char *name, const QString &caption, const QKeySequence &shortCut) {
    auto *item = new TMenuItem(this, caption, shortCut);
    item->setObjectName(QLatin1String(name));
    item->Action()->setObjectName(QLatin1String(name));
    return item;
}

void TForm1::CreatePanes() {
    auto *client = new QWidget(this);
    // The 3-pixel border between the frame and the panes.
    client->setContentsMargins(3, 3, 3, 3);
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(client);

    ListView1 = new TListView(client);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->SetColumnCaption(tr("To Do Lists"));
    ListView1->setAccessibleName(tr("To Do Lists"));
    ListView1->setAccessibleDescription(
        tr("Your to-do lists. Enter or a click shows a list's tasks in the pane below."));
    ListView1->SetEditorDescription(tr("List name"), tr("Enter keeps the name, Escape drops it."));
    ListView1->SetDragMode(true);
    // The selected list stays marked while the task pane has the focus, so
    // that Ctrl+D never deletes a list the user cannot see as selected.
    ListView1->SetHideSelection(false);
    ListView1->setFixedHeight(161);
    ListView1->setCursor(Qt::PointingHandCursor);
    ListView1->OnClick = [this](TObject *Sender) { ListView1Click(Sender); };
    ListView1->OnEdited = [this](TObject *Sender, TListItem *Item, AnsiString &S) {
        ListView1Edited(Sender, Item, S);
    };
    ListView1->OnKeyDown = [this](TObject *Sender, int &Key, Qt::KeyboardModifiers Shift) {
        ListView1KeyDown(Sender, Key, Shift);
    };
    KeepCurrentListOnMove();

    Splitter1 = new TSplitter(client, ListView1);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));

    listview2 = new TListView(client);
    listview2->setObjectName(QStringLiteral("listview2"));
    listview2->SetColumnCaption(tr("Tasks"));
    listview2->setAccessibleName(tr("Tasks"));
    listview2->SetEditorDescription(tr("Task"), tr("Enter keeps the task, Escape drops it."));
    listview2->setCursor(Qt::ArrowCursor);
    listview2->setMinimumHeight(30);
    listview2->OnEdited = [this](TObject *Sender, TListItem *Item, AnsiString &S) {
        listview2Edited(Sender, Item, S);
    };
    listview2->OnEditCancelled = [this](TObject *Sender, TListItem *Item) {
        listview2EditCancelled(Sender, Item);
    };
    listview2->OnKeyDown = [this](TObject *Sender, int &Key, Qt::KeyboardModifiers Shift) {
        listview2KeyDown(Sender, Key, Shift);
    };

    layout->addWidget(ListView1);
    layout->addWidget(Splitter1);
    layout->addWidget(listview2, 1);
    setTabOrder(ListView1, listview2);
}

void TForm1::CreateMenus() {
    PopupMenu1 = new TPopupMenu(this);
    Add1 = Item("Add1", tr("Add New List"));
    DeleteItem1 = Item("DeleteItem1", tr("Delete Selected List"));
    N2 = Item("N2", QStringLiteral("-"));
    SortList1 = Item("SortList1", tr("Sort List"));
    SortList1->SetEnabled(false);
    SortList1->SetChecked(false);
    for (TMenuItem *item : {Add1, DeleteItem1, N2, SortList1})
        PopupMenu1->Add(item);
    ListView1->SetPopupMenu(PopupMenu1);

    PopupMenu2 = new TPopupMenu(this);
    AddNewTask1 = Item("AddNewTask1", tr("Add New Task"));
    DeleteTask1 = Item("DeleteTask1", tr("Delete Selected Task"));
    N3 = Item("N3", QStringLiteral("-"));
    for (TMenuItem *item : {AddNewTask1, DeleteTask1, N3})
        PopupMenu2->Add(item);
    listview2->SetPopupMenu(PopupMenu2);

    const auto ctrl = [](Qt::Key key) { return QKeySequence(Qt::CTRL | key); };
    File1 = Item("File1", tr("File"));
    ExporttoaTextFile1 = Item("ExporttoaTextFile1", tr("Export to a Text File"), ctrl(Qt::Key_F));
    StayOnTop1 = Item("StayOnTop1", tr("Stay On Top"));
    StayOnTop1->SetChecked(true);
    Exit1 = Item("Exit1", tr("Exit"), ctrl(Qt::Key_X));
    Synchronise1 = Item("Synchronise1", tr("Synchronise…"));
    for (TMenuItem *item : {ExporttoaTextFile1, StayOnTop1, Synchronise1, Exit1})
        File1->Add(item);

    Add2 = Item("Add2", tr("Lists"));
    AddNewList1 = Item("AddNewList1", tr("Add New List"), ctrl(Qt::Key_L));
    DeleteList1 = Item("DeleteList1", tr("Delete Selected List"), ctrl(Qt::Key_D));
    N4 = Item("N4", QStringLiteral("-"));
    Sorted1 = Item("Sorted1", tr("Sorted"));
    Sorted1->SetChecked(false);
    for (TMenuItem *item : {AddNewList1, DeleteList1, N4, Sorted1})
        Add2->Add(item);

    Tasks1 = Item("Tasks1", tr("Tasks"));
    AddNewTask2 = Item("AddNewTask2", tr("Add New Task"), ctrl(Qt::Key_T));
    DeleteSelectedTask1 = Item("DeleteSelectedTask1", tr("Delete Selected Task"), ctrl(Qt::Key_E));
    N5 = Item("N5", QStringLiteral("-"));
    for (TMenuItem *item : {AddNewTask2, DeleteSelectedTask1, N5})
        Tasks1->Add(item);

    Help1 = Item("Help1", tr("Help"));
    About3 = Item("About3", tr("About"), ctrl(Qt::Key_A));
    About3->SetChecked(true);
    Help1->Add(About3);

    // Alt+F, Alt+L, Alt+T and Alt+H open the menus; a translation picks a
    // letter of its own caption.
    File1->SetHotKey(tr("F", "hot key: a letter of the File menu's caption").front());
    Add2->SetHotKey(tr("L", "hot key: a letter of the Lists menu's caption").front());
    Tasks1->SetHotKey(tr("T", "hot key: a letter of the Tasks menu's caption").front());
    Help1->SetHotKey(tr("H", "hot key: a letter of the Help menu's caption").front());
    MainMenu1 = new TMainMenu(this, menuBar());
    for (TMenuItem *item : {File1, Add2, Tasks1, Help1})
        MainMenu1->Add(item);

    PopupMenu3 = new TPopupMenu(this);
    About1 = Item("About1", tr("About"));
    PopupMenu3->Add(About1);

    Add1->OnClick = [this](TObject *Sender) { Add1Click(Sender); };
    DeleteItem1->OnClick = [this](TObject *Sender) { DeleteItem1Click(Sender); };
    AddNewTask1->OnClick = [this](TObject *Sender) { AddNewTask1Click(Sender); };
    DeleteTask1->OnClick = [this](TObject *Sender) { DeleteTask1Click(Sender); };
    AddNewList1->OnClick = [this](TObject *Sender) { AddNewList1Click(Sender); };
    DeleteList1->OnClick = [this](TObject *Sender) { DeleteList1Click(Sender); };
    AddNewTask2->OnClick = [this](TObject *Sender) { AddNewTask2Click(Sender); };
    DeleteSelectedTask1->OnClick = [this](TObject *Sender) { DeleteSelectedTask1Click(Sender); };
    Exit1->OnClick = [this](TObject *Sender) { Exit1Click(Sender); };
    Synchronise1->OnClick = [this](TObject *Sender) { Synchronise1Click(Sender); };
    SortList1->OnClick = [this](TObject *Sender) { SortList1Click(Sender); };
    Sorted1->OnClick = [this](TObject *Sender) { Sorted1Click(Sender); };
    StayOnTop1->OnClick = [this](TObject *Sender) { StayOnTop1Click(Sender); };
    About3->OnClick = [this](TObject *Sender) { About3Click(Sender); };
    About1->OnClick = [this](TObject *Sender) { About1Click(Sender); };
    ExporttoaTextFile1->OnClick = [this](TObject *Sender) { ExporttoaTextFile1Click(Sender); };
}

void TForm1::CreateSaveDialog() {
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->SetDefaultExt(QStringLiteral("txt"));
    SaveDialog1->SetFileName(QStringLiteral("todolist.txt"));
    SaveDialog1->SetFilter(tr("Text files (*.txt)|*.TXT"));
    SaveDialog1->SetTitle(tr("Save to Text File"));
}

// When the list pane re-orders its rows (sorting switched on, or a rename
// while sorted), the current list stays the same list at its new position.
void TForm1::KeepCurrentListOnMove() {
    TListItems *rows = ListView1->Items();
    connect(rows, &QAbstractItemModel::layoutAboutToBeChanged, this,
            [this, rows] { FCurrentBeforeMove = rows->Item(CurrentList); });
    connect(rows, &QAbstractItemModel::layoutChanged, this, [this] {
        if (FCurrentBeforeMove)
            CurrentList = FCurrentBeforeMove->Index();
        FCurrentBeforeMove = nullptr;
    });
}

// ---- Lists and tasks -------------------------------------------------------

void TForm1::ShowTasks() {
    SayWhoseTasks();
    TListItems *rows = listview2->Items();
    rows->BeginUpdate();
    rows->Clear();
    if (const TListItem *list = ListView1->Items()->Item(CurrentList)) {
        const QList<AnsiString> &tasks = list->SubItems().List();
        for (qsizetype i = 0; i < tasks.size(); ++i) {
            if (i + PrefetchAhead < tasks.size())
                Prefetch(tasks[i + PrefetchAhead]);
            rows->Add()->SetCaption(tasks[i]);
        }
    }
    rows->EndUpdate();
}

// A screen reader hears whose tasks the task pane shows (the start of a
// long name is enough).
void TForm1::SayWhoseTasks() {
    const TListItem *list = ListView1->Items()->Item(CurrentList);
    listview2->setAccessibleDescription(
        list ? tr("The tasks of the list \"%1\".").arg(ToDisplay(list->Caption().left(200)))
             : tr("No list is chosen: the tasks of the list you click above show here."));
}

void TForm1::Add1Click(TObject *) {
    listview2->Items()->Clear();
    // The task pane shows no list now, so there is no current list until
    // the user names this one or clicks a list.
    CurrentList = -1;
    SayWhoseTasks();
    ListView1->Items()->Add()->EditCaption();
    StoreChanged();
}

void TForm1::DeleteItem1Click(TObject *) {
    AcceptOpenEdits();
    if (ListView1->SelCount() != 1)
        return;
    const int row = ListView1->Selected()->Index();
    const quint64 id = RecordDeletion(row, -1);
    FDeletions.push_back({ListView1->Items()->Take(row), nullptr, row, {}, id});
    listview2->Items()->Clear();
    CurrentList = -1;
    SayWhoseTasks();
    StoreChanged();
}

void TForm1::ListView1Click(TObject *) {
    const TListItem *selected = ListView1->Selected();
    if (!selected)
        return;
    CurrentList = selected->Index();
    ShowTasks();
}

void TForm1::ListView1Edited(TObject *, TListItem *Item, AnsiString &) {
    const int previous = CurrentList;
    // Storing the name may re-sort the rows; CurrentList follows the row.
    CurrentList = Item->Index();
    if (CurrentList != previous)
        ShowTasks();
    else
        SayWhoseTasks();
    StoreChanged();
}

void TForm1::AddNewTask1Click(TObject *) {
    if (CurrentList == -1)
        return;
    listview2->Items()->Add()->EditCaption();
}

void TForm1::listview2Edited(TObject *, TListItem *Item, AnsiString &S) {
    TListItem *list = ListView1->Items()->Item(CurrentList);
    if (!list)
        return;
    TStrings &tasks = list->SubItems();
    const int row = Item->Index();
    // An existing task's row replaces that task; the new row at the end adds one.
    if (row < tasks.Count())
        tasks.SetStrings(row, S);
    else
        tasks.Add(S);
    StoreChanged();
}

// A new task row whose edit was cancelled has no task behind it: remove it.
void TForm1::listview2EditCancelled(TObject *, TListItem *Item) {
    const TListItem *list = ListView1->Items()->Item(CurrentList);
    const int row = Item->Index();
    if (!list || row >= list->SubItems().Count())
        listview2->Items()->Delete(row);
}

// Closing the window takes the focus from an open editor, and an editor that
// loses the focus is accepted: so it is before the lists are saved, with the
// same handlers, whichever way the program ends, and before a deletion, so
// that undoing it brings back what was typed. A new task with nothing typed
// yet is dropped, as Escape drops it: nobody meant to add an empty task.
void TForm1::AcceptOpenEdits() {
    ListView1->AcceptOpenEdit();
    const TListItem *list = ListView1->Items()->Item(CurrentList);
    const TListItem *row = listview2->EditedItem();
    const bool newTask = row && (!list || row->Index() >= list->SubItems().Count());
    if (newTask && listview2->EditText().isEmpty())
        listview2->CancelOpenEdit();
    else
        listview2->AcceptOpenEdit();
}

void TForm1::DeleteTask1Click(TObject *) {
    AcceptOpenEdits();
    const TListItem *selected = listview2->Selected();
    TListItem *list = ListView1->Items()->Item(CurrentList);
    if (!selected || !list)
        return;
    const int row = selected->Index();
    // A row with no task behind it raises the list-index error here.
    const AnsiString task = list->SubItems().Strings(row);
    const quint64 id = RecordDeletion(CurrentList, row);
    list->SubItems().Delete(row);
    listview2->Items()->Delete(row);
    FDeletions.push_back({nullptr, list, row, task, id});
    StoreChanged();
}

namespace {
// F2 and Delete, the same in both panes; true when the key was one of them.
bool PaneKey(TListView *pane, TMenuItem *deleteItem, int key) {
    if (key == Qt::Key_F2) {
        if (TListItem *row = pane->Selected())
            row->EditCaption();
        return true;
    }
    if (key == Qt::Key_Delete) {
        deleteItem->Click();
        return true;
    }
    return false;
}

bool KeyAlone(Qt::KeyboardModifiers shift) {
    return (shift & ~Qt::KeypadModifier) == Qt::NoModifier;
}
} // namespace

void TForm1::ListView1KeyDown(TObject *, int &Key, Qt::KeyboardModifiers Shift) {
    if (!KeyAlone(Shift))
        return;
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        // As a click on the highlighted row: it becomes the current list.
        ListView1Click(ListView1);
        Key = 0;
    } else if (PaneKey(ListView1, DeleteItem1, Key)) {
        Key = 0;
    }
}

void TForm1::listview2KeyDown(TObject *, int &Key, Qt::KeyboardModifiers Shift) {
    if (KeyAlone(Shift) && PaneKey(listview2, DeleteTask1, Key))
        Key = 0;
}

// ---- Menu bar commands that forward to the context menus -------------------

void TForm1::AddNewList1Click(TObject *) {
    Add1->Click();
}
void TForm1::DeleteList1Click(TObject *) {
    DeleteItem1->Click();
}
void TForm1::AddNewTask2Click(TObject *) {
    AddNewTask1->Click();
}
void TForm1::DeleteSelectedTask1Click(TObject *) {
    DeleteTask1->Click();
}
void TForm1::Exit1Click(TObject *) {
    Close();
}

// ---- View options ----------------------------------------------------------

void TForm1::Sorted1Click(TObject *) {
    const bool v = !Sorted1->Checked();
    Sorted1->SetChecked(v);
    SortList1->SetChecked(v);
    ListView1->SetSortType(v ? stText : stNone);
    StoreChanged();
}

void TForm1::SortList1Click(TObject *) {
    const bool v = !SortList1->Checked();
    ListView1->SetSortType(v ? stText : stNone);
    SortList1->SetChecked(v);
    Sorted1->SetChecked(v);
    StoreChanged();
}

void TForm1::StayOnTop1Click(TObject *) {
    if (StayOnTop1->Checked()) {
        StayOnTop1->SetChecked(false);
        SetFormStyle(fsNormal);
    } else {
        StayOnTop1->SetChecked(true);
        SetFormStyle(fsStayOnTop);
    }
    StoreChanged();
}

// ---- About box -------------------------------------------------------------

void TForm1::About3Click(TObject *) {
    ovandleabout->ShowModal();
}
void TForm1::About1Click(TObject *) {
    ovandleabout->ShowModal();
}

// ---- Text export -----------------------------------------------------------

namespace {
// Writes every list: a heading line "-name-", one line per task and a line
// holding one space, each ending in CR LF, the bytes as they are. The file is
// replaced as a whole: the text goes to a temporary file beside it, which is
// flushed and then renamed over it, so a failure part-way (a full disk)
// leaves an existing file as it was and no partial file behind. Returns
// false on any input/output failure.
bool WriteLists(const TListItems *rows, const QString &path) {
    // Renaming over a file would replace it even when it is read-only;
    // such a file is refused like any file we may not write.
    const QFileInfo target(path);
    if (target.exists() && !target.isWritable())
        return false;

    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    // Unbuffered, with the blocks gathered here: each write reaches the
    // system at once and its failure is seen here. A failure inside Qt's own
    // buffer, met by the flush in commit(), would go unnoticed there and the
    // short file would replace the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    constexpr qsizetype BlockSize = 1 << 20;
    QByteArray block;
    block.reserve(BlockSize + BlockSize / 4);
    const auto writeBlock = [&] {
        const bool written = RegFormat::WriteAll(file, block);
        block.resize(0);
        return written;
    };
    // A text longer than a block is passed on whole after the one before it.
    const auto put = [&](QByteArrayView bytes) {
        block.append(bytes);
        return block.size() < BlockSize || writeBlock();
    };
    const int count = rows->Count();
    for (int i = 0; i < count; ++i) {
        const TListItem *list = rows->Item(i);
        if (!put("-") || !put(list->Caption()) || !put("-\r\n"))
            return false;
        for (const AnsiString &task : list->SubItems().List()) {
            if (!put(task) || !put("\r\n"))
                return false;
        }
        if (!put(" \r\n"))
            return false;
    }
    // The last block, then the flush to disk, where a file system that
    // allots its blocks late reports a full disk; only then the rename.
    if (!writeBlock() || ::fsync(file.handle()) != 0)
        return false;
    return file.commit();
}
} // namespace

void TForm1::ExporttoaTextFile1Click(TObject *) {
    SaveDialog1->SetTitle(tr("Export to Text file"));
    if (!SaveDialog1->Execute())
        return;
    if (!WriteLists(ListView1->Items(), SaveDialog1->FileName()))
        ShowErrorDialog(tr("File I/O error."));
}

// ---- Minimise to the tray --------------------------------------------------

void TForm1::FormShow(TObject *) {
    Application->HideWindow();
}

void TForm1::WMSyscommand(TWMSysCommand &Message) {
    if ((Message.CmdType & 0xFFF0) != SC_MINIMIZE) {
        TForm::WMSyscommand(Message);
        return;
    }
    Application->Minimize();
    TRAY1->SetVisible(true);
    // Without a tray to hold the icon, hiding the window would leave no way
    // back to it: it stays minimised with its taskbar entry instead.
    if (TRAY1->Visible())
        Application->HideWindow();
    Message.Result = 0;
}

void TForm1::TRAY1LeftDblClick(TObject *, std::uint16_t, std::uint16_t) {
    Application->Restore();
    TRAY1->SetVisible(false);
    Application->HideWindow();
    BringOpenDialogForward();
}

void TForm1::BringBack() {
    if (Application->IsMinimized()) {
        // The same way back as the tray icon's double click, which also
        // serves a window minimised to the taskbar for want of a tray.
        Application->Restore();
        TRAY1->SetVisible(false);
        Application->HideWindow();
    }
    raise();
    if (!BringOpenDialogForward())
        activateWindow();
}

// The window came back from a minimise through its taskbar entry (the tray
// had refused the icon): the entry goes away again.
void TForm1::ApplicationRestore(TObject *) {
    if (!TRAY1->Visible())
        Application->HideWindow();
}

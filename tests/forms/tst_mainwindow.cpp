/*
 * Exercises the main window from the outside: menus, keyboard access, bounds, the splitter,
 * shortcuts and the error box. Every test builds its own FormFixture, which supplies a shown
 * window, the About box and a record of the message boxes raised, so window state does not carry
 * over from one test to the next. Tests act by sending Qt events or calling the form's setters,
 * then compare what the widgets report. Plain QCOMPARE and QVERIFY demand the result at once,
 * while the QTRY forms keep the event loop running until the result arrives or a timeout passes.
 */
#include "Dispatch.h"
#include "FormFixture.h"

#include <QMenu>
#include <QMenuBar>
#include <QTimer>

// The main window's layout, menus and settings.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as tests in declaration order. A slot ending in _data is not
    // a test itself: it runs first and fills the table whose rows the slot of the same name is
    // then run with.
    void menuItems_data();
    void menuItems();
    void menuBarOrderAndTrailingSeparators();
    void separatorsAreLinesOnly();
    void menusOpenFromTheKeyboard_data();
    void menusOpenFromTheKeyboard();
    void arrowKeysMoveAlongTheMenuBar();
    void windowSettings();
    void boundsAreClampedToConstraints_data();
    void boundsAreClampedToConstraints();
    void maximiseIsUndone_data();
    void maximiseIsUndone();
    void activationRunsOnce();
    void splitterDrag_data();
    void splitterDrag();
    void splitterEscapeCancels();
    void shortcutsWinOverTheEditor();
    void exitCloses();
    void errorBoxAppendsFullStop_data();
    void errorBoxAppendsFullStop();
};

void TestMainWindow::menuItems_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("enabled");
    // The name serves twice, as the row's label and as the key by which menuItems looks up the
    // action. Captions go through fromUtf8 because "Synchronise…" holds a character outside ASCII,
    // which fromLatin1 would split into several wrong ones.
    const auto row = [](const char *name, const char *caption, const char *shortcut,
                        bool checked = false, bool enabled = true) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption)
                            << QString::fromLatin1(shortcut) << checked << enabled;
    };
    row("ExporttoaTextFile1", "Export to a Text File", "Ctrl+F");
    row("StayOnTop1", "Stay On Top", "", true);
    row("Synchronise1", "Synchronise…", "");
    row("Exit1", "Exit", "Ctrl+X");
    row("AddNewList1", "Add New List", "Ctrl+L");
    row("DeleteList1", "Delete Selected List", "Ctrl+D");
    row("Sorted1", "Sorted", "");
    row("AddNewTask2", "Add New Task", "Ctrl+T");
    row("DeleteSelectedTask1", "Delete Selected Task", "Ctrl+E");
    row("About3", "About", "Ctrl+A", true);
    // These rows repeat captions from above but expect no shortcut. Qt treats a key sequence held
    // by two enabled actions in one window as ambiguous and triggers neither, so only one of each
    // pair may carry it.
    row("Add1", "Add New List", "");
    row("DeleteItem1", "Delete Selected List", "");
    // With no lists in a fresh window this item is disabled, while Sorted1 above stays enabled.
    row("SortList1", "Sort List", "", false, false);
    row("AddNewTask1", "Add New Task", "");
    row("DeleteTask1", "Delete Selected Task", "");
    row("About1", "About", "");
}

void TestMainWindow::menuItems() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    QFETCH(bool, checked);
    QFETCH(bool, enabled);
    FormFixture f;
    QAction *a = f.action(name.toLatin1().constData());
    QVERIFY(a);
    QCOMPARE(a->text(), caption);
    // NativeText follows the platform and language, so the table's "Ctrl+F" spelling presumes a
    // platform that writes it that way. An action without a shortcut yields an empty string, which
    // matches the table's "".
    QCOMPARE(a->shortcut().toString(QKeySequence::NativeText), shortcut);
    QCOMPARE(a->isChecked(), checked);
    QCOMPARE(a->isEnabled(), enabled);
    // In QAction text an ampersand marks a mnemonic letter. Only the menu bar's entries have one;
    // the items inside the menus do not.
    QVERIFY(!a->text().contains(QLatin1Char('&')));
}

void TestMainWindow::menuBarOrderAndTrailingSeparators() {
    FormFixture f;
    QStringList bar;
    for (QAction *a : f.form->menuBar()->actions())
        bar << a->text();
    // The captions keep their words; each marks the letter that opens it.
    QCOMPARE(bar, (QStringList{"&File", "&Lists", "&Tasks", "&Help"}));
    QStringList captions;
    for (TMenuItem *item : {f.form->File1, f.form->Add2, f.form->Tasks1, f.form->Help1})
        captions << item->Caption();
    QCOMPARE(captions, (QStringList{"File", "Lists", "Tasks", "Help"}));

    // Flattens a menu into one list of strings, with "-" for a separator, so a single comparison
    // covers the order, the wording and the position of the lines.
    const auto texts = [](QMenu *menu) {
        QStringList result;
        for (QAction *a : menu->actions())
            result << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return result;
    };
    QCOMPARE(texts(f.form->File1->Menu()),
             (QStringList{"Export to a Text File", "Stay On Top", "Synchronise…", "Exit"}));
    QCOMPARE(texts(f.form->Add2->Menu()),
             (QStringList{"Add New List", "Delete Selected List", "-", "Sorted"}));
    // The trailing "-" shows only that the separator action exists. QMenu can still hide it when
    // drawing, which is why the collapsible flag is checked separately below.
    QCOMPARE(texts(f.form->Tasks1->Menu()),
             (QStringList{"Add New Task", "Delete Selected Task", "-"}));
    QCOMPARE(texts(f.form->PopupMenu1->Menu()),
             (QStringList{"Add New List", "Delete Selected List", "-", "Sort List"}));
    QCOMPARE(texts(f.form->PopupMenu2->Menu()),
             (QStringList{"Add New Task", "Delete Selected Task", "-"}));
    QCOMPARE(texts(f.form->PopupMenu3->Menu()), (QStringList{"About"}));
    // A trailing separator is shown, not collapsed away.
    QVERIFY(!f.form->Tasks1->Menu()->separatorsCollapsible());
    QVERIFY(!f.form->PopupMenu2->Menu()->separatorsCollapsible());
}

// A separator is drawn as a line alone: its action carries no text that a
// style could draw beside the line.
void TestMainWindow::separatorsAreLinesOnly() {
    FormFixture f;
    int separators = 0;
    for (TMenuItem *item : {f.form->N2, f.form->N3, f.form->N4, f.form->N5}) {
        // The item and its action differ on purpose: the item's caption stays "-", but the
        // action's text must be empty.
        QCOMPARE(item->Caption(), QStringLiteral("-"));
        QVERIFY(item->IsLine());
        QVERIFY(item->Action()->isSeparator());
        QCOMPARE(item->Action()->text(), QString());
        ++separators;
    }
    // findChildren searches the whole object tree, so this also covers separators in menus other
    // than those holding the four items above. The condition passes for any action that is not a
    // separator.
    for (QMenu *menu : f.form->findChildren<QMenu *>()) {
        for (QAction *a : menu->actions())
            QVERIFY2(!a->isSeparator() || a->text().isEmpty(), qPrintable(menu->title()));
    }
    QCOMPARE(separators, 4);
}

void TestMainWindow::menusOpenFromTheKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<bool>("fromTaskPane");
    // Keys and modifiers travel as int because a value streamed into a row must have its column's
    // exact type; the test casts them back.
    const int alt = int(Qt::AltModifier);
    QTest::newRow("F10") << int(Qt::Key_F10) << 0 << "File1" << false;
    QTest::newRow("F10 from the task pane") << int(Qt::Key_F10) << 0 << "File1" << true;
    QTest::newRow("Alt+F") << int(Qt::Key_F) << alt << "File1" << false;
    QTest::newRow("Alt+L") << int(Qt::Key_L) << alt << "Add2" << false;
    QTest::newRow("Alt+T") << int(Qt::Key_T) << alt << "Tasks1" << true;
    QTest::newRow("Alt+H") << int(Qt::Key_H) << alt << "Help1" << false;
}

// Opens a menu by key, checks that nothing else happened, and closes it again. The starting pane
// varies by row, because the keys must work whichever pane has the focus.
void TestMainWindow::menusOpenFromTheKeyboard() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, menu);
    QFETCH(bool, fromTaskPane);
    FormFixture f;
    QWidget *focus = fromTaskPane ? static_cast<QWidget *>(f.form->listview2)
                                  : static_cast<QWidget *>(f.form->ListView1);
    focus->setFocus();
    // hasFocus() becomes true only once the window is active, which can take a few turns of the
    // event loop.
    QTRY_VERIFY(focus->hasFocus());
    auto *item = f.form->findChild<TMenuItem *>(menu);
    QVERIFY(item && item->Menu());
    QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(item->Menu()->isVisible());
    // The bar must also mark the opened entry as active, not merely show its menu.
    QCOMPARE(f.form->menuBar()->activeAction(), item->Action());
    // Opening a menu runs none of its commands (Alt+L is not Ctrl+L).
    QCOMPARE(f.form->ListView1->Items()->Count(), 0);
    QCOMPARE(f.form->listview2->Items()->Count(), 0);
    QVERIFY(!f.about->isVisible());
    QTest::keyClick(item->Menu(), Qt::Key_Escape);
    QTRY_VERIFY(!item->Menu()->isVisible());
}

void TestMainWindow::arrowKeysMoveAlongTheMenuBar() {
    FormFixture f;
    QTest::keyClick(f.form.get(), Qt::Key_F10);
    QTRY_VERIFY(f.form->File1->Menu()->isVisible());
    // The key goes to the open menu, which has the keyboard while it is up. Right closes it and
    // opens the bar's next entry, from File1 to Add2.
    QTest::keyClick(f.form->File1->Menu(), Qt::Key_Right);
    QTRY_VERIFY(f.form->Add2->Menu()->isVisible());
    QVERIFY(!f.form->File1->Menu()->isVisible());
    // A menu opened from the keyboard highlights its first command, "Add New
    // List", which Enter chooses.
    QTRY_COMPARE(f.form->Add2->Menu()->activeAction(), f.form->AddNewList1->Action());
    // Return acts on the highlighted command, so it may be sent only after the wait above has seen
    // the highlight.
    QTest::keyClick(f.form->Add2->Menu(), Qt::Key_Return);
    QTRY_COMPARE(f.form->ListView1->Items()->Count(), 1);
    QTRY_VERIFY(f.editor());
}

void TestMainWindow::windowSettings() {
    FormFixture f;
    QCOMPARE(f.form->windowTitle(), QStringLiteral("Plenwick"));
    QCOMPARE(f.form->Width(), 203);
    QCOMPARE(f.form->Height(), 412);
    QCOMPARE(f.form->FormStyle(), fsStayOnTop);
    QVERIFY(f.form->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(f.form->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(f.form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(f.form->cursor().shape(), Qt::PointingHandCursor);
    // The splitter tests start from these two numbers: a drag is measured from 161, and the grip
    // is taken at 4, the middle of the 8 pixel bar.
    QCOMPARE(f.form->ListView1->height(), 161);
    QCOMPARE(f.form->Splitter1->height(), 8);
    QCOMPARE(f.form->ListView1->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("To Do Lists"));
    QCOMPARE(f.form->listview2->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Tasks"));
    QVERIFY(f.form->ListView1->showGrid());
    QCOMPARE(f.form->ListView1->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(f.form->ListView1->SortType(), stNone);
    QCOMPARE(f.form->listview2->SortType(), stNone);
}

// The rows pin the limits from both sides: width 200 to 600 and height 350 to 600. A request of
// 150 x 700 therefore becomes 200 x 600. Left and top are not limited, even far off the screen.
void TestMainWindow::boundsAreClampedToConstraints_data() {
    QTest::addColumn<QRect>("requested");
    QTest::addColumn<QRect>("applied");
    QTest::newRow("narrow and tall") << QRect(10, 20, 150, 700) << QRect(10, 20, 200, 600);
    QTest::newRow("wide and short") << QRect(10, 20, 900, 100) << QRect(10, 20, 600, 350);
    QTest::newRow("inside") << QRect(10, 20, 300, 400) << QRect(10, 20, 300, 400);
    QTest::newRow("far outside the screen")
        << QRect(-5000, 9000, 203, 412) << QRect(-5000, 9000, 203, 412);
}

void TestMainWindow::boundsAreClampedToConstraints() {
    QFETCH(QRect, requested);
    QFETCH(QRect, applied);
    FormFixture f;
    f.form->SetLeft(requested.left());
    f.form->SetTop(requested.top());
    f.form->SetWidth(requested.width());
    f.form->SetHeight(requested.height());
    // The form reports the clamped values at once; the real window may follow later, hence the
    // retry on the next line. Comparing with frameGeometry() means that the bounds describe the
    // window including its frame.
    QCOMPARE(QRect(f.form->Left(), f.form->Top(), f.form->Width(), f.form->Height()), applied);
    QTRY_COMPARE(f.form->frameGeometry(), applied);
}

void TestMainWindow::maximiseIsUndone_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("onTop");
    QTest::newRow("maximised, on top") << int(Qt::WindowMaximized) << true;
    QTest::newRow("maximised, not on top") << int(Qt::WindowMaximized) << false;
    QTest::newRow("full screen") << int(Qt::WindowFullScreen) << true;
}

// The window offers no maximise; one the window manager does anyway is
// undone, back to the same bounds, and those are what is saved.
void TestMainWindow::maximiseIsUndone() {
    QFETCH(int, state);
    QFETCH(bool, onTop);
    // Declared outside the inner block because both fixtures use this folder and QTemporaryDir
    // deletes it when destroyed. The first run must be over before the second reads what it saved.
    QTemporaryDir home;
    const QRect bounds(150, 60, 250, 420);
    {
        FormFixture f(home.path());
        QVERIFY(!(f.form->windowFlags() & Qt::WindowMaximizeButtonHint));
        // The option starts checked, so one trigger switches it off.
        if (!onTop)
            f.action("StayOnTop1")->trigger();
        f.form->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
        QTRY_COMPARE(f.form->frameGeometry(), bounds);
        f.form->setWindowState(Qt::WindowState(state));
        // Checked without waiting: even while the window is still maximised, Bounds() must give
        // the normal bounds, since a close at that moment would save them.
        QCOMPARE(f.form->Bounds(), bounds);
        QTRY_VERIFY(!(f.form->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)));
        QTRY_COMPARE(f.form->frameGeometry(), bounds);
        QCOMPARE(f.form->Bounds(), bounds);
        f.form->Close();
    }
    FormFixture again(home.path());
    QCOMPARE(again.form->Bounds(), bounds);
}

void TestMainWindow::activationRunsOnce() {
    FormFixture f;
    QVERIFY(f.active);
    QCOMPARE(f.activations, 1);
    // -1 stands for no current list, as the fresh window has none.
    QCOMPARE(CurrentList, -1);
    // Changing the stay-on-top option does not activate the window again.
    f.action("StayOnTop1")->trigger();
    f.action("StayOnTop1")->trigger();
    // Waiting for the window to be active gives a late activation event time to arrive before the
    // count is read.
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    QCOMPARE(f.activations, 1);
}

void TestMainWindow::splitterDrag_data() {
    QTest::addColumn<int>("dy");
    QTest::addColumn<int>("expected"); // -1: as far as the task pane's minimum allows
    // Each expected height is 161 + dy while the result stays above 30: 161 + 20 = 181, 161 - 100
    // = 61, 161 - 130 = 31. At 161 - 131 = 30 the pane snaps shut to 0.
    QTest::newRow("down a little") << 20 << 181;
    QTest::newRow("up a little") << -100 << 61;
    QTest::newRow("up to 31 keeps the pane") << -130 << 31;
    QTest::newRow("up to 30 closes the pane") << -131 << 0;
    QTest::newRow("far up closes the pane") << -400 << 0;
    // The far-down limit depends on the client area's height, so the test works it out itself.
    QTest::newRow("far down leaves 30 for the tasks") << 1000 << -1;
}

void TestMainWindow::splitterDrag() {
    QFETCH(int, dy);
    QFETCH(int, expected);
    FormFixture f;
    TSplitter *s = f.form->Splitter1;
    const QPoint start(s->width() / 2, 4);
    QTest::mousePress(s, Qt::LeftButton, {}, start);
    QTest::mouseMove(s, start + QPoint(0, dy));
    QTest::mouseRelease(s, Qt::LeftButton, {}, start + QPoint(0, dy));
    QWidget *client = f.form->centralWidget();
    // The height the two panes share. Whatever the list pane does not take must go to the task
    // pane, so the two always add up to this.
    const int room = client->contentsRect().height() - s->height();
    if (expected < 0)
        expected = room - 30;
    QCOMPARE(f.form->ListView1->height(), expected);
    // The list pane's height is set during the drag, but the task pane gets the remainder from a
    // later layout pass, hence the retry.
    QTRY_COMPARE(f.form->listview2->height(), room - expected);
    QVERIFY(f.form->listview2->height() >= 30);
}

void TestMainWindow::splitterEscapeCancels() {
    FormFixture f;
    TSplitter *s = f.form->Splitter1;
    const QPoint start(s->width() / 2, 4);
    QTest::mousePress(s, Qt::LeftButton, {}, start);
    QTest::mouseMove(s, start + QPoint(0, -60));
    QTest::keyClick(s, Qt::Key_Escape);
    // The release comes after Escape at the dragged position. If the drag were still live it would
    // leave 161 - 60 = 101 instead of 161.
    QTest::mouseRelease(s, Qt::LeftButton, {}, start + QPoint(0, -60));
    QCOMPARE(f.form->ListView1->height(), 161);
}

void TestMainWindow::shortcutsWinOverTheEditor() {
    FormFixture f;
    f.ctrl(Qt::Key_L);
    QVERIFY(f.editor());
    // Ctrl+A opens the About box rather than selecting the editor's text.
    bool aboutShown = false;
    // The key click below returns only after the About box has closed, so the code that closes it
    // must be queued beforehand and run from the box's own event loop. If the box never shows,
    // aboutShown stays false.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(f.about->isVisible());
        aboutShown = true;
        f.about->accept();
    });
    QTest::keyClick(f.editor(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(aboutShown);
    // The About box took the activation, and shortcuts reach the form only while its window is
    // active.
    f.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    // Ctrl+X closes the window rather than cutting text.
    f.ctrl(Qt::Key_L);
    QLineEdit *e = f.editor();
    QVERIFY(e);
    QTest::keyClicks(e, QStringLiteral("text"));
    // With text selected, the line edit would have something to cut, so Ctrl+X is a real conflict
    // between the editor and the menu.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier);
    QTRY_VERIFY(!f.form->isVisible());
}

void TestMainWindow::exitCloses() {
    FormFixture f;
    bool closed = false;
    f.form->OnClose = [&](TObject *, TCloseAction &) { closed = true; };
    f.ctrl(Qt::Key_X);
    // No wait here: the close runs to its end inside the key press.
    QVERIFY(closed);
    QVERIFY(!f.form->isVisible());
}

// A full stop is added after a final letter. Messages ending in a bracket, an apostrophe or a full
// stop stay as they are, and so does an empty one, which has no last character to look at.
void TestMainWindow::errorBoxAppendsFullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Cannot make a visible window modal"
                            << "Cannot make a visible window modal.";
    QTest::newRow("bracket") << "List index out of bounds (3)"
                             << "List index out of bounds (3)";
    QTest::newRow("apostrophe") << "Failed to get data for 'Tasks'"
                                << "Failed to get data for 'Tasks'";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("empty") << ""
                           << "";
}

void TestMainWindow::errorBoxAppendsFullStop() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    FormFixture f;
    // Dispatch catches the exception and reports it as a message box, which the fixture records
    // instead of showing. The count is compared first because the lines after it index the first
    // entry.
    Dispatch([&] { throw Exception(message); });
    QCOMPARE(f.messages.size(), size_t(1));
    QCOMPARE(f.messages[0].Text, shown);
    QCOMPARE(f.messages[0].Caption, QStringLiteral("Plenwick (Version 1.3)"));
    QCOMPARE(f.messages[0].Icon, QMessageBox::Critical);
    QCOMPARE(f.messages[0].Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// Generates main() with a QApplication. The .moc include after it is needed because a class with
// Q_OBJECT is defined in this source file rather than in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

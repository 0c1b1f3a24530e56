/*
 * Drives the real form with key presses, clicks and menu items, then compares the list names, the
 * tasks stored for a list and the rows shown in the task pane. Each test builds its own
 * FormFixture, adds what it needs through the form and checks the outcome step by step. Three
 * pieces of state must be kept apart: the row selected in a pane, the pane that has the focus, and
 * CurrentList, the index of the list whose tasks are shown, or -1 for none. The later keyboard and
 * drawing tests share one starting state from ThreeLists and pick a pane by name through Pane.
 */
#include "FormFixture.h"

#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>

// Adding, renaming, selecting and deleting lists and tasks in place.
class TestListsTasks : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs each private slot as a test and first calls the slot of the same name with _data
    // added, if there is one, to fill its table. Renaming one of such a pair without the other
    // leaves the test without its rows.
    void guardsDoNothingWithoutLists_data();
    void guardsDoNothingWithoutLists();
    void addListAndTasks();
    void cancelledListNameKeepsAnUnnamedList();
    void acceptingAListNameMakesItCurrent();
    void clickShowsTheListsTasks();
    void clickBelowTheRowsChangesNothing();
    void keyboardMovesDoNotChangeTheCurrentList();
    void dragSelectsWithoutMakingCurrent();
    void deleteListLeavesNoCurrentList_data();
    void deleteListLeavesNoCurrentList();
    void deleteListFromTheTaskPane();
    void cancelledNewTaskRowIsRemoved();
    void editingATaskReplacesIt();
    void emptyTaskIsATask();
    void deleteTask();
    void taskEditAcceptedByClickingAnotherList();
    void taskDeleteOutsideTheListReportsIndexError();
    void enterMakesTheHighlightedListCurrent_data();
    void enterMakesTheHighlightedListCurrent();
    void f2EditsTheHighlightedRow_data();
    void f2EditsTheHighlightedRow();
    void deleteKeyRunsTheFocusedPanesDelete_data();
    void deleteKeyRunsTheFocusedPanesDelete();
    void keysInAnOpenEditorStayThere();
    void tabMovesBetweenThePanes();
    void selectionIsDrawn_data();
    void selectionIsDrawn();
    void cutOffTextsShowInATooltip_data();
    void cutOffTextsShowInATooltip();
};

void TestListsTasks::guardsDoNothingWithoutLists_data() {
    // The key travels as int and is cast back to Qt::Key in the test. The type given to QFETCH
    // must match the column's type.
    QTest::addColumn<int>("key");
    QTest::newRow("Ctrl+T add task") << int(Qt::Key_T);
    QTest::newRow("Ctrl+E delete task") << int(Qt::Key_E);
    QTest::newRow("Ctrl+D delete list") << int(Qt::Key_D);
}

void TestListsTasks::guardsDoNothingWithoutLists() {
    QFETCH(int, key);
    FormFixture f;
    f.ctrl(Qt::Key(key));
    // Without a list there is nothing to act on, so the shortcut may leave no row in either pane,
    // no open editor and no message.
    QCOMPARE(f.form->ListView1->Items()->Count(), 0);
    QCOMPARE(f.form->listview2->Items()->Count(), 0);
    QVERIFY(!f.editor());
    QVERIFY(f.messages.empty());
}

void TestListsTasks::addListAndTasks() {
    FormFixture f;
    f.addList(QStringLiteral("Home"));
    QCOMPARE(f.lists(), QStringList{"Home"});
    QCOMPARE(CurrentList, 0);
    f.addTask(QStringLiteral("Paint fence"));
    f.addTask(QStringLiteral("Call plumber"));
    // The outer parentheses are needed: the preprocessor would otherwise take the comma inside the
    // braces as one between macro arguments.
    QCOMPARE(f.storedTasks(0), (QStringList{"Paint fence", "Call plumber"}));
    QCOMPARE(f.shownTasks(), f.storedTasks(0));
    // The context menu's items do the same as the menu bar's.
    f.form->Add1->Click();
    QVERIFY(FormFixture::type(QStringLiteral("Work")));
    QCOMPARE(f.lists(), (QStringList{"Home", "Work"}));
    QCOMPARE(CurrentList, 1);
    QCOMPARE(f.shownTasks(), QStringList{});
    f.form->AddNewTask1->Click();
    QVERIFY(FormFixture::type(QStringLiteral("Send report")));
    QCOMPARE(f.storedTasks(1), QStringList{"Send report"});
    // Checking Home again shows that the new task went to the current list, index 1, and nowhere
    // else.
    QCOMPARE(f.storedTasks(0), (QStringList{"Paint fence", "Call plumber"}));
}

void TestListsTasks::cancelledListNameKeepsAnUnnamedList() {
    FormFixture f;
    f.addList(QStringLiteral("Home"));
    f.addTask(QStringLiteral("a"));
    f.ctrl(Qt::Key_L);
    // Escape discards the typed name but not the row: the list stays at index 1 with an empty
    // name.
    QVERIFY(FormFixture::type(QStringLiteral("ignored"), Qt::Key_Escape));
    QCOMPARE(f.lists(), (QStringList{"Home", ""}));
    // Nothing is current and the task pane is empty: Ctrl+T does nothing.
    QCOMPARE(CurrentList, -1);
    QCOMPARE(f.shownTasks(), QStringList{});
    f.ctrl(Qt::Key_T);
    QVERIFY(!f.editor());
    QCOMPARE(f.form->listview2->Items()->Count(), 0);
    // The unnamed list is a list like any other.
    f.clickRow(f.form->ListView1, 1);
    QCOMPARE(CurrentList, 1);
    f.addTask(QStringLiteral("b"));
    QCOMPARE(f.storedTasks(1), QStringList{"b"});
}

void TestListsTasks::acceptingAListNameMakesItCurrent() {
    FormFixture f;
    f.addList(QStringLiteral("Home"));
    f.addTask(QStringLiteral("a"));
    f.addList(QStringLiteral("Work"));
    QCOMPARE(CurrentList, 1);
    // Accepting a name unchanged still makes its list current.
    f.clickRow(f.form->ListView1, 0);
    QCOMPARE(CurrentList, 0);
    f.form->ListView1->Items()->Item(1)->EditCaption();
    // The editor opens with the present caption, so typing the same name again is an accept
    // without a change.
    QCOMPARE(f.editor()->text(), QStringLiteral("Work"));
    QVERIFY(FormFixture::type(QStringLiteral("Work")));
    QCOMPARE(f.lists(), (QStringList{"Home", "Work"}));
    QCOMPARE(CurrentList, 1);
    QCOMPARE(f.shownTasks(), QStringList{});
}

void TestListsTasks::clickShowsTheListsTasks() {
    FormFixture f;
    f.addList(QStringLiteral("Home"));
    f.addTask(QStringLiteral("a"));
    f.addTask(QStringLiteral("b"));
    f.addList(QStringLiteral("Work"));
    f.addTask(QStringLiteral("c"));
    f.clickRow(f.form->ListView1, 0);
    QCOMPARE(CurrentList, 0);
    QCOMPARE(f.shownTasks(), (QStringList{"a", "b"}));
    // Waits out the double-click interval, so that the next click counts as a click of its own and
    // not as the second half of a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    f.clickRow(f.form->ListView1, 1);
    QCOMPARE(CurrentList, 1);
    QCOMPARE(f.shownTasks(), QStringList{"c"});
}

void TestListsTasks::clickBelowTheRowsChangesNothing() {
    FormFixture f;
    f.addList(QStringLiteral("Home"));
    f.addTask(QStringLiteral("a"));
    f.clickRow(f.form->ListView1, 0);
    QVERIFY(f.form->ListView1->Selected());
    TListView *v = f.form->ListView1;
    // Five pixels above the pane's lower edge is empty space here, as the pane holds a single row
    // at the top.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, QPoint(20, v->viewport()->height() - 5));
    // The click clears the selection but leaves CurrentList alone. The two are separate: Ctrl+D
    // goes by the selection, the shown tasks by CurrentList.
    QVERIFY(!v->Selected());
    QCOMPARE(CurrentList, 0);
    QCOMPARE(f.shownTasks(), QStringList{"a"});
    // With nothing selected, Ctrl+D deletes nothing.
    f.ctrl(Qt::Key_D);
    QCOMPARE(f.lists(), QStringList{"Home"});
}

void TestListsTasks::keyboardMovesDoNotChangeTheCurrentList() {
    FormFixture f;
    f.addList(QStringLiteral("Home"));
    f.addTask(QStringLiteral("a"));
    f.addList(QStringLiteral("Work"));
    f.clickRow(f.form->ListView1, 0);
    QTest::keyClick(f.form->ListView1, Qt::Key_Down);
    // The arrow key moves the selection to row 1 while CurrentList stays 0, so the task pane still
    // shows Home's task.
    QCOMPARE(f.form->ListView1->Selected()->Index(), 1);
    QCOMPARE(CurrentList, 0);
    QCOMPARE(f.shownTasks(), QStringList{"a"});
}

void TestListsTasks::dragSelectsWithoutMakingCurrent() {
    FormFixture f;
    f.addList(QStringLiteral("Home"));
    f.addList(QStringLiteral("Work"));
    f.addTask(QStringLiteral("w"));
    TListView *v = f.form->ListView1;
    const QPoint from = v->visualRect(v->Items()->index(0)).center();
    // The press selects row 0, but the button comes up 40 pixels lower, so this is not a click on
    // the row. Work, made current when it was added, must therefore stay current although Home is
    // now selected.
    QTest::mousePress(v->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(v->viewport(), from + QPoint(0, 40));
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, from + QPoint(0, 40));
    QCOMPARE(v->Selected()->Index(), 0);
    QCOMPARE(CurrentList, 1);
    QCOMPARE(f.shownTasks(), QStringList{"w"});
}

void TestListsTasks::deleteListLeavesNoCurrentList_data() {
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QStringList>("remaining");
    QTest::newRow("the current list, at the bottom") << 2 << QStringList{"A", "B"};
    QTest::newRow("a list above the current one") << 0 << QStringList{"B", "C"};
    QTest::newRow("a list below the current one") << 1 << QStringList{"A", "C"};
}

// Whichever list is deleted, the task pane is cleared and nothing is
// current, so no task goes to a list the user is not looking at.
void TestListsTasks::deleteListLeavesNoCurrentList() {
    QFETCH(int, deleted);
    QFETCH(QStringList, remaining);
    FormFixture f;
    // Each list gets one task, its own name in lower case, so that the tasks expected after the
    // delete can be worked out from the names that remain.
    for (const char *name : {"A", "B", "C"}) {
        f.addList(QString::fromLatin1(name));
        f.addTask(QString::fromLatin1(name).toLower());
    }
    f.clickRow(f.form->ListView1, 0);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    f.clickRow(f.form->ListView1, 2);
    QCOMPARE(CurrentList, 2);
    // Selecting a row does not make its list current, so CurrentList is still 2 when Ctrl+D
    // deletes the selected row.
    f.form->ListView1->selectRow(deleted);
    f.ctrl(Qt::Key_D);
    QCOMPARE(f.lists(), remaining);
    QCOMPARE(CurrentList, -1);
    QCOMPARE(f.shownTasks(), QStringList{});
    // With CurrentList at -1, Ctrl+T must add no row, even though two lists are left.
    f.ctrl(Qt::Key_T);
    QCOMPARE(f.form->listview2->Items()->Count(), 0);
    // Tasks must move up with their list. After deleting row 0, B is at index 0 and must still
    // hold b, and C at index 1 must hold c.
    for (int i = 0; i < remaining.size(); ++i)
        QCOMPARE(f.storedTasks(i), QStringList{remaining[i].toLower()});
}

void TestListsTasks::deleteListFromTheTaskPane() {
    FormFixture f;
    f.addList(QStringLiteral("Home"));
    f.addList(QStringLiteral("Work"));
    f.addTask(QStringLiteral("w"));
    f.form->ListView1->selectRow(0);
    // Ctrl+D takes its target from the list pane's selection even when the focus is in the task
    // pane. Home is removed here although Work is the current list.
    f.form->listview2->setFocus();
    f.ctrl(Qt::Key_D);
    QCOMPARE(f.lists(), QStringList{"Work"});
    QCOMPARE(f.shownTasks(), QStringList{});
}

void TestListsTasks::cancelledNewTaskRowIsRemoved() {
    FormFixture f;
    f.addList(QStringLiteral("Home"));
    for (const char *t : {"a", "b", "c"})
        f.addTask(QString::fromLatin1(t));
    f.ctrl(Qt::Key_T);
    // Ctrl+T adds the row before any text is accepted, so the pane has four rows while three tasks
    // are stored. Escape has to take that row away again, or pane rows and stored tasks would no
    // longer share their indexes.
    QCOMPARE(f.form->listview2->Items()->Count(), 4);
    QVERIFY(FormFixture::type(QStringLiteral("typed"), Qt::Key_Escape));
    QCOMPARE(f.shownTasks(), (QStringList{"a", "b", "c"}));
    QCOMPARE(f.storedTasks(0), (QStringList{"a", "b", "c"}));
    // The next task goes where the pane shows it.
    f.addTask(QStringLiteral("d"));
    QCOMPARE(f.storedTasks(0), (QStringList{"a", "b", "c", "d"}));
    QCOMPARE(f.shownTasks(), f.storedTasks(0));
}

void TestListsTasks::editingATaskReplacesIt() {
    FormFixture f;
    f.addList(QStringLiteral("Home"));
    f.addTask(QStringLiteral("a"));
    f.addTask(QStringLiteral("b"));
    // The new text must replace the task at the same index: a at 0 becomes A, and b stays at 1.
    f.form->listview2->Items()->Item(0)->EditCaption();
    QVERIFY(FormFixture::type(QStringLiteral("A")));
    QCOMPARE(f.storedTasks(0), (QStringList{"A", "b"}));
    QCOMPARE(f.shownTasks(), f.storedTasks(0));
    // Cancelling the edit of an existing task keeps the task and its row.
    f.form->listview2->Items()->Item(1)->EditCaption();
    QVERIFY(FormFixture::type(QStringLiteral("x"), Qt::Key_Escape));
    QCOMPARE(f.storedTasks(0), (QStringList{"A", "b"}));
    QCOMPARE(f.shownTasks(), f.storedTasks(0));
}

void TestListsTasks::emptyTaskIsATask() {
    FormFixture f;
    f.addList(QStringLiteral("Home"));
    f.addTask(QString());
    // One empty entry is not the same as no entry. Accepting an empty text stores a task, whereas
    // Escape on a new row stores none.
    QCOMPARE(f.storedTasks(0), QStringList{""});
    QCOMPARE(f.form->listview2->Items()->Count(), 1);
}

void TestListsTasks::deleteTask() {
    FormFixture f;
    f.addList(QStringLiteral("Home"));
    for (const char *t : {"a", "b", "c"})
        f.addTask(QString::fromLatin1(t));
    // With no task selected, Ctrl+E does nothing.
    f.form->listview2->clearSelection();
    f.ctrl(Qt::Key_E);
    QCOMPARE(f.storedTasks(0), (QStringList{"a", "b", "c"}));
    f.form->listview2->selectRow(1);
    f.ctrl(Qt::Key_E);
    QCOMPARE(f.storedTasks(0), (QStringList{"a", "c"}));
    QCOMPARE(f.shownTasks(), f.storedTasks(0));
    // After b is deleted, c has moved up from row 2 to row 1, so selecting row 1 again and using
    // the context menu's item removes c and leaves a.
    f.form->listview2->selectRow(1);
    f.form->DeleteTask1->Click();
    QCOMPARE(f.storedTasks(0), QStringList{"a"});
    QCOMPARE(f.shownTasks(), f.storedTasks(0));
}

void TestListsTasks::taskEditAcceptedByClickingAnotherList() {
    FormFixture f;
    f.addList(QStringLiteral("Home"));
    f.addList(QStringLiteral("Work"));
    f.ctrl(Qt::Key_T);
    // Types without Enter, so the editor is still open when the click arrives.
    QTest::keyClicks(f.editor(), QStringLiteral("w"));
    // The click takes the focus from the editor first: the text goes to
    // Work, then Home becomes current.
    f.clickRow(f.form->ListView1, 0);
    QCOMPARE(f.storedTasks(1), QStringList{"w"});
    QCOMPARE(CurrentList, 0);
    QCOMPARE(f.shownTasks(), QStringList{});
}

// The pane's own rule: a sub-item delete outside the list fails with the
// list-index error, which reaches the error box, and removes nothing.
void TestListsTasks::taskDeleteOutsideTheListReportsIndexError() {
    FormFixture f;
    f.addList(QStringLiteral("Home"));
    for (const char *t : {"a", "b", "c"})
        f.addTask(QString::fromLatin1(t));
    // A row with no task behind it, as a foreign caller could leave it.
    f.form->listview2->Items()->Add();
    f.form->listview2->selectRow(3);
    f.ctrl(Qt::Key_E);
    QCOMPARE(f.messages.size(), size_t(1));
    QCOMPARE(f.messages[0].Text, QStringLiteral("List index out of bounds (3)"));
    // The failed delete must leave the row in place as well: the pane still has four rows.
    QCOMPARE(f.form->listview2->Items()->Count(), 4);
    QCOMPARE(f.storedTasks(0), (QStringList{"a", "b", "c"}));
    // Clicking the list fills the pane again from the stored tasks, which drops the extra row.
    f.clickRow(f.form->ListView1, 0);
    QCOMPARE(f.shownTasks(), (QStringList{"a", "b", "c"}));
}

namespace {
// Lists A (tasks a1, a2), B (b1) and C (none), with A current and the
// keyboard focus in the given pane.
void ThreeLists(FormFixture &f) {
    f.addList(QStringLiteral("A"));
    f.addTask(QStringLiteral("a1"));
    f.addTask(QStringLiteral("a2"));
    f.addList(QStringLiteral("B"));
    f.addTask(QStringLiteral("b1"));
    f.addList(QStringLiteral("C"));
    // A newly added list becomes current, which is why the tasks above land in the right lists. It
    // also leaves C current at this point, so the click brings back A with a1 and a2.
    f.clickRow(f.form->ListView1, 0);
    // Keeps a caller's next click from pairing with this one as a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
}

TListView *Pane(FormFixture &f, const QString &name) {
    // Any name other than "lists" gives the task pane, so the data rows must spell that one
    // exactly.
    return name == QLatin1String("lists") ? f.form->ListView1 : f.form->listview2;
}
} // namespace

void TestListsTasks::enterMakesTheHighlightedListCurrent_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    // Qt reports the keypad's Enter as a key of its own, together with KeypadModifier, so both
    // keys need a row.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

void TestListsTasks::enterMakesTheHighlightedListCurrent() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    FormFixture f;
    ThreeLists(f);
    TListView *v = f.form->ListView1;
    QCOMPARE(CurrentList, 0);
    // The arrow moves the highlight only; Enter then acts as a click on it.
    QTest::keyClick(v, Qt::Key_Down);
    QCOMPARE(v->Selected()->Index(), 1);
    QCOMPARE(CurrentList, 0);
    QCOMPARE(f.shownTasks(), (QStringList{"a1", "a2"}));
    QTest::keyClick(v, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(CurrentList, 1);
    QCOMPARE(f.shownTasks(), QStringList{"b1"});
    // Enter picks the list and must not also start an edit of its name.
    QVERIFY(!f.editor());
    // With no row highlighted, Enter changes nothing.
    v->clearSelection();
    QTest::keyClick(v, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(CurrentList, 1);
    QCOMPARE(f.shownTasks(), QStringList{"b1"});
    QCOMPARE(f.lists(), (QStringList{"A", "B", "C"}));
}

void TestListsTasks::f2EditsTheHighlightedRow_data() {
    QTest::addColumn<QString>("pane");
    // The last three columns hold the state expected after row 1 of the pane is changed to X,
    // starting from ThreeLists.
    QTest::addColumn<QStringList>("lists");
    QTest::addColumn<QStringList>("tasksOfA");
    QTest::addColumn<QStringList>("shown");
    // A list whose name is accepted becomes the current list.
    QTest::newRow("list pane") << "lists" << QStringList{"A", "X", "C"} << QStringList{"a1", "a2"}
                               << QStringList{"b1"};
    // Editing a2 changes the stored task and its row together. A stays current, so both columns
    // are the same.
    QTest::newRow("task pane") << "tasks" << QStringList{"A", "B", "C"} << QStringList{"a1", "X"}
                               << QStringList{"a1", "X"};
}

void TestListsTasks::f2EditsTheHighlightedRow() {
    QFETCH(QString, pane);
    QFETCH(QStringList, lists);
    QFETCH(QStringList, tasksOfA);
    QFETCH(QStringList, shown);
    FormFixture f;
    ThreeLists(f);
    TListView *v = Pane(f, pane);
    v->setFocus();
    // With nothing highlighted, F2 opens no editor.
    v->clearSelection();
    QTest::keyClick(v, Qt::Key_F2);
    QVERIFY(!f.editor());
    // Row 1 is B in the list pane and a2 in the task pane.
    v->selectRow(1);
    QTest::keyClick(v, Qt::Key_F2);
    QVERIFY(f.editor());
    QVERIFY(FormFixture::type(QStringLiteral("X")));
    QCOMPARE(f.lists(), lists);
    QCOMPARE(f.storedTasks(0), tasksOfA);
    QCOMPARE(f.shownTasks(), shown);
}

void TestListsTasks::deleteKeyRunsTheFocusedPanesDelete_data() {
    // Row 1 is selected in both panes, so the focus alone decides whether B or a2 goes. Deleting B
    // also empties the shown tasks, although A was the current list, while a1 and a2 stay stored
    // under A.
    QTest::addColumn<QString>("pane");
    QTest::addColumn<QStringList>("lists");
    QTest::addColumn<QStringList>("tasksOfA");
    QTest::addColumn<QStringList>("shown");
    // The other pane's selection stays as it is: B in the list pane, a2 in
    // the task pane.
    QTest::newRow("list pane") << "lists" << QStringList{"A", "C"} << QStringList{"a1", "a2"}
                               << QStringList{};
    QTest::newRow("task pane") << "tasks" << QStringList{"A", "B", "C"} << QStringList{"a1"}
                               << QStringList{"a1"};
}

void TestListsTasks::deleteKeyRunsTheFocusedPanesDelete() {
    QFETCH(QString, pane);
    QFETCH(QStringList, lists);
    QFETCH(QStringList, tasksOfA);
    QFETCH(QStringList, shown);
    FormFixture f;
    ThreeLists(f);
    f.form->ListView1->selectRow(1);
    f.form->listview2->selectRow(1);
    TListView *v = Pane(f, pane);
    v->setFocus();
    QTest::keyClick(v, Qt::Key_Delete);
    QCOMPARE(f.lists(), lists);
    QCOMPARE(f.storedTasks(0), tasksOfA);
    QCOMPARE(f.shownTasks(), shown);
    // Shift+Delete is not Delete.
    v->selectRow(0);
    // Row 0 is selected first so that a delete would have a target: A in the list pane or a1 in
    // the task pane. Unchanged lists and tasks then show that the key was ignored, not that
    // nothing was selected.
    QTest::keyClick(v, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(f.lists(), lists);
    QCOMPARE(f.storedTasks(0), tasksOfA);
}

// Enter, F2 and Delete in an open editor edit the text, not the pane.
void TestListsTasks::keysInAnOpenEditorStayThere() {
    FormFixture f;
    ThreeLists(f);
    f.form->ListView1->setFocus();
    f.form->ListView1->selectRow(1);
    QTest::keyClick(f.form->ListView1, Qt::Key_F2);
    QLineEdit *e = f.editor();
    QVERIFY(e);
    // Home puts the cursor before the B, Delete removes it and F2 leaves the text alone, so typing
    // gives "Bee". Had Delete not reached the text, the name would be "BeeB"; had it reached the
    // pane, the list would be gone.
    QTest::keyClick(e, Qt::Key_Home);
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClick(e, Qt::Key_F2);
    QTest::keyClicks(e, QStringLiteral("Bee"));
    QTest::keyClick(e, Qt::Key_Return);
    // The editor may go away only after events have been processed, so its closing is polled for.
    QTRY_VERIFY(!f.editor());
    QCOMPARE(f.lists(), (QStringList{"A", "Bee", "C"}));
    // A rename must keep the list's tasks.
    QCOMPARE(f.storedTasks(1), QStringList{"b1"});
}

void TestListsTasks::tabMovesBetweenThePanes() {
    FormFixture f;
    ThreeLists(f);
    f.form->ListView1->setFocus();
    // Focus can arrive late, once the window has been activated, so it is polled for before the
    // next key is sent.
    QTRY_VERIFY(f.form->ListView1->hasFocus());
    QTest::keyClick(f.form->ListView1, Qt::Key_Tab);
    QTRY_VERIFY(f.form->listview2->hasFocus());
    // Qt delivers Shift+Tab as Key_Backtab with the Shift modifier, not as Key_Tab.
    QTest::keyClick(f.form->listview2, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(f.form->ListView1->hasFocus());
}

void TestListsTasks::selectionIsDrawn_data() {
    QTest::addColumn<QString>("selectedIn");
    QTest::addColumn<QString>("focusIn");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("list pane, focused") << "lists"
                                        << "lists" << true;
    // The list that Ctrl+D would delete stays marked.
    QTest::newRow("list pane, focus in the tasks") << "lists"
                                                   << "tasks" << true;
    QTest::newRow("task pane, focused") << "tasks"
                                        << "tasks" << true;
    // A task selection shows only while its pane has the focus, unlike one in the list pane.
    QTest::newRow("task pane, focus in the lists") << "tasks"
                                                   << "lists" << false;
}

void TestListsTasks::selectionIsDrawn() {
    QFETCH(QString, selectedIn);
    QFETCH(QString, focusIn);
    QFETCH(bool, drawn);
    FormFixture f;
    ThreeLists(f);
    TListView *v = Pane(f, selectedIn);
    v->selectRow(0);
    Pane(f, focusIn)->setFocus();
    QTRY_VERIFY(Pane(f, focusIn)->hasFocus());
    const QRect row = v->visualRect(v->Items()->index(0));
    // Right of the text, inside the row.
    const QPoint at(row.right() - 4, row.center().y());
    // Reads one pixel of the pane as it is painted. The captions in row 0 are as short as "A" and
    // "a1", so the point near the right edge shows the row's background: the Base colour if no
    // selection is drawn, another colour if one is.
    const QColor shown = v->viewport()->grab().toImage().pixelColor(at);
    const QColor base = v->palette().color(QPalette::Active, QPalette::Base);
    QCOMPARE(shown != base, drawn);
    // Of the data rows, this applies to the list pane's selection with the focus in the tasks. The
    // second check needs a palette whose active and inactive highlight colours differ.
    if (drawn && v != f.form->focusWidget()) {
        // The inactive colour: not the focused pane's.
        QCOMPARE(shown, v->palette().color(QPalette::Inactive, QPalette::Highlight));
        QVERIFY(shown != v->palette().color(QPalette::Active, QPalette::Highlight));
    }
}

void TestListsTasks::cutOffTextsShowInATooltip_data() {
    QTest::addColumn<QString>("pane");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("tip");
    const QString longText =
        QStringLiteral("Write to the landlord about the heating, and ask again on Monday");
    QTest::newRow("short name") << "lists"
                                << "Home" << false;
    QTest::newRow("long name") << "lists" << longText << true;
    QTest::newRow("short task") << "tasks"
                                << "milk" << false;
    QTest::newRow("long task") << "tasks" << longText << true;
    // The tooltip's text is read as HTML, so the tags and the ampersand have to be escaped to
    // appear as typed.
    QTest::newRow("markup shown as typed")
        << "tasks" << QStringLiteral("<b>bold</b> & <i>not</i> ") + longText << true;
    // The text is short, but a tip is expected for the line break, not for the width.
    QTest::newRow("line break") << "tasks"
                                << "two\nlines" << true;
}

void TestListsTasks::cutOffTextsShowInATooltip() {
    QFETCH(QString, pane);
    QFETCH(QString, text);
    QFETCH(bool, tip);
    FormFixture f;
    f.addList(QStringLiteral("Home"));
    f.addTask(QStringLiteral("milk"));
    TListView *v = Pane(f, pane);
    // Set as the store would load it: the editor takes no line break.
    v->Items()->Item(0)->SetCaption(text.toUtf8());
    // SetCaption changes the row in the pane. For a task, the stored text has to be set too, so
    // that row and list agree.
    if (pane == QLatin1String("tasks"))
        f.form->ListView1->Items()->Item(0)->SubItems().SetStrings(0, text.toUtf8());
    // A tip left from the previous data row would spoil the check, and hiding can take a moment,
    // so the test waits until it is gone.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());

    const QPoint at = v->visualRect(v->Items()->index(0)).center();
    // The help event is sent straight to the viewport instead of waiting for a hover. It carries
    // the same point twice, in viewport and in screen coordinates.
    QHelpEvent help(QEvent::ToolTip, at, v->viewport()->mapToGlobal(at));
    QApplication::sendEvent(v->viewport(), &help);
    if (!tip) {
        // sendEvent returns after the event has been handled, so the absence of a tip can be
        // checked at once.
        QVERIFY(!QToolTip::isVisible());
        return;
    }
    QTRY_VERIFY(QToolTip::isVisible());
    // Turning the tip's HTML back into plain text must give the caption exactly. Unescaped,
    // "<b>bold</b>" would come back as "bold", and a bare line break as a space.
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    QCOMPARE(shown.toPlainText(), text);
    QToolTip::hideText();
}

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included below it for
// the test to link.
QTEST_MAIN(TestListsTasks)
#include "tst_liststasks.moc"

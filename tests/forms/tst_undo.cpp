#include "FormFixture.h"

// Ctrl+Z brings back this run's deleted lists and tasks, last first.
class TestUndo : public QObject {
    Q_OBJECT
private slots:
    void undoBringsBackOneDeletion_data();
    void undoBringsBackOneDeletion();
    void undoStepsBackThroughTheRunsDeletions();
    void aListComesBackToItsSortedPlace();
    void aTaskFollowsItsRenamedList();
    void ctrlZInAnOpenEditorUndoesTyping();
    void deletingAcceptsTheOpenEditFirst_data();
    void deletingAcceptsTheOpenEditFirst();
};

namespace {
// Every list with its tasks, e.g. "A: a1, a2 | B: b1 | C:".
QString Model(const FormFixture &f) {
    QStringList lists;
    for (int i = 0; i < f.form->ListView1->Items()->Count(); ++i)
        lists << f.lists()[i] + QStringLiteral(":") +
                     (f.storedTasks(i).isEmpty()
                          ? QString()
                          : QStringLiteral(" ") + f.storedTasks(i).join(QStringLiteral(", ")));
    return lists.join(QStringLiteral(" | "));
}

// Lists A (tasks a1, a2, a3), B (b1) and C (none), with A current.
void ThreeLists(FormFixture &f) {
    f.addList(QStringLiteral("A"));
    for (const char *t : {"a1", "a2", "a3"})
        f.addTask(QString::fromLatin1(t));
    f.addList(QStringLiteral("B"));
    f.addTask(QStringLiteral("b1"));
    f.addList(QStringLiteral("C"));
    f.clickRow(f.form->ListView1, 0);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
}

void DeleteList(FormFixture &f, int row) {
    f.form->ListView1->selectRow(row);
    f.ctrl(Qt::Key_D);
}

// Deletes a task of list `list` with the Delete key in the task pane.
void DeleteTask(FormFixture &f, int list, int task) {
    f.clickRow(f.form->ListView1, list);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    f.form->listview2->setFocus();
    f.form->listview2->selectRow(task);
    QTest::keyClick(f.form->listview2, Qt::Key_Delete);
}

int SelectedRow(TListView *pane) {
    return pane->Selected() ? pane->Selected()->Index() : -1;
}
} // namespace

void TestUndo::undoBringsBackOneDeletion_data() {
    QTest::addColumn<bool>("list");
    QTest::addColumn<int>("listRow");
    QTest::addColumn<int>("taskRow");
    QTest::addColumn<QString>("deleted");
    QTest::newRow("the top list") << true << 0 << -1 << "B: b1 | C:";
    QTest::newRow("a list in the middle") << true << 1 << -1 << "A: a1, a2, a3 | C:";
    QTest::newRow("the bottom list") << true << 2 << -1 << "A: a1, a2, a3 | B: b1";
    QTest::newRow("the first task") << false << 0 << 0 << "A: a2, a3 | B: b1 | C:";
    QTest::newRow("a task in the middle") << false << 0 << 1 << "A: a1, a3 | B: b1 | C:";
    QTest::newRow("the last task") << false << 0 << 2 << "A: a1, a2 | B: b1 | C:";
    QTest::newRow("the only task") << false << 1 << 0 << "A: a1, a2, a3 | B: | C:";
}

// The deleted list or task is back at its place, its list current and
// selected with its tasks shown, and a restored task selected among them.
void TestUndo::undoBringsBackOneDeletion() {
    QFETCH(bool, list);
    QFETCH(int, listRow);
    QFETCH(int, taskRow);
    QFETCH(QString, deleted);
    FormFixture f;
    ThreeLists(f);
    const QString before = Model(f);
    if (list)
        DeleteList(f, listRow);
    else
        DeleteTask(f, listRow, taskRow);
    QCOMPARE(Model(f), deleted);

    f.ctrl(Qt::Key_Z);
    QCOMPARE(Model(f), before);
    QCOMPARE(CurrentList, listRow);
    QCOMPARE(SelectedRow(f.form->ListView1), listRow);
    QCOMPARE(f.shownTasks(), f.storedTasks(listRow));
    QCOMPARE(SelectedRow(f.form->listview2), taskRow);
    // Nothing more to bring back.
    f.ctrl(Qt::Key_Z);
    QCOMPARE(Model(f), before);
}

// Each Ctrl+Z takes back one deletion, the last first, down to the state
// before the first; what comes back is saved like any change.
void TestUndo::undoStepsBackThroughTheRunsDeletions() {
    QTemporaryDir home;
    QString start;
    {
        FormFixture f(home.path());
        ThreeLists(f);
        QStringList states{Model(f)};
        DeleteTask(f, 0, 1); // a2
        states << Model(f);
        DeleteList(f, 0); // A, with a1 and a3
        states << Model(f);
        DeleteTask(f, 0, 0); // b1 of B, now the top list
        states << Model(f);
        DeleteList(f, 1); // C
        QCOMPARE(Model(f), QStringLiteral("B:"));
        while (!states.isEmpty()) {
            f.ctrl(Qt::Key_Z);
            QCOMPARE(Model(f), states.takeLast());
            QCOMPARE(f.shownTasks(), f.storedTasks(CurrentList));
        }
        start = Model(f);
        QCOMPARE(start, QStringLiteral("A: a1, a2, a3 | B: b1 | C:"));
        f.form->Close();
        QVERIFY(!f.form->isVisible());
    }
    FormFixture again(home.path());
    QCOMPARE(Model(again), start);
    // Deletions of an earlier run are not taken back.
    again.ctrl(Qt::Key_Z);
    QCOMPARE(Model(again), start);
}

// A list deleted while the panes were unsorted comes back to its place in
// name order once "Sorted" is on.
void TestUndo::aListComesBackToItsSortedPlace() {
    FormFixture f;
    for (const char *name : {"gamma", "alpha", "beta"})
        f.addList(QString::fromLatin1(name));
    DeleteList(f, 0);
    f.action("Sorted1")->trigger();
    QCOMPARE(f.lists(), (QStringList{"alpha", "beta"}));
    f.ctrl(Qt::Key_Z);
    QCOMPARE(f.lists(), (QStringList{"alpha", "beta", "gamma"}));
    QCOMPARE(CurrentList, 2);
    QCOMPARE(SelectedRow(f.form->ListView1), 2);
}

// A task comes back to the list it was deleted from, wherever that list
// moved and whatever it is called now.
void TestUndo::aTaskFollowsItsRenamedList() {
    FormFixture f;
    ThreeLists(f);
    f.action("Sorted1")->trigger();
    DeleteTask(f, 0, 2); // a3
    f.form->ListView1->Items()->Item(0)->EditCaption();
    QVERIFY(FormFixture::type(QStringLiteral("Z")));
    QCOMPARE(Model(f), QStringLiteral("B: b1 | C: | Z: a1, a2"));
    f.ctrl(Qt::Key_Z);
    QCOMPARE(Model(f), QStringLiteral("B: b1 | C: | Z: a1, a2, a3"));
    QCOMPARE(CurrentList, 2);
    QCOMPARE(f.shownTasks(), (QStringList{"a1", "a2", "a3"}));
    QCOMPARE(SelectedRow(f.form->listview2), 2);
}

void TestUndo::ctrlZInAnOpenEditorUndoesTyping() {
    FormFixture f;
    ThreeLists(f);
    DeleteList(f, 1);
    f.ctrl(Qt::Key_L);
    QLineEdit *e = f.editor();
    QVERIFY(e);
    QTest::keyClicks(e, QStringLiteral("abc"));
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(e->text().size() < 3);
    QCOMPARE(f.lists(), (QStringList{"A", "C", ""}));
    QVERIFY(FormFixture::type(QStringLiteral("D")));
    // Once the editor is closed, Ctrl+Z brings B back.
    f.ctrl(Qt::Key_Z);
    QCOMPARE(f.lists(), (QStringList{"A", "B", "C", "D"}));
}

void TestUndo::deletingAcceptsTheOpenEditFirst_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("undone");
    const QString renamedA = QStringLiteral("A (x): a1, a2, a3 | B: b1 | C:");
    const QString changedA2 = QStringLiteral("A: a1, a2 (x), a3 | B: b1 | C:");
    QTest::newRow("list renamed, Ctrl+D") << "list" << "Ctrl+D" << "B: b1 | C:" << renamedA;
    QTest::newRow("list renamed, the pane's menu")
        << "list" << "DeleteItem1" << "B: b1 | C:" << renamedA;
    QTest::newRow("task changed, Ctrl+E")
        << "task" << "Ctrl+E" << "A: a1, a3 | B: b1 | C:" << changedA2;
    QTest::newRow("task changed, the pane's menu")
        << "task" << "DeleteTask1" << "A: a1, a3 | B: b1 | C:" << changedA2;
    QTest::newRow("task changed, Ctrl+D deletes its list")
        << "task" << "Ctrl+D" << "B: b1 | C:" << changedA2;
    QTest::newRow("new task typed, Ctrl+E")
        << "new task" << "Ctrl+E" << "A: a1, a2, a3 | B: b1 | C:"
        << "A: a1, a2, a3, (x) | B: b1 | C:";
}

// A deletion while an edit is open takes what was typed first, as a click
// elsewhere would, so that Ctrl+Z brings it back with the rest.
void TestUndo::deletingAcceptsTheOpenEditFirst() {
    QFETCH(QString, edit);
    QFETCH(QString, command);
    QFETCH(QString, deleted);
    QFETCH(QString, undone);
    FormFixture f;
    ThreeLists(f);
    if (edit == QLatin1String("list")) {
        f.form->ListView1->setFocus();
        f.form->ListView1->selectRow(0);
        QTest::keyClick(f.form->ListView1, Qt::Key_F2);
    } else if (edit == QLatin1String("task")) {
        f.form->listview2->setFocus();
        f.form->listview2->selectRow(1);
        QTest::keyClick(f.form->listview2, Qt::Key_F2);
    } else {
        f.ctrl(Qt::Key_T);
    }
    QLineEdit *editor = f.editor();
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, edit == QLatin1String("new task") ? "(x)" : " (x)");
    if (command.startsWith(QLatin1String("Ctrl+")))
        QTest::keyClick(editor, command == QLatin1String("Ctrl+D") ? Qt::Key_D : Qt::Key_E,
                        Qt::ControlModifier);
    else
        f.action(qPrintable(command))->trigger();
    QCOMPARE(Model(f), deleted);
    QVERIFY(!f.form->ListView1->IsEditing() && !f.form->listview2->IsEditing());
    f.ctrl(Qt::Key_Z);
    QCOMPARE(Model(f), undone);
}

QTEST_MAIN(TestUndo)
#include "tst_undo.moc"

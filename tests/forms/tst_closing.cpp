/*
 * Ends the program while an in-place editor still holds typed text, then checks what reached the
 * store. Each data row pairs a way of closing with an edit and names the lists and tasks expected
 * afterwards. The test runs two fixtures in turn over one data folder: the first makes the edit
 * and closes, the second starts afresh and shows what was saved. The first must be gone before the
 * second is built, as both set the same global window pointers and message box hook.
 */
#include "FormFixture.h"

#include <QTemporaryDir>

// Closing the program while an in-place edit is open: the edit is accepted
// as losing the focus accepts it, and then saved.
class TestClosing : public QObject {
    Q_OBJECT
private slots:
    void openEditIsKeptAtTheClose_data();
    void openEditIsKeptAtTheClose();
};

namespace {
enum class Way { ExitMenu, CtrlX, CloseButton, SessionEnd };
enum class Edit { NewTask, NewList, RenamedList, ChangedTask };
} // namespace

void TestClosing::openEditIsKeptAtTheClose_data() {
    QTest::addColumn<Way>("way");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("lists");
    QTest::addColumn<QStringList>("tasks");
    const struct {
        const char *name;
        Way way;
    } ways[] = {{"File > Exit", Way::ExitMenu},
                {"Ctrl+X in the editor", Way::CtrlX},
                {"close button", Way::CloseButton},
                {"end of the session", Way::SessionEnd}};
    // Four ways times six edits make 24 rows. Each run starts from the list Home with the task
    // "a", so a row expects that state with one edit applied, or unchanged where an empty new task
    // is dropped.
    for (const auto &w : ways) {
        QTest::addRow("%s, new task", w.name) << w.way << Edit::NewTask << "typed"
                                              << QStringList{"Home"} << QStringList{"a", "typed"};
        // As Escape would: nobody meant to add an empty task.
        QTest::addRow("%s, new task with nothing typed", w.name)
            << w.way << Edit::NewTask << "" << QStringList{"Home"} << QStringList{"a"};
        QTest::addRow("%s, new list", w.name) << w.way << Edit::NewList << "typed"
                                              << QStringList{"Home", "typed"} << QStringList{"a"};
        QTest::addRow("%s, renamed list", w.name) << w.way << Edit::RenamedList << "typed"
                                                  << QStringList{"typed"} << QStringList{"a"};
        QTest::addRow("%s, changed task", w.name) << w.way << Edit::ChangedTask << "typed"
                                                  << QStringList{"Home"} << QStringList{"typed"};
        // A task emptied on purpose is kept empty.
        QTest::addRow("%s, task emptied", w.name)
            << w.way << Edit::ChangedTask << "" << QStringList{"Home"} << QStringList{""};
    }
}

void TestClosing::openEditIsKeptAtTheClose() {
    QFETCH(Way, way);
    QFETCH(Edit, edit);
    QFETCH(QString, typed);
    QFETCH(QStringList, lists);
    QFETCH(QStringList, tasks);
    QTemporaryDir home;
    {
        FormFixture f(home.path());
        f.addList(QStringLiteral("Home"));
        f.addTask(QStringLiteral("a"));
        switch (edit) {
        case Edit::NewTask:
            f.ctrl(Qt::Key_T);
            break;
        case Edit::NewList:
            f.ctrl(Qt::Key_L);
            break;
        case Edit::RenamedList:
            f.form->ListView1->Items()->Item(0)->EditCaption();
            break;
        case Edit::ChangedTask:
            f.form->listview2->Items()->Item(0)->EditCaption();
            break;
        }
        QLineEdit *editor = f.editor();
        QVERIFY(editor);
        // With everything selected, the first key replaces the old text: "a" becomes "typed", not
        // "atyped". An empty string sends no keys, so that case needs Backspace to clear the
        // selection.
        editor->selectAll();
        if (typed.isEmpty())
            QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, typed);
        // Typed but neither accepted nor cancelled.
        QVERIFY(editor->isVisible());
        switch (way) {
        case Way::ExitMenu:
            f.action("Exit1")->trigger();
            break;
        case Way::CtrlX:
            // Sent to the editor, where a line edit's own meaning of Ctrl+X is Cut; the row passes
            // only if the window closes all the same.
            QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
            break;
        case Way::CloseButton:
            f.form->close();
            break;
        case Way::SessionEnd:
            f.form->EndSession();
            break;
        }
        QVERIFY(f.messages.empty());
        // The session's end may leave the window visible; the other three ways must hide it.
        if (way != Way::SessionEnd)
            QVERIFY(!f.form->isVisible());
    }
    FormFixture f(home.path());
    QCOMPARE(f.lists(), lists);
    QCOMPARE(f.storedTasks(0), tasks);
}

QTEST_MAIN(TestClosing)
#include "tst_closing.moc"

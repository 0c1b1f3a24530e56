/*
 * Drives the main form through its menu actions, keys and clicks, and checks that sorting and the
 * stay-on-top switch leave the user's data and place intact. Every test makes its own FormFixture,
 * so no state of a form carries over. CurrentList is a row number, so it has to change whenever
 * sorting moves the current list; the tests confirm this by adding tasks and looking at where they
 * are stored. The about box is modal and blocks the call that opens it, so those tests queue a
 * zero timer beforehand to act while it is open.
 */
#include "FormFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

// "Sorted", "Sort List" and "Stay On Top"; and the About box.
class TestViewOptions : public QObject {
    Q_OBJECT
private slots:
    void sortedReordersAtOnceAndOffLeavesTheOrder();
    void sortedRenameMovesTheListAndKeepsItCurrent();
    void sortedNewListIsEditedAtTheBottom();
    void switchingSortedOnKeepsTheCurrentList();
    void sortListIsGreyedAndFollowsSorted();
    void stayOnTopKeepsEverything();
    void aboutBox();
    void aboutBoxTwiceReportsAnError();
};

// Gives each list one task named after it, e.g. "beta" gets "beta task", so that a test can tell
// whether the tasks moved along with their list.
static void addLists(FormFixture &f, const QStringList &names) {
    for (const QString &name : names) {
        f.addList(name);
        f.addTask(name + QStringLiteral(" task"));
    }
}

void TestViewOptions::sortedReordersAtOnceAndOffLeavesTheOrder() {
    FormFixture f;
    addLists(f, {"beta", "Alpha", "gamma"});
    f.action("Sorted1")->trigger();
    QVERIFY(f.form->Sorted1->Checked());
    QVERIFY(f.form->SortList1->Checked());
    QVERIFY(f.action("SortList1")->isChecked());
    QCOMPARE(f.form->ListView1->SortType(), stText);
    QCOMPARE(f.lists(), (QStringList{"Alpha", "beta", "gamma"}));
    // Each list keeps its tasks.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(f.storedTasks(i), QStringList{f.lists()[i] + " task"});
    f.action("Sorted1")->trigger();
    QVERIFY(!f.form->Sorted1->Checked());
    QVERIFY(!f.form->SortList1->Checked());
    QCOMPARE(f.form->ListView1->SortType(), stNone);
    // "a" would sort to the top. Staying last shows that sorting is off, while the other three
    // keep the order it gave them.
    f.addList(QStringLiteral("a"));
    QCOMPARE(f.lists(), (QStringList{"Alpha", "beta", "gamma", "a"}));
}

void TestViewOptions::sortedRenameMovesTheListAndKeepsItCurrent() {
    FormFixture f;
    addLists(f, {"Alpha", "beta", "gamma"});
    f.action("Sorted1")->trigger();
    f.clickRow(f.form->ListView1, 0);
    // Lets the double-click time pass, so that the next click counts as a new single click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // Clicking the selected row's caption opens its editor.
    f.clickRow(f.form->ListView1, 0);
    // The editor opens some time after the click, so the test polls for it.
    QTRY_VERIFY(f.editor());
    QVERIFY(FormFixture::type(QStringLiteral("zeta")));
    QCOMPARE(f.lists(), (QStringList{"beta", "gamma", "zeta"}));
    QCOMPARE(f.storedTasks(2), QStringList{"Alpha task"});
    // The list went from row 0 to row 2. Had CurrentList stayed 0, it would now mean "beta", and
    // the task added below would land there.
    QCOMPARE(CurrentList, 2);
    QCOMPARE(f.shownTasks(), QStringList{"Alpha task"});
    // A task added now goes to the renamed list, which the pane shows.
    f.addTask(QStringLiteral("more"));
    QCOMPARE(f.storedTasks(2), (QStringList{"Alpha task", "more"}));
}

void TestViewOptions::sortedNewListIsEditedAtTheBottom() {
    FormFixture f;
    f.action("Sorted1")->trigger();
    addLists(f, {"b", "c"});
    f.ctrl(Qt::Key_L);
    QCOMPARE(f.form->ListView1->Items()->Count(), 3);
    // The editor is a child of the pane's viewport, and the viewport is a child of the pane.
    QCOMPARE(f.editor()->parentWidget()->parentWidget(), f.form->ListView1);
    // Esc ends the edit but the new row stays, without a name and still at the bottom.
    QVERIFY(FormFixture::type(QStringLiteral("x"), Qt::Key_Escape));
    QCOMPARE(f.lists(), (QStringList{"b", "c", ""}));
    // The next accepted name re-sorts all rows: the unnamed list goes first.
    f.addList(QStringLiteral("a"));
    QCOMPARE(f.lists(), (QStringList{"", "a", "b", "c"}));
    // "a" is the list just added and stands below the unnamed one, hence row 1.
    QCOMPARE(CurrentList, 1);
}

void TestViewOptions::switchingSortedOnKeepsTheCurrentList() {
    FormFixture f;
    addLists(f, {"gamma", "beta", "alpha"});
    f.clickRow(f.form->ListView1, 0);
    QCOMPARE(f.shownTasks(), QStringList{"gamma task"});
    f.action("Sorted1")->trigger();
    // "gamma" was at row 0 and the order is now alpha, beta, gamma. The task added next must
    // follow it to row 2.
    QCOMPARE(CurrentList, 2);
    f.addTask(QStringLiteral("g2"));
    QCOMPARE(f.storedTasks(2), (QStringList{"gamma task", "g2"}));
    QCOMPARE(f.shownTasks(), f.storedTasks(2));
}

void TestViewOptions::sortListIsGreyedAndFollowsSorted() {
    FormFixture f;
    addLists(f, {"b", "a"});
    // A click on the greyed command must change neither its check mark nor the order; only
    // "Sorted" moves both.
    f.form->SortList1->Click();
    QVERIFY(!f.form->SortList1->Checked());
    QCOMPARE(f.lists(), (QStringList{"b", "a"}));
    f.action("Sorted1")->trigger();
    QCOMPARE(f.form->SortList1->Checked(), f.form->Sorted1->Checked());
}

void TestViewOptions::stayOnTopKeepsEverything() {
    FormFixture f;
    const QString longText(300, QLatin1Char('x'));
    addLists(f, {"Home", longText});
    f.addTask(longText);
    f.clickRow(f.form->ListView1, 1);
    const QStringList lists = f.lists();
    const QStringList tasks = f.storedTasks(1);
    const QStringList shown = f.shownTasks();
    const int current = CurrentList;
    const QRect bounds = f.form->Bounds();
    // The window manager moves the same native window between the bands: a
    // new one, made right after the window was framed, took GNOME Shell down.
    const QWindow *native = f.form->windowHandle();
    const WId id = native->winId();

    // The form starts on top, so the first trigger switches that off and the second switches it on
    // again.
    f.action("StayOnTop1")->trigger();
    QVERIFY(!f.form->StayOnTop1->Checked());
    QCOMPARE(f.form->FormStyle(), fsNormal);
    QVERIFY(!(f.form->windowFlags() & Qt::WindowStaysOnTopHint));
    // The widget keeps its window flags apart from those of its native window, so both have to be
    // checked after each switch.
    QVERIFY(!(native->flags() & Qt::WindowStaysOnTopHint));
    QVERIFY(f.form->isVisible());
    f.action("StayOnTop1")->trigger();
    QVERIFY(f.form->StayOnTop1->Checked());
    QCOMPARE(f.form->FormStyle(), fsStayOnTop);
    QVERIFY(f.form->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(native->flags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(f.form->windowHandle(), native);
    QCOMPARE(f.form->windowHandle()->winId(), id);

    QVERIFY(f.form->isVisible());
    QCOMPARE(f.lists(), lists);
    QCOMPARE(f.storedTasks(1), tasks);
    QCOMPARE(f.shownTasks(), shown);
    QCOMPARE(CurrentList, current);
    // The window manager may report the position late, so the bounds get time to settle.
    QTRY_COMPARE(f.form->Bounds(), bounds);
    QCOMPARE(f.activations, 1);
}

void TestViewOptions::aboutBox() {
    FormFixture f;
    Tovandleabout *box = f.about.get();
    QCOMPARE(box->windowTitle(), QStringLiteral("About"));
    QCOMPARE(box->size(), QSize(394, 200));
    QCOMPARE(box->Label1->text(), QStringLiteral("Plenwick"));
    QCOMPARE(box->Label2->text(), QStringLiteral("Software"));
    QCOMPARE(box->Label3->text(), QStringLiteral("Visit Our Website"));
    QCOMPARE(box->Label5->text(), QStringLiteral("Email us"));
    QCOMPARE(box->Image1->pixmap().size(), QSize(96, 19));
    QCOMPARE(box->Button1->geometry(), QRect(312, 6, 75, 25));

    // First shown centred; Esc leaves it open, Enter closes it.
    QPoint firstPlace;
    bool escapeKeptItOpen = false;
    // Queued before the box opens: Ctrl+A returns only once the box is closed, and until then this
    // runs inside the box's own event loop.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(box->isVisible());
        firstPlace = box->pos();
        QTest::keyClick(box, Qt::Key_Escape);
        // Kept in a variable and checked after the box has closed, because a failed check in here
        // would leave only the lambda and not the test.
        escapeKeptItOpen = box->isVisible();
        QTest::keyClick(box->Button1, Qt::Key_Return);
    });
    f.ctrl(Qt::Key_A);
    QVERIFY(escapeKeptItOpen);
    QVERIFY(!box->isVisible());
    const QRect screen = box->screen()->geometry();
    // On a screen of 1920 by 1080, for example, the box of 394 by 200 belongs at (763, 440).
    QCOMPARE(firstPlace,
             QPoint((screen.width() - box->width()) / 2, (screen.height() - box->height()) / 2));

    // Shown again, it stands where the user left it.
    box->move(40, 50);
    QPoint secondPlace;
    // Opening the box blocks again, so the second visit needs a timer of its own.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(box->isVisible());
        secondPlace = box->pos();
        box->Button1->click();
    });
    f.form->About1->Click();
    QCOMPARE(secondPlace, QPoint(40, 50));
}

void TestViewOptions::aboutBoxTwiceReportsAnError() {
    FormFixture f;
    // Runs while the first "About" is still waiting for its box. The second command must fail with
    // a message, and accept() then closes the box so that the first one can return.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(f.about->isVisible());
        // The tray menu's "About" while the box is open.
        f.action("About1")->trigger();
        f.about->accept();
    });
    f.action("About3")->trigger();
    // Exactly one message: the first opening reports nothing, the second reports the error.
    QCOMPARE(f.messages.size(), size_t(1));
    QCOMPARE(f.messages[0].Text, QStringLiteral("Cannot make a visible window modal."));
}

QTEST_MAIN(TestViewOptions)
#include "tst_viewoptions.moc"

#include "Exception.h"
#include "TListView.h"

#include <QTest>

// The pane's rows: what the commands rely on.
class TestListItems : public QObject {
    Q_OBJECT
private slots:
    void subItemDeleteOutsideRaisesListError_data();
    void subItemDeleteOutsideRaisesListError();
    void addAppendsWithoutSortingAndSetCaptionSorts();
    void rowsKnowTheirPositionAfterMoves();
    void sortingOffKeepsTheOrder();
};

void TestListItems::subItemDeleteOutsideRaisesListError_data() {
    QTest::addColumn<int>("index");
    QTest::newRow("count") << 2;
    QTest::newRow("negative") << -1;
    QTest::newRow("far") << 1000;
}

void TestListItems::subItemDeleteOutsideRaisesListError() {
    QFETCH(int, index);
    TListView view;
    TListItem *row = view.Items()->Add();
    row->SubItems().Add("a");
    row->SubItems().Add("b");
    try {
        row->SubItems().Delete(index);
        QFAIL("no error raised");
    } catch (const EListError &e) {
        QCOMPARE(e.Message(), QStringLiteral("List index out of bounds (%1)").arg(index));
    }
    QCOMPARE(row->SubItems().Count(), 2);
}

void TestListItems::addAppendsWithoutSortingAndSetCaptionSorts() {
    TListView view;
    view.SetSortType(stText);
    TListItems *rows = view.Items();
    rows->Add()->SetCaption("b");
    rows->Add()->SetCaption("a");
    TListItem *added = rows->Add();
    QCOMPARE(added->Index(), 2);
    QCOMPARE(rows->Item(0)->Caption(), QByteArray("a"));
    added->SetCaption("0");
    QCOMPARE(added->Index(), 0);
    QVERIFY(!rows->Item(3));
    QVERIFY(!rows->Item(-1));
}

void TestListItems::rowsKnowTheirPositionAfterMoves() {
    TListView view;
    TListItems *rows = view.Items();
    QList<TListItem *> added;
    for (const char *c : {"d", "c", "b", "a"}) {
        added << rows->Add();
        added.back()->SetCaption(c);
        added.back()->SubItems().Add(QByteArray(c) + " task");
    }
    rows->Delete(0);
    QCOMPARE(added[3]->Index(), 2);
    view.SetSortType(stText);
    QCOMPARE(added[3]->Index(), 0);
    QCOMPARE(added[1]->Index(), 2);
    QCOMPARE(rows->Item(0)->SubItems().Strings(0), QByteArray("a task"));
}

void TestListItems::sortingOffKeepsTheOrder() {
    TListView view;
    view.SetSortType(stText);
    for (const char *c : {"b", "a"})
        view.Items()->Add()->SetCaption(c);
    view.SetSortType(stNone);
    view.Items()->Add()->SetCaption("0");
    QCOMPARE(view.Items()->Item(0)->Caption(), QByteArray("a"));
    QCOMPARE(view.Items()->Item(2)->Caption(), QByteArray("0"));
}

QTEST_MAIN(TestListItems)
#include "tst_listitems.moc"

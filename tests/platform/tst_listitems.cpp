/*
 * Tests the rows behind the list pane without the main form: a TListView, its TListItems, and the
 * sub-items each row carries. Captions are bytes, and with stText set, giving a row a caption puts
 * it in the order of NameOrder::Compare, while adding a row does not. Rows keep their identity
 * when they move, so the tests hold on to TListItem pointers and check each row's Index() against
 * its real place. Positions outside the range are treated differently by each call: Item() and
 * Take() return null, a row's Insert() clamps, and the sub-items' Insert() and Delete() raise
 * EListError.
 */
#include "Exception.h"
#include "NameOrder.h"
#include "TListView.h"

#include <QAbstractItemModelTester>
#include <QTest>

#include <algorithm>

// The pane's rows: what the commands rely on.
class TestListItems : public QObject {
    Q_OBJECT
private slots:
    void subItemDeleteOutsideRaisesListError_data();
    void subItemDeleteOutsideRaisesListError();
    void addAppendsWithoutSortingAndSetCaptionSorts();
    void rowsKnowTheirPositionAfterMoves();
    void sortingOffKeepsTheOrder();
    void renameWhileSortedGivesTheFullStableSort_data();
    void renameWhileSortedGivesTheFullStableSort();
    void takenRowComesBackWithItsSubItems_data();
    void takenRowComesBackWithItsSubItems();
    void subItemInsert_data();
    void subItemInsert();
    void paneDrawsTheStartOfALongCaption_data();
    void paneDrawsTheStartOfALongCaption();
};

void TestListItems::subItemDeleteOutsideRaisesListError_data() {
    QTest::addColumn<int>("index");
    // The row below has two sub-items, so 0 and 1 are valid and 2 is the first index outside.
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
    // The failed call must leave both sub-items in place.
    QCOMPARE(row->SubItems().Count(), 2);
}

void TestListItems::addAppendsWithoutSortingAndSetCaptionSorts() {
    TListView view;
    view.SetSortType(stText);
    TListItems *rows = view.Items();
    rows->Add()->SetCaption("b");
    rows->Add()->SetCaption("a");
    // An empty name sorts before "a" and "b", yet the new row stays last until it is given a
    // caption.
    TListItem *added = rows->Add();
    QCOMPARE(added->Index(), 2);
    QCOMPARE(rows->Item(0)->Caption(), QByteArray("a"));
    added->SetCaption("0");
    // "0" sorts before the letters, so naming the row moves it from 2 to 0. The pointer from Add()
    // still refers to it.
    QCOMPARE(added->Index(), 0);
    QVERIFY(!rows->Item(3));
    QVERIFY(!rows->Item(-1));
}

void TestListItems::rowsKnowTheirPositionAfterMoves() {
    TListView view;
    TListItems *rows = view.Items();
    // Holds the rows in the order they were added: d, c, b, a at 0 to 3. This list doesn't change
    // when the pane does, so it shows where each row went.
    QList<TListItem *> added;
    for (const char *c : {"d", "c", "b", "a"}) {
        added << rows->Add();
        added.back()->SetCaption(c);
        added.back()->SubItems().Add(QByteArray(c) + " task");
    }
    // Removes "d", so added[0] must not be used from here on. The others move up by one, "a" from
    // 3 to 2.
    rows->Delete(0);
    QCOMPARE(added[3]->Index(), 2);
    view.SetSortType(stText);
    // Sorting turns c, b, a into a, b, c: "a" goes from 2 to 0 and "c", which is added[1], from 0
    // to 2.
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
    // "0" would sort to the top, so finding it at row 2 shows that sorting is off, while "a" and
    // "b" keep their sorted order.
    view.Items()->Add()->SetCaption("0");
    QCOMPARE(view.Items()->Item(0)->Caption(), QByteArray("a"));
    QCOMPARE(view.Items()->Item(2)->Caption(), QByteArray("0"));
}

void TestListItems::takenRowComesBackWithItsSubItems_data() {
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<int>("taken");
    QTest::addColumn<int>("putAt");
    // `without` and `after` are the one-letter captions run together, as they stand once the row
    // is taken and once it is back.
    QTest::addColumn<QByteArray>("without");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("middle, back at its place")
        << false << 1 << 1 << QByteArray("ac") << QByteArray("abc");
    QTest::newRow("top, back at the top")
        << false << 0 << 0 << QByteArray("bc") << QByteArray("abc");
    // Only two rows are left, so 99 is cut down to 2 and "a" goes behind "c".
    QTest::newRow("past the end goes last")
        << false << 0 << 99 << QByteArray("bc") << QByteArray("bca");
    // With "c" taken, -5 is raised to 0 and "c" goes before "a".
    QTest::newRow("negative goes first")
        << false << 2 << -5 << QByteArray("ab") << QByteArray("cab");
    // The asked place, 2, is ignored while sorting is on: "a" goes back to row 0.
    QTest::newRow("sorted: to its place in name order")
        << true << 0 << 2 << QByteArray("bc") << QByteArray("abc");
    QTest::newRow("sorted: the last one")
        << true << 2 << 0 << QByteArray("ab") << QByteArray("abc");
}

void TestListItems::takenRowComesBackWithItsSubItems() {
    QFETCH(bool, sorted);
    QFETCH(int, taken);
    QFETCH(int, putAt);
    QFETCH(QByteArray, without);
    QFETCH(QByteArray, after);
    TListView view;
    TListItems *rows = view.Items();
    // Made before the first row is added, so that it watches every insertion, removal and sort. A
    // model signal that doesn't match the change fails the test.
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (const char *name : {"a", "b", "c"}) {
        TListItem *row = rows->Add();
        row->SetCaption(name);
        row->SubItems().Add(AnsiString(name) + "1");
    }
    view.SetSortType(sorted ? stText : stNone);
    const auto order = [rows] {
        QByteArray names;
        for (int i = 0; i < rows->Count(); ++i)
            names += rows->Item(i)->Caption();
        return names;
    };
    // Take() hands the row over to the caller together with its sub-items, and Insert() takes
    // ownership back.
    std::unique_ptr<TListItem> row = rows->Take(taken);
    QVERIFY(row);
    QCOMPARE(order(), without);
    // Copied now, because `row` is empty once it has been moved into Insert().
    const AnsiString name = row->Caption();
    TListItem *back = rows->Insert(putAt, std::move(row));
    QCOMPARE(order(), after);
    QCOMPARE(back->Caption(), name);
    // Each caption is a single letter, so its position in `after` is also its row number.
    QCOMPARE(back->Index(), int(after.indexOf(name)));
    QCOMPARE(back->SubItems().List(), QList<AnsiString>{name + "1"});
    // All three rows are back, so Count() is the first position past the end.
    QVERIFY(!rows->Take(rows->Count()));
    QVERIFY(!rows->Take(-1));
}

void TestListItems::subItemInsert_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("after"); // empty: the list-index error
    QTest::newRow("first") << 0 << QByteArray("xab");
    QTest::newRow("between") << 1 << QByteArray("axb");
    // An index equal to the count is allowed here and appends, whereas Delete() raises the error
    // for it.
    QTest::newRow("after the last") << 2 << QByteArray("abx");
    QTest::newRow("past the end") << 3 << QByteArray();
    QTest::newRow("negative") << -1 << QByteArray();
}

void TestListItems::subItemInsert() {
    QFETCH(int, index);
    QFETCH(QByteArray, after);
    TStrings strings;
    strings.Add("a");
    strings.Add("b");
    try {
        strings.Insert(index, "x");
        // Reached only when nothing was raised, so the row must be one that expects a result.
        QVERIFY(!after.isEmpty());
    } catch (const EListError &e) {
        QVERIFY(after.isEmpty());
        QCOMPARE(e.Message(), QStringLiteral("List index out of bounds (%1)").arg(index));
    }
    QByteArray joined;
    for (const AnsiString &s : strings.List())
        joined += s;
    // After an error the strings must be just as they were, "ab".
    QCOMPARE(joined, after.isEmpty() ? QByteArray("ab") : after);
}


void TestListItems::renameWhileSortedGivesTheFullStableSort_data() {
    QTest::addColumn<QStringList>("names");
    // Rows added after the names, left unnamed at the end (out of order).
    QTest::addColumn<int>("unnamed");
    // Counts rows in the pane once it is filled, unnamed ones included, not entries of `names`.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("rename");
    QTest::newRow("to the front") << QStringList{"b", "c", "d"} << 0 << 2 << "a";
    QTest::newRow("to the end") << QStringList{"b", "c", "d"} << 0 << 0 << "z";
    QTest::newRow("stays") << QStringList{"b", "c", "d"} << 0 << 1 << "cc";
    QTest::newRow("only row") << QStringList{"a"} << 0 << 0 << "b";
    QTest::newRow("down to equal names, stays before them")
        << QStringList{"a", "m", "m", "m", "z"} << 0 << 0 << "m";
    // "z" comes from below the three rows named "m" and so ends as the last of the four; in the
    // row above, "a" comes from the top and ends as the first.
    QTest::newRow("up to equal names, stays after them")
        << QStringList{"a", "m", "m", "m", "z"} << 0 << 4 << "m";
    QTest::newRow("among equal names, keeps its place")
        << QStringList{"a", "m", "m", "q", "z"} << 0 << 3 << "m";
    QTest::newRow("same name again") << QStringList{"a", "m", "m", "z"} << 0 << 2 << "m";
    QTest::newRow("lower case before capital") << QStringList{"a", "B", "c"} << 0 << 2 << "b";
    QTest::newRow("outside ASCII")
        << QStringList{"apple", "zebra", "\u00e9t\u00e9"} << 0 << 1 << "\u00c4pfel";
    QTest::newRow("empty name first") << QStringList{"a", "b"} << 0 << 1 << "";
    // Before the rename the pane holds b, c and two unnamed rows. Moving only the renamed row
    // would leave the other unnamed one at the bottom, but the full sort gives unnamed, a, b, c.
    QTest::newRow("unnamed rows at the end: all re-sorted")
        << QStringList{"b", "c"} << 2 << 3 << "a";
    QTest::newRow("unnamed row at the end, another renamed")
        << QStringList{"b", "c", "d"} << 1 << 0 << "e";
}

// Renaming one row of a sorted pane moves rows exactly as sorting them all
// again, stably, would: the same rows (not only the same names) in the same
// order, each knowing its new place.
void TestListItems::renameWhileSortedGivesTheFullStableSort() {
    QFETCH(QStringList, names);
    QFETCH(int, unnamed);
    QFETCH(int, row);
    QFETCH(QString, rename);
    TListView view;
    view.SetSortType(stText);
    TListItems *rows = view.Items();
    for (const QString &name : names)
        rows->Add()->SetCaption(name.toUtf8());
    for (int i = 0; i < unnamed; ++i)
        rows->Add();

    // Taken before the rename, because a stable sort leaves equal names in the order they had
    // until then.
    std::vector<TListItem *> expected;
    for (int i = 0; i < rows->Count(); ++i)
        expected.push_back(rows->Item(i));
    TListItem *renamed = rows->Item(row);
    renamed->SetCaption(rename.toUtf8());
    // Sorts after the rename, as the comparison reads the captions as they are now. The order
    // comes from the same NameOrder::Compare as the pane's, so this test checks how rows move, not
    // which name ought to come first.
    std::stable_sort(expected.begin(), expected.end(), [](TListItem *a, TListItem *b) {
        return NameOrder::Compare(a->Caption(), b->Caption()) < 0;
    });

    QCOMPARE(rows->Count(), int(expected.size()));
    for (int i = 0; i < rows->Count(); ++i) {
        // Compares pointers, which tells rows with equal names apart.
        QCOMPARE(rows->Item(i), expected[size_t(i)]);
        QCOMPARE(rows->Item(i)->Index(), i);
    }
}

void TestListItems::paneDrawsTheStartOfALongCaption_data() {
    // The limit counts bytes of UTF-8, not characters, so a cut can fall inside a character; the
    // rows below place one on either side of it.
    const qsizetype limit = TListItems::ShownBytes;
    QTest::addColumn<QByteArray>("caption");
    QTest::addColumn<QString>("drawn");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("short, outside ASCII")
        << QByteArray("caf\xc3\xa9") << QString::fromUtf8("caf\xc3\xa9");
    QTest::newRow("exactly the limit") << QByteArray(limit, 'a') << QString(limit, 'a');
    QTest::newRow("one byte over") << QByteArray(limit, 'a') + "b" << QString(limit, 'a');
    // A two-byte character whose second byte would be the first one cut.
    QTest::newRow("character across the limit")
        << QByteArray(limit - 1, 'a') + "\xc3\xa9tail" << QString(limit - 1, 'a');
    // A four-byte character that ends exactly at the limit stays whole.
    QTest::newRow("character up to the limit")
        << QByteArray(limit - 4, 'a') + "\xf0\x9f\x98\x80" + "tail"
        << QString(limit - 4, 'a') + QString::fromUtf8("\xf0\x9f\x98\x80");
    QTest::newRow("ten megabytes") << QByteArray(10 << 20, 'x') << QString(limit, 'x');
}

// Every repaint lays out what the pane draws: it gets the start of a long
// caption, while the editor gets all of it and the caption keeps its bytes.
void TestListItems::paneDrawsTheStartOfALongCaption() {
    QFETCH(QByteArray, caption);
    QFETCH(QString, drawn);
    TListView view;
    TListItem *row = view.Items()->Add();
    row->SetCaption(caption);
    const QModelIndex index = view.Items()->index(0);
    QCOMPARE(index.data(Qt::DisplayRole).toString(), drawn);
    // The editor must get the whole text: accepting an edit that began with a shortened one would
    // cut the caption itself.
    QCOMPARE(index.data(Qt::EditRole).toString(), ToDisplay(caption));
    QCOMPARE(row->Caption(), caption);
}

QTEST_MAIN(TestListItems)
#include "tst_listitems.moc"

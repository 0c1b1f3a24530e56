/*
 * Sorts lists of UTF-8 names with NameOrder::Compare and checks the result: the data slot pairs
 * unsorted lists with their expected order, and the test slot does the sorting.
 */
#include "NameOrder.h"

#include <QTest>

#include <algorithm>

class TestNameOrder : public QObject {
    Q_OBJECT
private slots:
    void sortsAlphabeticallyLowerCaseFirstEmptyFirst_data();
    void sortsAlphabeticallyLowerCaseFirstEmptyFirst();
};

void TestNameOrder::sortsAlphabeticallyLowerCaseFirstEmptyFirst_data() {
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<QList<QByteArray>>("expected");
    QTest::newRow("mixed case") << QList<QByteArray>{"beta", "Alpha", "gamma", "alpha", "Beta", ""}
                                << QList<QByteArray>{"", "alpha", "Alpha", "beta", "Beta", "gamma"};
    QTest::newRow("letters not codes")
        << QList<QByteArray>{"Zoo", "apple", "Mango"} << QList<QByteArray>{"apple", "Mango", "Zoo"};
    // The first byte of é is 0xC3, above the code of f (0x66), so a plain byte comparison would
    // put this word last.
    QTest::newRow("accented letter among its base letter")
        << QList<QByteArray>{"f", "\xc3\xa9t\xc3\xa9", "d"}
        << QList<QByteArray>{"d", "\xc3\xa9t\xc3\xa9", "f"};
}

void TestNameOrder::sortsAlphabeticallyLowerCaseFirstEmptyFirst() {
    QFETCH(QList<QByteArray>, names);
    QFETCH(QList<QByteArray>, expected);
    // A stable sort leaves ties in input order: if Compare called "Alpha" and "alpha" equal,
    // "Alpha" would stay first and the mixed case row would fail.
    std::stable_sort(names.begin(), names.end(), [](const QByteArray &a, const QByteArray &b) {
        return NameOrder::Compare(a, b) < 0;
    });
    QCOMPARE(names, expected);
}

QTEST_GUILESS_MAIN(TestNameOrder)
#include "tst_nameorder.moc"

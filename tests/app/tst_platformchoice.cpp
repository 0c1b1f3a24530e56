/*
 * Checks ShouldPreferX11 against a table of environments and command lines: X11 is wanted only
 * where a Wayland and an X display are both named and nothing has picked a platform yet.
 */
#include "PlatformChoice.h"

#include <QTest>

class TestPlatformChoice : public QObject {
    Q_OBJECT
private slots:
    // The first row alone expects true. Each later row differs from it in one thing, so a failing
    // row names the condition that broke.
    void prefersX11OnlyOnWaylandWithoutAChoice_data() {
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("preferX11");
        QTest::newRow("wayland with XWayland")
            << QByteArray("wayland-0") << QByteArray(":0") << QByteArray() << QStringList{} << true;
        QTest::newRow("plain X11")
            << QByteArray() << QByteArray(":0") << QByteArray() << QStringList{} << false;
        QTest::newRow("wayland without XWayland")
            << QByteArray("wayland-0") << QByteArray() << QByteArray() << QStringList{} << false;
        QTest::newRow("platform chosen in the environment")
            << QByteArray("wayland-0") << QByteArray(":0") << QByteArray("wayland") << QStringList{}
            << false;
        // The environment's choice stays empty here, so the answer has to come from the arguments.
        QTest::newRow("platform chosen on the command line")
            << QByteArray("wayland-0") << QByteArray(":0") << QByteArray()
            << QStringList{"-platform", "wayland"} << false;
    }
    void prefersX11OnlyOnWaylandWithoutAChoice() {
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, chosen);
        QFETCH(QStringList, arguments);
        QFETCH(bool, preferX11);
        QCOMPARE(ShouldPreferX11(wayland, display, chosen, arguments), preferX11);
    }
};

QTEST_GUILESS_MAIN(TestPlatformChoice)
#include "tst_platformchoice.moc"

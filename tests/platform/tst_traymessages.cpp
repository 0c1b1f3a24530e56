#include "ShellAPI.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>

// What each of Qt's tray reports stands for, on each kind of tray, and the
// menu that a host drawing it itself is given.
class TestTrayMessages : public QObject {
    Q_OBJECT
private slots:
    void reportsBecomeMouseMessages_data();
    void reportsBecomeMouseMessages();
    void hostMenuLeadsBackFirst();
};

void TestTrayMessages::reportsBecomeMouseMessages_data() {
    QTest::addColumn<int>("reason");
    QTest::addColumn<TTrayHost>("host");
    QTest::addColumn<std::vector<UINT>>("expected");
    const auto xembed = TTrayHost::XEmbed;
    const auto sni = TTrayHost::StatusNotifier;
    QTest::newRow("XEmbed left press")
        << int(QSystemTrayIcon::Trigger) << xembed << std::vector<UINT>{WM_LBUTTONDOWN};
    QTest::newRow("XEmbed double click")
        << int(QSystemTrayIcon::DoubleClick) << xembed << std::vector<UINT>{WM_LBUTTONDBLCLK};
    QTest::newRow("XEmbed right press")
        << int(QSystemTrayIcon::Context) << xembed << std::vector<UINT>{WM_RBUTTONDOWN};
    QTest::newRow("XEmbed middle button")
        << int(QSystemTrayIcon::MiddleClick) << xembed << std::vector<UINT>{};
    QTest::newRow("host's Activate is a whole double click")
        << int(QSystemTrayIcon::Trigger) << sni
        << std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK};
    QTest::newRow("host's ContextMenu")
        << int(QSystemTrayIcon::Context) << sni << std::vector<UINT>{WM_RBUTTONDOWN};
    QTest::newRow("host's SecondaryActivate")
        << int(QSystemTrayIcon::MiddleClick) << sni << std::vector<UINT>{};
    QTest::newRow("unknown report") << int(QSystemTrayIcon::Unknown) << sni << std::vector<UINT>{};
}

void TestTrayMessages::reportsBecomeMouseMessages() {
    QFETCH(int, reason);
    QFETCH(TTrayHost, host);
    QFETCH(std::vector<UINT>, expected);
    QCOMPARE(TrayMouseMessages(reason, host), expected);
}

// A host that opens the menu on a single click (GNOME's AppIndicator) gets
// "Restore" first, doing what its Activate does; the icon's own items
// follow and still run their own commands.
void TestTrayMessages::hostMenuLeadsBackFirst() {
    QMenu own;
    int abouts = 0;
    connect(own.addAction(QStringLiteral("About")), &QAction::triggered, this, [&] { ++abouts; });
    int activations = 0;
    const std::unique_ptr<QMenu> menu = HostMenu(own, [&] { ++activations; });
    const QList<QAction *> items = menu->actions();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0]->text(), QStringLiteral("Restore"));
    QVERIFY(items[1]->isSeparator());
    QCOMPARE(items[2]->text(), QStringLiteral("About"));
    items[0]->trigger();
    QCOMPARE(activations, 1);
    QCOMPARE(abouts, 0);
    items[2]->trigger();
    QCOMPARE(abouts, 1);
    QCOMPARE(activations, 1);
    QCOMPARE(own.actions().size(), 1);
}

QTEST_MAIN(TestTrayMessages)
#include "tst_traymessages.moc"

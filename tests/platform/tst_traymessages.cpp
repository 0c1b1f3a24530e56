#include "ShellAPI.h"

#include <QSystemTrayIcon>
#include <QTest>

// What each of Qt's tray reports stands for, on each kind of tray.
class TestTrayMessages : public QObject {
    Q_OBJECT
private slots:
    void reportsBecomeMouseMessages_data();
    void reportsBecomeMouseMessages();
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

QTEST_GUILESS_MAIN(TestTrayMessages)
#include "tst_traymessages.moc"

#include "../components/RecordingShell.h"
#include "TApplication.h"
#include "Unit1.h"
#include "ovandle.h"

#include "Dialogs.h"
#include "ShellAPI.h"

#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <memory>

// The main window's way into the tray and back, against a recording shell.
class TestMinimise : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TRecordingShell> shell;
    std::unique_ptr<TApplication> application;

    static void Minimise() {
        TWMSysCommand message;
        message.CmdType = SC_MINIMIZE | 0x2; // the low four bits do not count
        message.Result = 99;
        Form1->WMSyscommand(message);
        QCOMPARE(message.Result, LRESULT(0));
    }

    static void DoubleClickIcon() {
        SendMessage(Form1->TRAY1->WindowHandle(), WM_TRAYICON, 0, WM_LBUTTONDOWN);
        SendMessage(Form1->TRAY1->WindowHandle(), WM_TRAYICON, 0, WM_LBUTTONDBLCLK);
    }

private slots:
    void init() {
        shell = std::make_unique<TRecordingShell>();
        application = std::make_unique<TApplication>();
        Form1 = new TForm1;
        Application->SetMainForm(Form1);
        ovandleabout = new Tovandleabout;
        Form1->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }

    void cleanup() {
        delete ovandleabout;
        ovandleabout = nullptr;
        delete Form1;
        Form1 = nullptr;
        // A fresh application object per test: its main form and states.
        application.reset();
        shell.reset();
    }

    void trayComponentSettings() {
        QCOMPARE(Form1->TRAY1->Popupmenu(), Form1->PopupMenu3);
        QVERIFY(Form1->TRAY1->ToolTip().isEmpty());
        QVERIFY(!Form1->TRAY1->Icon()->Empty());
        QVERIFY(!Form1->TRAY1->Visible());
        QVERIFY(Form1->TRAY1->OnLeftDblClick());
        QVERIFY(!Form1->TRAY1->OnLeftClick());
        QVERIFY(!Form1->TRAY1->OnMouseMove());
        QCOMPARE(Form1->PopupMenu3->Menu()->actions().size(), 1);
        QCOMPARE(Form1->PopupMenu3->Menu()->actions().at(0)->text(), QStringLiteral("About"));
    }

    void onScreenThereIsNoTaskbarEntry() {
        QVERIFY(Form1->SkipTaskbar());
        QVERIFY(shell->Calls.empty());
    }

    void minimiseHidesToTheTrayAndDoubleClickBringsBack() {
        const QRect bounds(Form1->Left(), Form1->Top(), Form1->Width(), Form1->Height());
        for (int round = 0; round < 2; ++round) {
            shell->Calls.clear();
            Minimise();
            QVERIFY(!Form1->isVisible());
            QVERIFY(Application->IsMinimized());
            QVERIFY(Form1->SkipTaskbar());
            QVERIFY(Form1->TRAY1->Visible());
            QCOMPARE(shell->Calls.size(), 1u);
            QCOMPARE(shell->Calls[0].Message, NIM_ADD);
            QCOMPARE(shell->Calls[0].Data.hIcon, Form1->TRAY1->Icon()->Handle());
            QCOMPARE(shell->Calls[0].Data.szTip[0], '\0');

            DoubleClickIcon();
            QVERIFY(Form1->isVisible());
            QVERIFY(!Form1->isMinimized());
            QVERIFY(!Application->IsMinimized());
            QVERIFY(Form1->SkipTaskbar());
            QVERIFY(!Form1->TRAY1->Visible());
            QCOMPARE(shell->Calls.back().Message, NIM_DELETE);
            QCOMPARE(QRect(Form1->Left(), Form1->Top(), Form1->Width(), Form1->Height()), bounds);
        }
    }

    // What each kind of tray reports for the user's gestures, as the shell
    // turns Qt's reports into mouse messages, and whether it brings the
    // window back.
    void eachTraysGestureBringsTheWindowBack_data() {
        QTest::addColumn<TTrayHost>("host");
        QTest::addColumn<QList<int>>("reports");
        QTest::addColumn<bool>("restored");
        const int trigger = QSystemTrayIcon::Trigger;
        const int doubleClick = QSystemTrayIcon::DoubleClick;
        const int context = QSystemTrayIcon::Context;
        const int middle = QSystemTrayIcon::MiddleClick;
        QTest::newRow("XEmbed double click")
            << TTrayHost::XEmbed << QList<int>{trigger, doubleClick} << true;
        QTest::newRow("XEmbed single click") << TTrayHost::XEmbed << QList<int>{trigger} << false;
        QTest::newRow("XEmbed right click") << TTrayHost::XEmbed << QList<int>{context} << false;
        QTest::newRow("host's Activate")
            << TTrayHost::StatusNotifier << QList<int>{trigger} << true;
        QTest::newRow("host's ContextMenu")
            << TTrayHost::StatusNotifier << QList<int>{context} << false;
        QTest::newRow("host's SecondaryActivate")
            << TTrayHost::StatusNotifier << QList<int>{middle} << false;
    }

    void eachTraysGestureBringsTheWindowBack() {
        QFETCH(TTrayHost, host);
        QFETCH(QList<int>, reports);
        QFETCH(bool, restored);
        // The right click opens the tray menu; it is closed again at once.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
        });
        closer.start(50);
        const QRect bounds = Form1->Bounds();
        Minimise();
        for (const int reason : reports)
            for (const UINT mouse : TrayMouseMessages(reason, host))
                SendMessage(Form1->TRAY1->WindowHandle(), WM_TRAYICON, 0, mouse);
        QCOMPARE(Form1->isVisible(), restored);
        QCOMPARE(Form1->TRAY1->Visible(), !restored);
        QVERIFY(Form1->SkipTaskbar());
        if (restored)
            QCOMPARE(Form1->Bounds(), bounds);
    }

    void singleLeftPressOnTheIconDoesNothing() {
        Minimise();
        SendMessage(Form1->TRAY1->WindowHandle(), WM_TRAYICON, 0, WM_LBUTTONDOWN);
        SendMessage(Form1->TRAY1->WindowHandle(), WM_TRAYICON, 0, WM_MOUSEMOVE);
        QVERIFY(!Form1->isVisible());
        QVERIFY(Form1->TRAY1->Visible());
    }

    // What the window manager's minimise looks like to the program.
    void aMinimisedWindowGoesToTheTray() {
        Form1->setWindowState(Form1->windowState() | Qt::WindowMinimized);
        QTRY_VERIFY(Form1->TRAY1->Visible());
        QTRY_VERIFY(!Form1->isVisible());
        QVERIFY(Form1->SkipTaskbar());
    }

    // No tray: the window is minimised with a taskbar entry, and the entry
    // goes away once the user brings it back.
    void refusedIconLeavesAWayBack() {
        shell->Answers[NIM_ADD] = 0;
        Minimise();
        QTest::qWait(100); // the platform's own report of the new state
        QVERIFY(!Form1->TRAY1->Visible());
        QVERIFY(Form1->isVisible());
        QVERIFY(Form1->isMinimized());
        QVERIFY(!Form1->SkipTaskbar());
        Form1->setWindowState(Form1->windowState() & ~Qt::WindowMinimized);
        QTRY_VERIFY(!Application->IsMinimized());
        QVERIFY(Form1->isVisible());
        QVERIFY(Form1->SkipTaskbar());
        // And the next minimise, with a tray again, goes to the tray.
        shell->Answers[NIM_ADD] = 1;
        Minimise();
        QVERIFY(!Form1->isVisible());
        QVERIFY(Form1->TRAY1->Visible());
    }

    // Another start asks for the window wherever it is: it comes back in the
    // same place and size, with the focus and without a taskbar entry.
    void bringBackFromWhereverTheWindowIs_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("in the tray") << "tray";
        QTest::newRow("minimised to the taskbar for want of a tray") << "taskbar";
        QTest::newRow("on screen behind another window") << "behind";
    }
    void bringBackFromWhereverTheWindowIs() {
        QFETCH(QString, where);
        const QRect bounds(Form1->Left(), Form1->Top(), Form1->Width(), Form1->Height());
        QWidget other;
        if (where == "tray" || where == "taskbar") {
            if (where == "taskbar")
                shell->Answers[NIM_ADD] = 0;
            Minimise();
            QTest::qWait(100); // the platform's own report of the new state
            QCOMPARE(Form1->isVisible(), where == "taskbar");
        } else {
            other.show();
            other.activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), &other);
        }
        Form1->BringBack();
        QTRY_VERIFY(Form1->isVisible());
        QTRY_VERIFY(!Form1->isMinimized());
        QVERIFY(!Application->IsMinimized());
        QVERIFY(!Form1->TRAY1->Visible());
        QVERIFY(Form1->SkipTaskbar());
        // The window that has the keyboard.
        QTRY_COMPARE(QGuiApplication::focusWindow(), Form1->windowHandle());
        QTest::qWait(100); // and it stays so
        QVERIFY(Form1->isVisible());
        QVERIFY(!Form1->isMinimized());
        QCOMPARE(QRect(Form1->Left(), Form1->Top(), Form1->Width(), Form1->Height()), bounds);
    }

    void otherSystemCommandsKeepTheirUsualMeaning() {
        TWMSysCommand message;
        message.CmdType = SC_CLOSE;
        Form1->WMSyscommand(message);
        QVERIFY(!Form1->isVisible());
        QVERIFY(shell->Calls.empty());
    }

    // The About box from the tray menu while the window is in the tray:
    // closing it hides no window for good and does not end the program.
    void aboutFromTheTrayMenuKeepsTheProgramRunning() {
        Minimise();
        bool shown = false;
        QTimer::singleShot(50, [&] {
            QWidget *menu = QApplication::activePopupWidget();
            QVERIFY(menu);
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTimer::singleShot(300, [&] {
            shown = ovandleabout->isVisible();
            ovandleabout->Button1->click();
        });
        SendMessage(Form1->TRAY1->WindowHandle(), WM_TRAYICON, 0, WM_RBUTTONDOWN);
        QVERIFY(shown);
        QVERIFY(!ovandleabout->isVisible());
        QVERIFY(!Form1->isVisible());
        QVERIFY(Form1->TRAY1->Visible());
        // A quit would end this loop at once with 0 instead of 7.
        QEventLoop loop;
        QTimer::singleShot(200, [&] { loop.exit(7); });
        QCOMPARE(loop.exec(), 7);
    }
};

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    TestMinimise test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_minimise.moc"

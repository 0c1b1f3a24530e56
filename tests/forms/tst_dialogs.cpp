#include "../components/RecordingShell.h"
#include "Dialogs.h"
#include "TApplication.h"
#include "TSaveDialog.h"
#include "Unit1.h"
#include "ovandle.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Every dialog belongs to the main window, and the main window has the focus
// again once it closes.
class TestDialogs : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TRecordingShell> shell;
    std::unique_ptr<TApplication> application;
    QTemporaryDir data;
    // Where the last dialog that OwnerOfDialogOpenedBy saw was on the screen.
    static inline QRect openedAt;

    // Runs a command that opens a modal dialog; records the dialog's owner
    // and closes the dialog. Returns the owner, or nullptr when none opened.
    static QWidget *OwnerOfDialogOpenedBy(const std::function<void()> &command) {
        QPointer<QWidget> owner;
        bool seen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || seen)
                return;
            seen = true;
            owner = modal->parentWidget();
            openedAt = modal->frameGeometry();
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        });
        poll.start(20);
        command();
        return seen ? owner.data() : nullptr;
    }

private slots:
    void init() {
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        shell = std::make_unique<TRecordingShell>();
        application = std::make_unique<TApplication>();
        Form1 = new TForm1;
        Application->SetMainForm(Form1);
        ovandleabout = new Tovandleabout(Form1);
        Form1->Show();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }

    void cleanup() {
        SetSaveDialogHook({});
        delete ovandleabout;
        ovandleabout = nullptr;
        delete Form1;
        Form1 = nullptr;
        application.reset();
        shell.reset();
    }

    void dialogsBelongToTheMainWindowAndGiveTheFocusBack_data() {
        QTest::addColumn<int>("which");
        QTest::newRow("About from the Help menu") << 0;
        QTest::newRow("About from the tray menu") << 1;
        QTest::newRow("the export dialog") << 2;
        QTest::newRow("File I/O error.") << 3;
        QTest::newRow("the error box") << 4;
        QTest::newRow("the sync dialog") << 5;
    }

    void dialogsBelongToTheMainWindowAndGiveTheFocusBack() {
        QFETCH(int, which);
        const QString unwritable = data.filePath(QStringLiteral("missing/folder/out.txt"));
        const std::function<void()> commands[] = {
            [] { Form1->About3->Click(); },
            [] { Form1->About1->Click(); },
            [] { Form1->ExporttoaTextFile1->Click(); },
            [&] {
                SetSaveDialogHook([&](const TSaveDialogRequest &) { return unwritable; });
                Form1->ExporttoaTextFile1->Click();
            },
            [] { Application->ShowException(std::runtime_error("Failed")); },
            [] { Form1->Synchronise1->Click(); },
        };
        QWidget *owner = OwnerOfDialogOpenedBy(commands[which]);
        QCOMPARE(owner, static_cast<QWidget *>(Form1));
        // "File I/O error." is centred on the screen, not over the window.
        if (which == 3) {
            const QPoint off = openedAt.center() - Form1->screen()->availableGeometry().center();
            QVERIFY2(off.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2 off the centre")
                                                                 .arg(off.x())
                                                                 .arg(off.y())));
        }
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(Form1));
    }

    // While the window is in the tray, About still opens, and closing it
    // neither brings the window back nor ends the program.
    void aboutFromTheTrayWhileTheWindowIsHidden() {
        TWMSysCommand message;
        message.CmdType = SC_MINIMIZE;
        Form1->WMSyscommand(message);
        QVERIFY(!Form1->isVisible());
        bool quit = false;
        QMetaObject::Connection onQuit =
            connect(qApp, &QCoreApplication::aboutToQuit, [&] { quit = true; });
        QCOMPARE(OwnerOfDialogOpenedBy([] { Form1->About1->Click(); }),
                 static_cast<QWidget *>(Form1));
        QTest::qWait(50);
        disconnect(onQuit);
        QVERIFY(!quit);
        QVERIFY(!Form1->isVisible());
        QVERIFY(Form1->TRAY1->Visible());
    }

    void aboutStaysInSight_data() {
        QTest::addColumn<int>("state");
        QTest::newRow("minimised") << int(Qt::WindowMinimized);
        QTest::newRow("maximised") << int(Qt::WindowMaximized);
    }

    // The About box offers neither minimise nor maximise, and one that a
    // window manager does anyway is undone.
    void aboutStaysInSight() {
        QFETCH(int, state);
        const Qt::WindowFlags flags = ovandleabout->windowFlags();
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(ovandleabout->minimumSize(), ovandleabout->maximumSize());
        ovandleabout->show();
        QVERIFY(QTest::qWaitForWindowExposed(ovandleabout));
        const QRect shown = ovandleabout->geometry();
        ovandleabout->setWindowState(Qt::WindowState(state));
        QTRY_COMPARE(ovandleabout->windowState(), Qt::WindowNoState);
        QVERIFY(ovandleabout->isVisible());
        QTRY_COMPARE(ovandleabout->geometry(), shown);
        ovandleabout->hide();
    }

    // About opened from the tray leaves the tray icon usable (its window is
    // not the main window's): choosing About there again opens no second box
    // but says why, as the program's errors are said.
    void aboutFromTheTrayLeavesTheTrayUsable() {
        TWMSysCommand message;
        message.CmdType = SC_MINIMIZE;
        Form1->WMSyscommand(message);
        std::vector<TMessageBoxRequest> shown;
        SetMessageBoxHook([&](const TMessageBoxRequest &request) {
            shown.push_back(request);
            return request.DefaultButton;
        });
        // A top-level window of the program's own beside the main window,
        // as the tray icon's is.
        QPushButton trayWindow(QStringLiteral("tray"));
        int trayClicks = 0;
        connect(&trayWindow, &QPushButton::clicked, [&] { ++trayClicks; });
        trayWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&trayWindow));
        int boxes = 0;
        QTimer::singleShot(0, [&] {
            // Through the window, as the window system delivers it.
            QTest::mouseClick(trayWindow.windowHandle(), Qt::LeftButton, {},
                              trayWindow.rect().center());
            Form1->About1->Action()->trigger();
            for (QWidget *w : QApplication::topLevelWidgets())
                boxes += w->isVisible() && qobject_cast<Tovandleabout *>(w) ? 1 : 0;
            ovandleabout->reject();
        });
        Form1->About1->Action()->trigger();
        SetMessageBoxHook({});
        QCOMPARE(trayClicks, 1);
        QCOMPARE(boxes, 1);
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].Text, QStringLiteral("Cannot make a visible window modal."));
        QCOMPARE(shown[0].Icon, QMessageBox::Critical);
    }

    // Another start while About is open brings the window back with About
    // in front of it, where the keys go.
    void bringBackShowsTheOpenAbout() {
        TWMSysCommand message;
        message.CmdType = SC_MINIMIZE;
        Form1->WMSyscommand(message);
        bool aboutActive = false;
        bool windowBack = false;
        QTimer::singleShot(0, [&] {
            Form1->BringBack();
            windowBack = Form1->isVisible();
            aboutActive = QTest::qWaitFor(
                [] { return QApplication::activeWindow() == ovandleabout; });
            ovandleabout->reject();
        });
        Form1->About1->Action()->trigger();
        QVERIFY(windowBack);
        QVERIFY(aboutActive);
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"

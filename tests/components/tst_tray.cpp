/*
 * Drives TTRAY from both sides and checks the traffic: setters must send the right records to the
 * shell, and messages sent to the tray's window must raise the right events or open the menu. A
 * new TRecordingShell stands in for the shell during each test, so calls can be counted from zero
 * and refused at will. The trays live inside the test bodies and are gone before cleanup puts the
 * previous shell back, so the calls from their destructors are recorded too.
 */
#include "RecordingShell.h"
#include "TApplication.h"
#include "TRAY.h"

#include "Dialogs.h"
#include "Exception.h"

#include <QCursor>
#include <QTest>

#include <memory>

// Lets DWORD be the type of a column in a test's table.
Q_DECLARE_METATYPE(DWORD)

namespace {

// A menu that records where it was asked to open instead of tracking.
class TRecordingMenu : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
    // Keeps the position signed and whole, so that -1 can be told from the 65535 that an event
    // handler gets.
    void Popup(int X, int Y) override { Opened.push_back({X, Y}); }
    std::vector<QPoint> Opened;
};

// Writes down the events of a tray as one letter each, so that their kind, number and order can be
// compared as one string: a single left press gives "L".
struct TEventLog {
    struct Entry {
        char Kind;
        TTRAY *Sender;
        std::uint16_t X;
        std::uint16_t Y;
    };
    std::vector<Entry> Entries;
    // The handlers keep this log's address, so the log must stay in place for as long as the tray
    // may still raise an event.
    void Attach(TTRAY &tray) {
        tray.SetOnLeftClick([this](TTRAY *s, std::uint16_t x, std::uint16_t y) {
            Entries.push_back({'L', s, x, y});
        });
        tray.SetOnLeftDblClick([this](TTRAY *s, std::uint16_t x, std::uint16_t y) {
            Entries.push_back({'D', s, x, y});
        });
        tray.SetOnMouseMove([this](TTRAY *s, std::uint16_t x, std::uint16_t y) {
            Entries.push_back({'M', s, x, y});
        });
    }
    QString Kinds() const {
        QString kinds;
        for (const Entry &e : Entries)
            kinds += QLatin1Char(e.Kind);
        return kinds;
    }
};

// Reads no further than the field itself, so a tip without its terminating zero shows up as a
// wrong text and not as a read past the array.
QByteArray Tip(const NOTIFYICONDATA &data) {
    return QByteArray(data.szTip, static_cast<qsizetype>(qstrnlen(data.szTip, sizeof data.szTip)));
}

} // namespace

class TestTray : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TRecordingShell> shell;

    // Checks the whole record, because each command has to send all of it. A failed comparison
    // returns from this helper only: the test counts as failed, but its body goes on.
    void CheckRecord(const NOTIFYICONDATA &data, const TTRAY &tray, const QByteArray &tip) {
        QCOMPARE(data.cbSize, DWORD(88));
        QCOMPARE(data.hWnd, tray.WindowHandle());
        QCOMPARE(data.uID, UINT(tray.IconID()));
        // All three Windows flags together: message (1), icon (2) and tip (4).
        QCOMPARE(data.uFlags, UINT(7));
        QCOMPARE(data.uCallbackMessage, UINT(0x2AAD));
        QCOMPARE(data.hIcon, tray.Icon()->Handle());
        QCOMPARE(Tip(data), tip);
        // Nothing of the text, nor garbage, follows the terminating zero.
        for (std::size_t i = static_cast<std::size_t>(tip.size()); i < sizeof data.szTip; ++i)
            QCOMPARE(data.szTip[i], '\0');
    }

private slots:
    // A new shell for each test starts with no calls and accepts every command.
    void init() { shell = std::make_unique<TRecordingShell>(); }
    void cleanup() { shell.reset(); }

    void constructionMakesNoShellCallAndSharesTheApplicationIcon() {
        TTRAY tray(nullptr);
        QVERIFY(!tray.Visible());
        QVERIFY(tray.ToolTip().isEmpty());
        QVERIFY(!tray.Popupmenu());
        QVERIFY(tray.WindowHandle() != 0);
        QVERIFY(Application->Icon()->Handle() != 0);
        QCOMPARE(tray.Icon()->Handle(), Application->Icon()->Handle());
        // The same picture in an object of its own, so that giving the tray another icon leaves
        // the application's alone.
        QVERIFY(tray.Icon() != Application->Icon());
        QVERIFY(shell->Calls.empty());
    }

    void identifiersCountUpAndAreNeverReused() {
        // The counter is global and other tests raise it too, so everything here is relative to
        // its present value. From 5, the first two get 5 and 6; the third gets 7 although 5 is
        // free again, and the counter ends at 8.
        const std::int32_t start = TrayIconCount;
        auto first = std::make_unique<TTRAY>(nullptr);
        auto second = std::make_unique<TTRAY>(nullptr);
        QCOMPARE(first->IconID(), start);
        QCOMPARE(second->IconID(), start + 1);
        QVERIFY(first->WindowHandle() != second->WindowHandle());
        first.reset();
        TTRAY third(nullptr);
        QCOMPARE(third.IconID(), start + 2);
        QCOMPARE(TrayIconCount, start + 3);
    }

    // Adding, changing and removing all send the same, fully set record.
    void recordForEachCommand_data() {
        QTest::addColumn<DWORD>("command");
        QTest::newRow("add") << NIM_ADD;
        QTest::newRow("modify") << NIM_MODIFY;
        QTest::newRow("delete") << NIM_DELETE;
    }
    void recordForEachCommand() {
        QFETCH(DWORD, command);
        TTRAY spare(nullptr); // so that the instance under test has no identifier 0
        TTRAY tray(nullptr);
        tray.SetToolTip("Plenwick lists");
        QVERIFY(shell->Calls.empty());
        // Showing the icon sends NIM_ADD, which is all the "add" row needs. For the others it
        // comes first, as a hidden icon sends neither a change nor a removal; their own command is
        // then the last call.
        tray.SetVisible(true);
        if (command == NIM_MODIFY)
            tray.SetToolTip("Plenwick tasks");
        else if (command == NIM_DELETE)
            tray.SetVisible(false);
        QCOMPARE(shell->Calls.back().Message, command);
        CheckRecord(shell->Calls.back().Data, tray,
                    command == NIM_MODIFY ? "Plenwick tasks" : "Plenwick lists");
        QCOMPARE(tray.Visible(), command != NIM_DELETE);
    }

    void settingVisibleToItsValueCallsNothing() {
        TTRAY tray(nullptr);
        tray.SetVisible(false);
        QVERIFY(shell->Calls.empty());
        tray.SetVisible(true);
        QCOMPARE(shell->Calls.size(), 1u);
        tray.SetVisible(true);
        QCOMPARE(shell->Calls.size(), 1u);
    }

    void refusedCommands() {
        TTRAY tray(nullptr);
        // A refused NIM_ADD leaves the icon hidden, so Visible tells what the shell accepted and
        // not what was asked for.
        shell->Answers[NIM_ADD] = 0;
        tray.SetVisible(true);
        QVERIFY(!tray.Visible());
        // Still false, so a second try goes to the shell again.
        shell->Answers[NIM_ADD] = 1;
        tray.SetVisible(true);
        QVERIFY(tray.Visible());
        QCOMPARE(shell->Calls.size(), 2u);

        // A refused change undoes nothing: the icon still counts as shown and the tray keeps the
        // new text.
        shell->Answers[NIM_MODIFY] = 0;
        tray.SetToolTip("x");
        QVERIFY(tray.Visible());
        QCOMPARE(tray.ToolTip(), QByteArray("x"));

        // A refused removal leaves the icon counted as shown.
        shell->Answers[NIM_DELETE] = 0;
        tray.SetVisible(false);
        QVERIFY(tray.Visible());
        // The tray is still shown here, so its destructor sends one more NIM_DELETE, which is
        // accepted again.
        shell->Answers[NIM_DELETE] = 1;
    }

    void toolTipChangesReachTheShellOnlyWhenShownAndReal() {
        TTRAY tray(nullptr);
        // The text is empty from the start, so this changes nothing; the next call does, but the
        // icon is hidden. The shell learns the text with NIM_ADD.
        tray.SetToolTip("");
        tray.SetToolTip("hidden");
        QVERIFY(shell->Calls.empty());
        tray.SetVisible(true);
        QCOMPARE(Tip(shell->Calls.back().Data), QByteArray("hidden"));
        // The text the tray already has, so no second call goes out.
        tray.SetToolTip("hidden");
        QCOMPARE(shell->Calls.size(), 1u);
        tray.SetToolTip("Hidden"); // case counts
        QCOMPARE(shell->Calls.size(), 2u);
        QCOMPARE(shell->Calls.back().Message, NIM_MODIFY);
    }

    void toolTipFitsTheTipField_data() {
        QTest::addColumn<QByteArray>("toolTip");
        QTest::addColumn<QByteArray>("sent");
        // The longest text that fits: the field has 64 bytes and the last is kept for the
        // terminating zero. With 64 characters the final 'b' is cut off.
        const QByteArray t63(63, 'a');
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("63 characters") << t63 << t63;
        QTest::newRow("64 characters") << (t63 + 'b') << t63;
        QTest::newRow("200 characters") << (t63 + QByteArray(137, 'c')) << t63;
    }
    void toolTipFitsTheTipField() {
        QFETCH(QByteArray, toolTip);
        QFETCH(QByteArray, sent);
        TTRAY tray(nullptr);
        tray.SetToolTip(toolTip);
        tray.SetVisible(true);
        CheckRecord(shell->Calls.back().Data, tray, sent);
        // Only the copy in the record is cut; the tray gives back the full text.
        QCOMPARE(tray.ToolTip(), toolTip);
    }

    void iconSetterAlwaysUpdatesAShownIcon() {
        TTRAY tray(nullptr);
        TIcon other(QIcon(QStringLiteral(":/plenwick/plenwick.svg")));
        tray.SetIcon(&other);
        QVERIFY(shell->Calls.empty());
        QCOMPARE(tray.Icon()->Handle(), other.Handle());
        tray.SetVisible(true);
        QCOMPARE(shell->Calls.back().Data.hIcon, other.Handle());
        // Unlike the tool tip, an icon is not compared with the one before: the same picture again
        // still sends NIM_MODIFY, the second call after NIM_ADD.
        tray.SetIcon(&other); // the same picture again
        QCOMPARE(shell->Calls.size(), 2u);
        QCOMPARE(shell->Calls.back().Message, NIM_MODIFY);
        // No icon is allowed: the tray's own becomes empty and the shell is sent handle 0, while
        // the icon counts as shown.
        tray.SetIcon(nullptr);
        QCOMPARE(shell->Calls.back().Data.hIcon, HICON(0));
        QVERIFY(tray.Icon()->Empty());
        // The caller's icon and the application's are untouched.
        QVERIFY(!other.Empty());
        QVERIFY(!Application->Icon()->Empty());
    }

    // While designing, Visible follows what is set, as if the shell had agreed, but no command
    // goes out.
    void designModeHoldsTheShellBack() {
        TTRAY tray(nullptr);
        tray.SetDesigning(true);
        tray.SetVisible(true);
        QVERIFY(tray.Visible());
        tray.SetVisible(false);
        QVERIFY(!tray.Visible());
        QVERIFY(shell->Calls.empty());
    }

    void mouseMessages_data() {
        QTest::addColumn<UINT>("msg");
        QTest::addColumn<LPARAM>("lParam");
        QTest::addColumn<QString>("events");
        QTest::addColumn<int>("popups");
        QTest::newRow("move") << WM_TRAYICON << LPARAM(WM_MOUSEMOVE) << "M" << 0;
        QTest::newRow("left press") << WM_TRAYICON << LPARAM(WM_LBUTTONDOWN) << "L" << 0;
        QTest::newRow("left double click") << WM_TRAYICON << LPARAM(WM_LBUTTONDBLCLK) << "D" << 0;
        // The menu opens on the press. The release and double click rows below expect nothing, so
        // one right click opens it once.
        QTest::newRow("right press") << WM_TRAYICON << LPARAM(WM_RBUTTONDOWN) << "" << 1;
        QTest::newRow("left release") << WM_TRAYICON << LPARAM(WM_LBUTTONUP) << "" << 0;
        QTest::newRow("right release") << WM_TRAYICON << LPARAM(WM_RBUTTONUP) << "" << 0;
        QTest::newRow("right double click") << WM_TRAYICON << LPARAM(WM_RBUTTONDBLCLK) << "" << 0;
        QTest::newRow("middle press") << WM_TRAYICON << LPARAM(WM_MBUTTONDOWN) << "" << 0;
        // The lParam of a left press under another message number: the tray must look at the
        // number before it reads the lParam.
        QTest::newRow("other message") << (WM_TRAYICON + 1) << LPARAM(WM_LBUTTONDOWN) << "" << 0;
    }
    void mouseMessages() {
        QFETCH(UINT, msg);
        QFETCH(LPARAM, lParam);
        QFETCH(QString, events);
        QFETCH(int, popups);
        // Made before the tray and so destroyed after it, as the tray is given a pointer to it.
        TRecordingMenu menu(nullptr);
        TTRAY tray(nullptr);
        tray.SetPopupmenu(&menu);
        TEventLog log;
        log.Attach(tray);
        // SendMessage returns after the message was handled, so the log and the menu can be
        // checked without running the event loop.
        QCOMPARE(SendMessage(tray.WindowHandle(), msg, 0, lParam), LRESULT(0));
        QCOMPARE(log.Kinds(), events);
        for (const auto &entry : log.Entries)
            QCOMPARE(entry.Sender, &tray);
        QCOMPARE(int(menu.Opened.size()), popups);
        QVERIFY(shell->Calls.empty());
    }

    // A host that draws the menu itself is told which menu belongs to the
    // icon, and that none does once it is taken away.
    void thePopupMenuIsOfferedToTheShell() {
        TRecordingMenu menu(nullptr);
        TTRAY first(nullptr);
        // The second of two icons, so that the window and the number recorded below must be those
        // of the tray that was given the menu.
        TTRAY tray(nullptr);
        tray.SetPopupmenu(&menu);
        tray.SetPopupmenu(nullptr);
        QCOMPARE(shell->Menus.size(), 2u);
        for (const auto &call : shell->Menus) {
            QCOMPARE(call.Window, tray.WindowHandle());
            QCOMPARE(call.ID, UINT(tray.IconID()));
        }
        // The shell gets the QMenu inside the component, not the component.
        QCOMPARE(shell->Menus[0].Menu, menu.Menu());
        QCOMPARE(shell->Menus[1].Menu, static_cast<QMenu *>(nullptr));
        QVERIFY(shell->Calls.empty());
    }

    void unassignedEventsAndNoMenuDoNothing() {
        TTRAY tray(nullptr);
        // The four messages that the tray reacts to, here with no handler and no menu to call.
        for (LPARAM m : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN})
            SendMessage(tray.WindowHandle(), WM_TRAYICON, 0, m);
        QVERIFY(shell->Calls.empty());
    }

    // Events get the coordinates as unsigned 16-bit numbers; the menu whole.
    void cursorCoordinates() {
        QCursor::setPos(-1, 70);
        // Without a cursor at -1 the conversion cannot be seen, so the test is skipped and does
        // not fail.
        if (QCursor::pos() != QPoint(-1, 70))
            QSKIP("this platform does not place the cursor off the screen");
        TRecordingMenu menu(nullptr);
        TTRAY tray(nullptr);
        tray.SetPopupmenu(&menu);
        TEventLog log;
        log.Attach(tray);
        SendMessage(tray.WindowHandle(), WM_TRAYICON, 0, WM_LBUTTONDOWN);
        SendMessage(tray.WindowHandle(), WM_TRAYICON, 0, WM_RBUTTONDOWN);
        // The right press opened the menu and raised no event, so the left press is the only
        // entry.
        QCOMPARE(log.Entries.size(), 1u);
        // -1 as an unsigned 16-bit number is 65535; 70 fits and stays as it is.
        QCOMPARE(log.Entries[0].X, std::uint16_t(65535));
        QCOMPARE(log.Entries[0].Y, std::uint16_t(70));
        QCOMPARE(menu.Opened.size(), 1u);
        QCOMPARE(menu.Opened[0], QPoint(-1, 70));
    }

    // A handler's failure passes out of the component to the message
    // dispatch, which reports it in the error box.
    void handlerFailureReachesTheErrorBox() {
        QStringList shown;
        // Answers in place of the error box, which would otherwise wait for a user.
        SetMessageBoxHook([&](const TMessageBoxRequest &r) {
            shown << r.Text;
            return QMessageBox::Ok;
        });
        TTRAY tray(nullptr);
        tray.SetOnLeftDblClick(
            [](TTRAY *, std::uint16_t, std::uint16_t) { throw Exception(QStringLiteral("boom")); });
        QVERIFY(PostMessage(tray.WindowHandle(), WM_TRAYICON, 0, WM_LBUTTONDBLCLK));
        QVERIFY(shown.isEmpty()); // posted: not delivered before the loop runs
        // QTRY_COMPARE runs the event loop, which delivers the posted message. The error box shows
        // the exception's text with a full stop added.
        QTRY_COMPARE(shown, QStringList{QStringLiteral("boom.")});
        SetMessageBoxHook({});
    }

    void destroyingAShownInstanceRemovesItsIcon() {
        auto tray = std::make_unique<TTRAY>(nullptr);
        tray->SetToolTip("bye");
        tray->SetVisible(true);
        // Handle, number and icon are noted now, because the tray is gone when its last record is
        // compared with them.
        const HWND handle = tray->WindowHandle();
        const UINT id = UINT(tray->IconID());
        const HICON icon = tray->Icon()->Handle();
        tray.reset();
        // NIM_ADD from showing it and NIM_DELETE from the destructor, with nothing in between.
        QCOMPARE(shell->Calls.size(), 2u);
        const NOTIFYICONDATA &data = shell->Calls.back().Data;
        QCOMPARE(shell->Calls.back().Message, NIM_DELETE);
        QCOMPARE(data.hWnd, handle);
        QCOMPARE(data.uID, id);
        QCOMPARE(data.hIcon, icon);
        QCOMPARE(Tip(data), QByteArray("bye"));
        // Its hidden window is gone: nothing reaches it any more.
        QVERIFY(!PostMessage(handle, WM_TRAYICON, 0, WM_LBUTTONDOWN));
    }

    void destroyingAHiddenInstanceCallsNothing() {
        // Lives longer than the tray, so that it could still record an event raised after the
        // tray's end.
        TEventLog log;
        HWND handle = 0;
        {
            TTRAY tray(nullptr);
            log.Attach(tray);
            handle = tray.WindowHandle();
        }
        QVERIFY(shell->Calls.empty());
        // Sending to a window that is gone gives 0 and reaches no handler.
        QCOMPARE(SendMessage(handle, WM_TRAYICON, 0, WM_LBUTTONDOWN), LRESULT(0));
        QVERIFY(log.Entries.empty());
    }

    void theOwnerDestroysTheComponent() {
        auto owner = std::make_unique<QObject>();
        // Belongs to the owner, as a QObject's child, and must not be deleted or used here once
        // the owner is gone.
        auto *tray = new TTRAY(owner.get());
        tray->SetVisible(true);
        owner.reset();
        QCOMPARE(shell->Calls.back().Message, NIM_DELETE);
    }
};

// Written out because the tests need a TApplication besides the QApplication: they read the icon
// of the global Application. It is made after the QApplication and so destroyed before it.
int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    TApplication application;
    TestTray test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tray.moc"

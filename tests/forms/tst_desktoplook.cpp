#include "FormFixture.h"
#include "SyncDialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

// The desktop's font in the main window and the dialogs, whatever its size;
// the About box's labels keep their own lettering.
class TestDesktopLook : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void panesFollowTheDesktopsFont_data();
    void panesFollowTheDesktopsFont();
    void syncDialogGrowsToItsText();
    void aboutBoxKeepsItsLettering();

private:
    QFont FDesktop;
};

namespace {
QFont SizedFont(int pixels) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}
} // namespace

void TestDesktopLook::init() {
    FDesktop = QApplication::font();
}

void TestDesktopLook::cleanup() {
    QApplication::setFont(FDesktop);
}

void TestDesktopLook::panesFollowTheDesktopsFont_data() {
    QTest::addColumn<int>("pixels");
    QTest::newRow("small") << 11;
    QTest::newRow("16 pt at 96 dpi") << 21;
    QTest::newRow("16 pt at 200 %") << 43;
}

// Set before the window is made, and changed while it is open.
void TestDesktopLook::panesFollowTheDesktopsFont() {
    QFETCH(int, pixels);
    QApplication::setFont(SizedFont(pixels));
    FormFixture f;
    f.addList(QStringLiteral("Home"));
    for (TListView *pane : {f.form->ListView1, f.form->listview2}) {
        QCOMPARE(pane->font().pixelSize(), pixels);
        QVERIFY(pane->verticalHeader()->defaultSectionSize() >= QFontMetrics(pane->font()).height());
    }
    // The widgets hear of the new font from the event loop.
    QApplication::setFont(SizedFont(pixels + 10));
    QTRY_COMPARE(f.form->ListView1->font().pixelSize(), pixels + 10);
    QTRY_VERIFY(f.form->ListView1->rowHeight(0) >=
                QFontMetrics(f.form->ListView1->font()).height());
}

// A long answer at a large font: every row of the dialog is as tall as its
// wrapped text needs.
void TestDesktopLook::syncDialogGrowsToItsText() {
    QApplication::setFont(SizedFont(30));
    const QString error = QStringLiteral("The secure connection to dav.example.org failed: the "
                                         "certificate has expired, and the server could not be "
                                         "trusted for any of the reasons one might list here");
    TSyncDialog dialog([error](const Sync::Account &, const std::atomic<bool> *) {
        return Sync::Probe{false, error, 0};
    });
    dialog.SetAccount({QUrl(QStringLiteral("https://dav.example.org/")), QStringLiteral("me"),
                       QStringLiteral("pw")});
    dialog.SetStatus({}, error, {});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *result = dialog.findChild<QLabel *>(QStringLiteral("TestResult"));
    dialog.findChild<QPushButton *>(QStringLiteral("Test"))->click();
    QTRY_VERIFY(result->text().contains(QLatin1String("expired")));
    QTRY_VERIFY(result->height() >= result->heightForWidth(result->width()));
    auto *status = dialog.findChild<QLabel *>(QStringLiteral("Status"));
    QVERIFY(status->height() >= status->heightForWidth(status->width()));
    // A screen reader hears it with Test, where the focus is after a test.
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("Test"))->accessibleDescription(),
             result->text());
}

void TestDesktopLook::aboutBoxKeepsItsLettering() {
    QApplication::setFont(SizedFont(21));
    Tovandleabout box;
    QCOMPARE(box.Label1->font().family(), QStringLiteral("Times New Roman"));
    QCOMPARE(box.Label1->font().pixelSize(), 32);
    QCOMPARE(box.Label3->font().pixelSize(), 16);
    QCOMPARE(box.Button1->font().pixelSize(), 21);
    QVERIFY(box.Button1->height() >= QFontMetrics(box.Button1->font()).height());
}

QTEST_MAIN(TestDesktopLook)
#include "tst_desktoplook.moc"

#include "SelectionColours.h"
#include "TListView.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

// The selection that the list pane keeps while the task pane has the focus:
// seen against the background (3:1 at least) and readable, in light, dark
// and high-contrast palettes, and again when the desktop's palette changes.
class TestSelectionColours : public QObject {
    Q_OBJECT
private slots:
    void standsOutAndReads_data();
    void standsOutAndReads();
    void paneFollowsThePalette_data();
    void paneFollowsThePalette();
};

namespace {
QPalette Palette(const char *base, const char *text, const char *highlight,
                 const char *highlightedText, const char *inactiveHighlight = nullptr) {
    QPalette p;
    p.setColor(QPalette::Base, QColor(base));
    p.setColor(QPalette::Text, QColor(text));
    p.setColor(QPalette::Highlight, QColor(highlight));
    p.setColor(QPalette::HighlightedText, QColor(highlightedText));
    if (inactiveHighlight)
        p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(inactiveHighlight));
    return p;
}

QPalette Light() {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}
// A dark theme whose selection is a deep blue, close to the background.
QPalette Dark() {
    return Palette("#2d2d2d", "#ffffff", "#15539e", "#ffffff");
}
} // namespace

void TestSelectionColours::standsOutAndReads_data() {
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<QString>("kept"); // the palette's own inactive highlight, when it is kept
    QTest::newRow("light (Fusion)") << Light() << QString();
    QTest::newRow("dark, deep blue selection") << Dark() << QString();
    QTest::newRow("dark, bright selection")
        << Palette("#232629", "#eff0f1", "#3daee9", "#eff0f1") << QString();
    QTest::newRow("high contrast")
        << Palette("#000000", "#ffffff", "#1aebff", "#000000") << QString();
    QTest::newRow("own inactive highlight that stands out")
        << Palette("#ffffff", "#000000", "#308cc6", "#ffffff", "#707070") << "#707070";
    QTest::newRow("own inactive highlight too pale")
        << Palette("#ffffff", "#000000", "#308cc6", "#ffffff", "#e0e0e0") << QString();
}

void TestSelectionColours::standsOutAndReads() {
    QFETCH(QPalette, palette);
    QFETCH(QString, kept);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const TSelectionColours colours = InactiveSelection(palette);
    QVERIFY2(ContrastRatio(colours.Highlight, base) >= MinimumContrast,
             qPrintable(colours.Highlight.name()));
    QVERIFY2(ContrastRatio(colours.HighlightedText, colours.Highlight) >= 4.5,
             qPrintable(colours.HighlightedText.name() + QLatin1Char('/') +
                        colours.Highlight.name()));
    // Unlike the focused pane's selection.
    QVERIFY(colours.Highlight != palette.color(QPalette::Active, QPalette::Highlight));
    if (!kept.isEmpty())
        QCOMPARE(colours.Highlight, QColor(kept));
}

void TestSelectionColours::paneFollowsThePalette_data() {
    QTest::addColumn<QPalette>("first");
    QTest::addColumn<QPalette>("then");
    QTest::newRow("light, then dark") << Light() << Dark();
    QTest::newRow("dark, then light") << Dark() << Light();
}

void TestSelectionColours::paneFollowsThePalette() {
    QFETCH(QPalette, first);
    QFETCH(QPalette, then);
    QApplication::setPalette(first);
    TListView kept;
    kept.SetHideSelection(false);
    TListView hidden;
    // The widgets hear of the new palette from the event loop.
    QApplication::setPalette(then);
    const QColor base = then.color(QPalette::Active, QPalette::Base);
    const auto inactive = [](const TListView &pane) {
        return pane.palette().color(QPalette::Inactive, QPalette::Highlight);
    };
    QTRY_VERIFY2(ContrastRatio(inactive(kept), base) >= MinimumContrast,
                 qPrintable(inactive(kept).name()));
    QTRY_COMPARE(inactive(hidden), base);
}

QTEST_MAIN(TestSelectionColours)
#include "tst_selectioncolours.moc"

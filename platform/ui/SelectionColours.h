#pragma once

#include <QColor>
#include <QPalette>

// What a selection needs against the background to be seen: the contrast
// asked of graphical objects.
constexpr double MinimumContrast = 3.0;
// And what its text needs on it to be read.
constexpr double MinimumTextContrast = 4.5;

// Contrast ratio of two colours as WCAG defines it, from 1:1 to 21:1.
double ContrastRatio(const QColor &a, const QColor &b);

// The colours of a selection that stays shown in a pane without the focus:
// the palette's own inactive highlight when it stands out from the pane's
// background (3:1 at least) and carries text (4.5:1), otherwise the palest
// blend between the background and the active highlight that does both. Its
// text is the palette's colour that reads best on it.
struct TSelectionColours {
    QColor Highlight;
    QColor HighlightedText;
};
TSelectionColours InactiveSelection(const QPalette &palette);

/*
 * Chooses selection colours by measured contrast. Usable tests a highlight against both limits,
 * using ContrastRatio on the luminance of each pair, and FirstUsable looks for a blend that
 * passes. BestText serves both the test and the final result, so the text returned is the one the
 * highlight was judged with.
 */
#include "SelectionColours.h"

#include <cmath>
#include <optional>

namespace {
double Channel(int value) {
    // Undoes the sRGB curve, giving linear light from 0 to 1: 128 is about half of 255 but yields
    // only about 0.216.
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor &colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * Channel(rgb.red()) + 0.7152 * Channel(rgb.green()) +
           0.0722 * Channel(rgb.blue());
}

QColor Blend(const QColor &from, const QColor &to, double t) {
    const auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// The palette's colour that reads best on a highlight.
QColor BestText(const QPalette &palette, const QColor &highlight) {
    QColor best;
    for (const QPalette::ColorRole role : {QPalette::HighlightedText, QPalette::Text, QPalette::Base}) {
        const QColor candidate = palette.color(QPalette::Active, role);
        // The comparison is strict, so on a tie the earlier role in the list wins.
        if (!best.isValid() || ContrastRatio(candidate, highlight) > ContrastRatio(best, highlight))
            best = candidate;
    }
    return best;
}

// Whether a highlight stands out from the background and carries text.
bool Usable(const QPalette &palette, const QColor &highlight) {
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    return ContrastRatio(highlight, base) >= MinimumContrast &&
           ContrastRatio(BestText(palette, highlight), highlight) >= MinimumTextContrast;
}

// The first usable colour from the background towards target, if any.
std::optional<QColor> FirstUsable(const QPalette &palette, const QColor &target) {
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    // Steps of 5%; the last is target itself. From white towards black, with black text in the
    // palette, step 8 (grey 153) has about 2.85:1 against the background and fails; step 9 (grey
    // 140) has about 3.36:1, carries black text at about 6.2:1 and is returned.
    for (int step = 1; step <= 20; ++step) {
        const QColor colour = Blend(base, target, step / 20.0);
        if (Usable(palette, colour))
            return colour;
    }
    return std::nullopt;
}
} // namespace

double ContrastRatio(const QColor &a, const QColor &b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. The 0.05
    // keeps the divisor above zero: white and black give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TSelectionColours InactiveSelection(const QPalette &palette) {
    const QColor active = palette.color(QPalette::Active, QPalette::Highlight);
    QColor highlight = palette.color(QPalette::Inactive, QPalette::Highlight);
    // An inactive highlight equal to the active one is passed over even if readable, since it
    // would not show which pane has the focus. If neither search finds a blend, the active
    // highlight is used.
    if (highlight == active || !Usable(palette, highlight)) {
        // The palest blend towards the active highlight; with a highlight
        // too close to the background, towards the text's colour instead.
        highlight = FirstUsable(palette, active)
                        .value_or(FirstUsable(palette, palette.color(QPalette::Active,
                                                                     QPalette::Text))
                                      .value_or(active));
    }
    return {highlight, BestText(palette, highlight)};
}

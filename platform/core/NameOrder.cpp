/*
 * Orders names through one shared collator, working on their decoded text rather than their bytes.
 */
#include "NameOrder.h"

#include <QCollator>
#include <QLocale>

namespace {
QLocale CollationLocale() {
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return system;
}

const QCollator &Collator() {
    // Built at the first call and kept, so a later change of locale does not alter the order.
    static const QCollator collator = [] {
        QCollator c(CollationLocale());
        c.setCaseSensitivity(Qt::CaseSensitive);
        c.setNumericMode(false);
        c.setIgnorePunctuation(false);
        return c;
    }();
    return collator;
}
} // namespace

int NameOrder::Compare(const AnsiString &a, const AnsiString &b) {
    return Collator().compare(ToDisplay(a), ToDisplay(b));
}

QCollatorSortKey NameOrder::Key(const AnsiString &name) {
    // Keys sort as Compare does, but each name is converted only once.
    return Collator().sortKey(ToDisplay(name));
}

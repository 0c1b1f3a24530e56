// Linked into every test: the program's English texts are in place from the
// start, as the program puts them there (their plural forms come from a
// translation).
#include "Translations.h"

#include <QCoreApplication>

namespace {
void LoadEnglish() {
    LoadTranslations(QLocale(QLocale::English));
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(LoadEnglish)

#pragma once

#include <QLocale>

// Puts the program's and Qt's own translations for a language in place,
// replacing the ones loaded before. English needs only the program's plural
// forms, which are also what any missing translation falls back on.
void LoadTranslations(const QLocale &locale);

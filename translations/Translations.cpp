#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>
#include <vector>

namespace {
std::vector<std::unique_ptr<QTranslator>> &Installed() {
    static std::vector<std::unique_ptr<QTranslator>> translators;
    return translators;
}

void Install(std::unique_ptr<QTranslator> translator) {
    QCoreApplication::installTranslator(translator.get());
    Installed().push_back(std::move(translator));
}

// The file for the locale's first language that has one, e.g.
// plenwick_de.qm for de_AT; false when there is none.
bool Install(const QLocale &locale, const QString &name, const QString &folder) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, name, QStringLiteral("_"), folder))
        return false;
    Install(std::move(translator));
    return true;
}

const QString OwnFolder = QStringLiteral(":/plenwick/translations");
} // namespace

void LoadTranslations(const QLocale &locale) {
    for (const auto &translator : Installed())
        QCoreApplication::removeTranslator(translator.get());
    Installed().clear();
    // Installed last is asked first: the locale's own language, then Qt's,
    // then English.
    Install(QLocale(QLocale::English), QStringLiteral("plenwick"), OwnFolder);
    if (locale.language() == QLocale::English || locale.language() == QLocale::C)
        return;
    Install(locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    Install(locale, QStringLiteral("plenwick"), OwnFolder);
}

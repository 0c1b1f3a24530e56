/*
 * Checks what the user reads once LoadTranslations has been called with a locale: menu captions,
 * sentences with a count, Qt's standard buttons and the places of the about box's controls. Each
 * test loads its locale first and makes its form, dialog or box afterwards, so that the widgets
 * are built with that language in force. Where a table drives a test, each row pairs a locale name
 * with the texts or the layout direction to expect. Language and layout direction belong to the
 * whole application, so cleanup() puts both back before the next row runs.
 */
#include "FormFixture.h"
#include "ListImport.h"
#include "SyncDialog.h"
#include "Translations.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

// The program in the user's language: English as it always was, German and
// French complete, Qt's own buttons in the same language, and a layout that
// a right-to-left language mirrors.
class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    // QtTest finds this slot by its name and runs it after every row of every test, failed ones
    // included.
    void cleanup();
    void menus_data();
    void menus();
    void plurals_data();
    void plurals();
    void qtsOwnButtons_data();
    void qtsOwnButtons();
    void rightToLeftLanguageMirrors();
    void aboutBoxLabelsKeepApart_data();
    void aboutBoxLabelsKeepApart();
};

namespace {
// The menu bar's menus and the File menu's commands as shown, hot keys
// marked with "&".
QStringList MenuTexts(const TForm1 &form) {
    QStringList texts;
    const QList<QAction *> menus = form.menuBar()->actions();
    for (const QAction *menu : menus)
        texts << menu->text();
    // Expects the bar to hold at least one entry and the first to open a menu. A separator among
    // the commands would add an empty string to the result, as its action has no text.
    for (const QAction *command : menus.first()->menu()->actions())
        texts << command->text();
    return texts;
}

// Presses the sync dialog's test button with a probe that always succeeds and reports `lists`
// lists, and returns the sentence the dialog then shows. An answer that doesn't arrive within
// qWaitFor's default time gives an empty string, which fails the caller's comparison.
QString TestResult(int lists) {
    // The probe ignores the account and the flag it is given, so no server is needed. `lists` is
    // captured by value and holds whenever the dialog calls the probe.
    TSyncDialog dialog([lists](const Sync::Account &, const std::atomic<bool> *) {
        return Sync::Probe{true, {}, lists};
    });
    dialog.SetAccount({QUrl(QStringLiteral("https://dav.example.org/")), QStringLiteral("me"),
                       QStringLiteral("pw")});
    auto *result = dialog.findChild<QLabel *>(QStringLiteral("TestResult"));
    dialog.findChild<QPushButton *>(QStringLiteral("Test"))->click();
    // "Testing…" until the answer comes back.
    const QString testing = result->text();
    // This relies on the answer arriving through the event loop after click() has returned. Had it
    // already been shown when `testing` was read, the text would not change again and the wait
    // would run out.
    if (!QTest::qWaitFor([&] { return result->text() != testing; }))
        return {};
    return result->text();
}
} // namespace

void TestTranslations::cleanup() {
    // Undoes the direction that aboutBoxLabelsKeepApart forces. Without it a forced direction
    // would outlast that test and hide what the next language asks for.
    QApplication::setLayoutDirection(Qt::LayoutDirectionAuto);
    LoadTranslations(QLocale(QLocale::English));
}

void TestTranslations::menus_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("texts");
    const QStringList english{"&File", "&Lists", "&Tasks", "&Help", "Export to a Text File",
                              "Stay On Top", "Synchronise…", "Exit"};
    QTest::newRow("English") << "en_US" << english;
    QTest::newRow("C") << "C" << english;
    // A locale with no translation must end up with the English texts, not with empty captions.
    QTest::newRow("a language without a translation") << "sv_SE" << english;
    QTest::newRow("German") << "de_DE"
                            << QStringList{"&Datei", "&Listen", "&Aufgaben", "&Hilfe",
                                           "In eine Textdatei exportieren", "Immer im Vordergrund",
                                           "Synchronisieren …", "Beenden"};
    // The same texts as for de_DE: a regional locale takes the translation of its language.
    QTest::newRow("Austrian German") << "de_AT"
                                     << QStringList{"&Datei", "&Listen", "&Aufgaben", "&Hilfe",
                                                    "In eine Textdatei exportieren",
                                                    "Immer im Vordergrund", "Synchronisieren …",
                                                    "Beenden"};
    QTest::newRow("French") << "fr_FR"
                            << QStringList{"&Fichier", "&Listes", "&Tâches", "&Aide",
                                           "Exporter dans un fichier texte",
                                           "Toujours au premier plan", "Synchroniser…", "Quitter"};
}

void TestTranslations::menus() {
    QFETCH(QString, locale);
    QFETCH(QStringList, texts);
    LoadTranslations(QLocale(locale));
    FormFixture f;
    QCOMPARE(MenuTexts(*f.form), texts);
}

// `count` feeds both sentences of a row, so each row checks the plural choice in two places.
// English needs that choice as well: 1 must give "1 task list" and 3 must give "3 task lists".
void TestTranslations::plurals_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("tested");
    QTest::addColumn<QString>("imported");
    QTest::newRow("English, one") << "en_US" << 1 << "Connected. The account has 1 task list."
                                  << "1 list imported from 'x.reg' (key K), after your own lists.";
    QTest::newRow("English, three")
        << "en_US" << 3 << "Connected. The account has 3 task lists."
        << "3 lists imported from 'x.reg' (key K), after your own lists.";
    QTest::newRow("German, one") << "de_DE" << 1 << "Verbunden. Das Konto hat 1 Aufgabenliste."
                                 << "1 Liste aus 'x.reg' importiert (Schlüssel K), hinter Ihren "
                                    "eigenen Listen.";
    QTest::newRow("German, three")
        << "de_DE" << 3 << "Verbunden. Das Konto hat 3 Aufgabenlisten."
        << "3 Listen aus 'x.reg' importiert (Schlüssel K), hinter Ihren eigenen Listen.";
    QTest::newRow("French, three")
        << "fr_FR" << 3 << "Connecté. Le compte a 3 listes de tâches."
        << "3 listes importées de 'x.reg' (clé K), à la suite de vos listes.";
}

void TestTranslations::plurals() {
    QFETCH(QString, locale);
    QFETCH(int, count);
    QFETCH(QString, tested);
    QFETCH(QString, imported);
    LoadTranslations(QLocale(locale));
    QCOMPARE(TestResult(count), tested);
    ListsToImport lists;
    lists.Key = QStringLiteral("K");
    // The report shows only the number of lists and the key, so the lists themselves can stay as
    // default-made ones.
    lists.Lists.resize(count);
    QCOMPARE(ImportReport(QStringLiteral("x.reg"), lists), imported);
}

void TestTranslations::qtsOwnButtons_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("buttons");
    // "OK" reads the same in all three languages, so the other three captions are the ones that
    // show whether Qt's translation was loaded.
    QTest::newRow("English") << "en_US" << QStringList{"&Yes", "&No", "OK", "Cancel"};
    QTest::newRow("German") << "de_DE" << QStringList{"&Ja", "&Nein", "OK", "Abbrechen"};
    QTest::newRow("French") << "fr_FR" << QStringList{"&Oui", "&Non", "OK", "Annuler"};
}

// The question at a failed close and the sync dialog's own buttons.
void TestTranslations::qtsOwnButtons() {
    QFETCH(QString, locale);
    QFETCH(QStringList, buttons);
    LoadTranslations(QLocale(locale));
    QMessageBox box(QMessageBox::Warning, {}, {}, QMessageBox::Yes | QMessageBox::No);
    // Made without a probe, as nothing here presses the test button.
    TSyncDialog dialog({});
    const auto *box2 = dialog.findChild<QDialogButtonBox *>();
    QCOMPARE((QStringList{box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::No)->text(),
                          box2->button(QDialogButtonBox::Ok)->text(),
                          box2->button(QDialogButtonBox::Cancel)->text()}),
             buttons);
}

// Qt's own translation of a right-to-left language turns the layout round;
// another language turns it back.
void TestTranslations::rightToLeftLanguageMirrors() {
    LoadTranslations(QLocale(QStringLiteral("he_IL")));
    QVERIFY(QApplication::isRightToLeft());
    // The test never sets a direction itself, so the turn back to left-to-right must come from
    // loading the second language.
    LoadTranslations(QLocale(QStringLiteral("de_DE")));
    QVERIFY(QApplication::isLeftToRight());
}

void TestTranslations::aboutBoxLabelsKeepApart_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("English") << "en_US" << false;
    QTest::newRow("German, longer captions") << "de_DE" << false;
    // The direction is forced apart from the language, so that captions of known length are also
    // tried in the mirrored layout.
    QTest::newRow("English, right to left") << "en_US" << true;
    QTest::newRow("French, right to left") << "fr_FR" << true;
}

// Each label and the button stand clear of the others and inside the box,
// at their places or mirrored; the addresses line up in one column.
void TestTranslations::aboutBoxLabelsKeepApart() {
    QFETCH(QString, locale);
    QFETCH(bool, rightToLeft);
    LoadTranslations(QLocale(locale));
    // Set before the box is made, so that the box is built in this direction.
    QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    Tovandleabout box;
    const QList<QWidget *> controls{box.Label1, box.Label2, box.Image1, box.Label3,
                                    box.Label4, box.Label5, box.Label6, box.Button1};
    // Comparing geometries with box.rect() takes each control to be a direct child of the box, as
    // a geometry is relative to its parent. The inner loop skips the control itself, which would
    // overlap itself; edges that merely touch do not count as overlapping.
    for (QWidget *a : controls) {
        QVERIFY2(box.rect().contains(a->geometry()), qPrintable(a->objectName()));
        for (QWidget *b : controls)
            QVERIFY2(a == b || !a->geometry().intersects(b->geometry()),
                     qPrintable(a->objectName() + QLatin1Char('/') + b->objectName()));
    }
    // Distance from the side where reading starts, so that the same numbers hold both ways round.
    // QRect's right() is the last column inside, hence the extra 1: in a box 394 wide, a control
    // at x 300 and 86 wide has right() 385, and 394 - 385 - 1 gives 8.
    const auto start = [&](QWidget *w) {
        return rightToLeft ? box.width() - w->geometry().right() - 1 : w->x();
    };
    QCOMPARE(start(box.Label1), 8);
    QCOMPARE(start(box.Label3), 8);
    QCOMPARE(start(box.Label4), start(box.Label6));
    // The column may start further in, which leaves room for longer captions, but not before 152.
    QVERIFY(start(box.Label4) >= 152);
}

// Makes the QApplication that widgets need before any test runs. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"

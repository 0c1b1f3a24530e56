/*
 * Runs the built program as a child process without a display and checks its exit status, stdout
 * and stderr for help, version, wrong arguments, imports and languages. Each test is a table of
 * rows and a body that makes a new temporary folder, passes a data home inside it to RunPlenwick
 * and compares the returned Run. The program is seen only from outside, through its streams and
 * the files it leaves in that folder.
 */
#include "TestFiles.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The status stays -1 after a timeout or a crash. No row expects that value, so neither can pass
// for an answer.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

// The real program, as a terminal starts it where there is no display at
// all: no X server, no Wayland, no platform chosen.
// lang: the user's LANG, the only language setting, when given.
Run RunPlenwick(const QStringList &arguments, const QString &dataHome, const QString &lang = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    if (!lang.isEmpty()) {
        // These three take precedence over LANG. One inherited from the session that runs the
        // tests would otherwise decide the language.
        for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("LANG"), lang);
    }
    // The store is made below this folder, which keeps a run away from the lists of the user who
    // runs the tests.
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(PLENWICK_BINARY), arguments);
    Run run;
    // A program that waits for a display would hang: stop it and fail.
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Waits for the killed child to be gone before the QProcess is destroyed on return.
        process.waitForFinished();
        return run;
    }
    // After a crash the exit code means nothing, so it is not passed on.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Two lists, the first with one task and the second with none. The import rows make their broken
// variants by replacing text in it, so "dword:00000002" must go on standing for the number of
// lists alone.
const QByteArray Lists = "REGEDIT4\r\n\r\n"
                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Plenwick]\r\n"
                         "\"No Lists\"=dword:00000002\r\n\r\n"
                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Plenwick\\0]\r\n"
                         "\"Name\"=\"Home\"\r\n\"Tasks\"=dword:00000001\r\n\"0\"=\"milk\"\r\n\r\n"
                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Plenwick\\1]\r\n"
                         "\"Name\"=\"Work\"\r\n\"Tasks\"=dword:00000000\r\n";

} // namespace

// The options that a terminal gets an answer to, without a window.
class TestTerminal : public QObject {
    Q_OBJECT
private slots:
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
    void importsFromTheTerminal_data();
    void importsFromTheTerminal();
    void answersInTheUsersLanguage_data();
    void answersInTheUsersLanguage();
};

void TestTerminal::answersWithoutADisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");   // a pattern for all of stdout
    QTest::addColumn<QString>("error"); // the one line of stderr, or ""

    // The body lets the dot match line ends too, so this asks for the options in this order, with
    // any text between them.
    const QString usage = QStringLiteral("^Usage: plenwick .*--import FILE.*--help.*--version.*");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << QString();
    QTest::newRow("-h") << QStringList{"-h"} << 0 << usage << QString();
    QTest::newRow("--version") << QStringList{"--version"} << 0
                               << QStringLiteral("^Plenwick 1\\.3\\n$") << QString();
    // Covers Qt's options with a separate value, with a value after "=" and without one. None may
    // be reported as unknown, and naming xcb must not make the program look for a display.
    QTest::newRow("--help beside Qt's options")
        << QStringList{"-platform", "xcb", "--help", "-style=fusion", "-reverse"} << 0 << usage
        << QString();
    // Wrong usage ends with 2 and leaves stdout empty; an import that fails ends with 1.
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QStringLiteral("^$")
                                    << QStringLiteral("plenwick: unknown option '--bogus' (see "
                                                      "'plenwick --help')");
    // The whole command line is judged before anything is answered: the bad option wins although
    // --help comes first.
    QTest::newRow("unknown option after --help")
        << QStringList{"--help", "-x"} << 2 << QStringLiteral("^$")
        << QStringLiteral("plenwick: unknown option '-x' (see 'plenwick --help')");
    QTest::newRow("a file instead of an option")
        << QStringList{"todo.txt"} << 2 << QStringLiteral("^$")
        << QStringLiteral("plenwick: unexpected argument 'todo.txt' (see 'plenwick --help')");
    QTest::newRow("--import without its file")
        << QStringList{"--import"} << 2 << QStringLiteral("^$")
        << QStringLiteral("plenwick: --import needs the name of a file (see 'plenwick --help')");
    QTest::newRow("Qt's option without its value")
        << QStringList{"--version", "-platform"} << 2 << QStringLiteral("^$")
        << QStringLiteral("plenwick: option '-platform' needs a value (see 'plenwick --help')");
    // "-style=fusion" is accepted above because that option takes a value. This one takes none, so
    // it is refused and quoted whole, "=yes" included.
    QTest::newRow("Qt's flag with a value")
        << QStringList{"-reverse=yes"} << 2 << QStringLiteral("^$")
        << QStringLiteral("plenwick: unknown option '-reverse=yes' (see 'plenwick --help')");
}

void TestTerminal::answersWithoutADisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, error);
    QTemporaryDir data;
    const Run run = RunPlenwick(arguments, data.path());
    QCOMPARE(run.status, status);
    const QRegularExpression pattern(out, QRegularExpression::DotMatchesEverythingOption);
    QVERIFY2(pattern.match(run.out).hasMatch(), qPrintable(run.out));
    // The table leaves out the final line end. A row without an error needs an empty stderr, so a
    // stray warning fails it as well.
    QCOMPARE(run.err, error.isEmpty() ? QString() : error + QLatin1Char('\n'));
    // Answering touches no file.
    QVERIFY(QDir(data.path()).isEmpty());
}

void TestTerminal::importsFromTheTerminal_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Whether both lists are expected in the store afterwards, which is not the same as success: a
    // failed import can still have stored some.
    QTest::addColumn<bool>("stored");

    QTest::newRow("all lists") << Lists << 0 << QStringLiteral("2 lists imported from") << true;
    // The file now announces three lists but holds two. Lists 0 and 1 are read, the third has no
    // 'Tasks' to read, and the import stops with status 1 while the two stay stored.
    QTest::newRow("stopped at an error")
        << QByteArray(Lists).replace("dword:00000002", "dword:00000003") << 1
        << QStringLiteral("stopped at an error: Failed to get data for 'Tasks'") << true;
    QTest::newRow("not a registry file")
        << QByteArray("Home\nmilk\n") << 1 << QStringLiteral("is not a registry file") << false;
    // The replacement changes the name in all three keys, so the file is still a registry file but
    // has no key of the program.
    QTest::newRow("no key") << QByteArray(Lists).replace("Plenwick", "Other") << 1
                            << QStringLiteral("holds no lists of Plenwick") << false;
}

void TestTerminal::importsFromTheTerminal() {
    QFETCH(QByteArray, file);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(bool, stored);
    QTemporaryDir data;
    const QString path = data.filePath(QStringLiteral("export.reg"));
    WriteFile(path, file);
    // The data home does not exist yet, so any store found there later was made by this run.
    const Run run = RunPlenwick({"--import", path}, data.filePath(QStringLiteral("home")));
    QCOMPARE(run.status, status);
    // Success is reported on stdout and failure on stderr. Both are printed when the check fails.
    QVERIFY2((status == 0 ? run.out : run.err).contains(message), qPrintable(run.out + run.err));
    // ReadFile gives empty bytes when no store was made, which is what the rows with stored false
    // need.
    const QByteArray store = ReadFile(data.filePath(QStringLiteral("home/plenwick/"
                                                                   "HKEY_LOCAL_MACHINE.reg")));
    // The import file ends its lines with CRLF and the store is matched with LF, so a plain copy
    // of the file would not pass.
    QCOMPARE(store.contains("\"Name\"=\"Home\"\n\"Tasks\"=dword:00000001\n\"0\"=\"milk\""), stored);
    QCOMPARE(store.contains("\"Name\"=\"Work\""), stored);
}

void TestTerminal::answersInTheUsersLanguage_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("help");  // the start of --help
    QTest::addColumn<QString>("error"); // the line for an unknown option
    QTest::newRow("English") << "en_GB.UTF-8"
                             << "Usage: plenwick [OPTION]\n"
                             << "plenwick: unknown option '-x' (see 'plenwick --help')";
    QTest::newRow("German") << "de_DE.UTF-8"
                            << "Aufruf: plenwick [OPTION]\n"
                            << "plenwick: unbekannte Option „-x“ (siehe „plenwick --help“)";
    QTest::newRow("French") << "fr_FR.UTF-8"
                            << "Utilisation : plenwick [OPTION]\n"
                            << "plenwick : option inconnue « -x » (voir « plenwick --help »)";
    // Expects the same texts as the English row: a language without a translation falls back to
    // English.
    QTest::newRow("no translation") << "sv_SE.UTF-8"
                                    << "Usage: plenwick [OPTION]\n"
                                    << "plenwick: unknown option '-x' (see 'plenwick --help')";
}

void TestTerminal::answersInTheUsersLanguage() {
    QFETCH(QString, lang);
    QFETCH(QString, help);
    QFETCH(QString, error);
    QTemporaryDir data;
    const Run helped = RunPlenwick({QStringLiteral("--help")}, data.path(), lang);
    QVERIFY2(helped.out.startsWith(help), qPrintable(helped.out));
    // A second run, because one command line gives either the help or an error. The help is
    // compared only at its start, the error line whole.
    const Run failed = RunPlenwick({QStringLiteral("-x")}, data.path(), lang);
    QCOMPARE(failed.err, error + QLatin1Char('\n'));
}

// The test itself needs only a QCoreApplication, so it too runs where there is no display.
QTEST_GUILESS_MAIN(TestTerminal)
#include "tst_terminal.moc"

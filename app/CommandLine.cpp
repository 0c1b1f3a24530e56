/*
 * Sorts the arguments into one action in a single left-to-right pass, checking Qt's options
 * against the two sets above the parser but storing nothing about them. The first bad argument
 * ends the pass with an Error result; otherwise the flags gathered on the way are weighed after
 * the loop. Messages are translated when they are built, which is why main parses a second time
 * once translations are loaded.
 */
#include "CommandLine.h"

#include <QCoreApplication>
#include <QSet>

namespace {

// Qt's own options, which QApplication takes out of the arguments: those
// followed by a value, then those that stand alone.
const QSet<QString> QtOptionsWithValue = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "display",         "geometry",           "name",          "title",
    "style",           "stylesheet",         "qmljsdebugger",
};
const QSet<QString> QtFlags = {"reverse", "nograb", "dograb", "sync", "widgetcount"};

} // namespace

CommandLine ParseCommandLine(const QStringList &arguments) {
    CommandLine result;
    bool help = false;
    bool version = false;
    bool import = false;
    // Clears what was gathered so far, so an Error result carries no ImportFile from an earlier
    // argument.
    const auto fail = [&](const QString &error) {
        result = {};
        result.What = CommandLine::Action::Error;
        result.Error =
            QCoreApplication::translate("CommandLine", "plenwick: %1 (see 'plenwick --help')")
                .arg(error);
        return result;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Only noted here: the pass goes on, so "--help --bogus" still ends as an error.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            help = true;
            continue;
        }
        if (argument == QLatin1String("--version")) {
            version = true;
            continue;
        }
        if (argument == QLatin1String("--import") ||
            argument.startsWith(QLatin1String("--import="))) {
            if (import)
                return fail(
                    QCoreApplication::translate("CommandLine", "--import can be given once"));
            import = true;
            // "--import" has 8 characters, so a longer argument has the "=" form: "--import=a.reg"
            // yields "a.reg" from index 9.
            if (argument.size() > 8) {
                result.ImportFile = argument.mid(9);
            } else if (i + 1 < arguments.size()) {
                // The next argument is taken whatever it looks like, so "--import --help" names a
                // file called "--help".
                result.ImportFile = arguments[++i];
            }
            // Catches "--import" as the last argument, "--import=" with nothing after it, and an
            // empty argument following.
            if (result.ImportFile.isEmpty())
                return fail(QCoreApplication::translate("CommandLine",
                                                        "--import needs the name of a file"));
            continue;
        }
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-"))
            return fail(QCoreApplication::translate("CommandLine", "unexpected argument '%1'")
                            .arg(argument));
        // Qt accepts its options with one dash or two, and "-style=fusion".
        QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        // "-style=fusion" becomes the name "style" with a joined value; "-style fusion" has its
        // value in the next argument.
        const bool joinedValue = name.contains(QLatin1Char('='));
        name = name.section(QLatin1Char('='), 0, 0);
        // A flag given a value, such as "-sync=1", falls through and is reported as unknown.
        if (QtFlags.contains(name) && !joinedValue)
            continue;
        if (!QtOptionsWithValue.contains(name))
            return fail(
                QCoreApplication::translate("CommandLine", "unknown option '%1'").arg(argument));
        // The increment steps over a separate value, so it isn't judged as an argument itself; a
        // joined value leaves the index alone.
        if (!joinedValue && ++i >= arguments.size())
            return fail(QCoreApplication::translate("CommandLine", "option '%1' needs a value")
                            .arg(argument));
    }
    // Help outranks version, and version outranks import, in whatever order they were given. With
    // none of them the action stays Run.
    if (help)
        result.What = CommandLine::Action::Help;
    else if (version)
        result.What = CommandLine::Action::Version;
    else if (import)
        result.What = CommandLine::Action::Import;
    return result;
}

QString UsageText() {
    return QCoreApplication::translate(
        "CommandLine", "Usage: plenwick [OPTION]\n"
                       "A small to-do list manager: named lists of one-line tasks in one window.\n"
                       "\n"
                       "Without an option Plenwick opens its window.\n"
                       "\n"
                       "  --import FILE  add the lists kept by the Windows version of Plenwick to\n"
                       "                 yours, after them, and exit; FILE is a regedit export\n"
                       "                 (.reg) or the system.reg or user.reg of a Wine prefix.\n"
                       "                 When Plenwick runs, its window takes them in.\n"
                       "  -h, --help     print this help and exit\n"
                       "  --version      print the version and exit\n"
                       "\n"
                       "Qt's standard options, such as -platform and -display, are accepted too.\n"
                       "Your lists are kept in $XDG_DATA_HOME/plenwick/HKEY_LOCAL_MACHINE.reg\n"
                       "(~/.local/share/plenwick/ by default). See plenwick(1).\n");
}

QString VersionText() {
    return QStringLiteral("Plenwick 1.3\n");
}

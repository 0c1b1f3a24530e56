#pragma once

#include <QString>
#include <QStringList>

// What the program is asked to do by its arguments. The program's own
// options are answered in the terminal without a display; Qt's standard
// options (-platform, -display, -style, ...) are left for QApplication.
struct CommandLine {
    enum class Action {
        Run,     // open the window
        Help,    // --help: print the usage, exit 0
        Version, // --version: print the version, exit 0
        Import,  // --import FILE: add the lists of a Windows registry file
        Error,   // an unknown option or a stray argument: exit 2
    };
    Action What = Action::Run;
    QString ImportFile;
    // One line, for Action::Error.
    QString Error;
};

// The arguments without the program's name.
CommandLine ParseCommandLine(const QStringList &arguments);

QString UsageText();
QString VersionText();

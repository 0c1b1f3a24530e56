#include "CommandLine.h"
#include "ListImport.h"
#include "PlatformChoice.h"
#include "SessionEnd.h"
#include "TApplication.h"
#include "Unit1.h"
#include "ovandle.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

void Print(std::FILE *stream, const QString &text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// The import from the terminal, into the store file: 0 when every list
// was read and added, 1 otherwise (the lists read before an error are
// added all the same, and the message says so).
int ImportFromTerminal(const QString &path) {
    try {
        const ListsToImport imported = ReadListsToImport(path);
        if (!imported.Lists.isEmpty())
            AppendListsToStore(imported.Lists);
        const bool whole = imported.StoppedAt.isEmpty() && !imported.Lists.isEmpty();
        Print(whole ? stdout : stderr, ImportReport(path, imported) + QLatin1Char('\n'));
        return whole ? 0 : 1;
    } catch (const EImportError &e) {
        Print(stderr, QStringLiteral("plenwick: ") + e.Message() + QLatin1Char('\n'));
        return 1;
    }
}

} // namespace

int main(int argc, char *argv[]) {
    // The terminal's options are answered without a display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine command = ParseCommandLine(arguments);
    switch (command.What) {
    case CommandLine::Action::Help:
        Print(stdout, UsageText());
        return 0;
    case CommandLine::Action::Version:
        Print(stdout, VersionText());
        return 0;
    case CommandLine::Action::Error:
        Print(stderr, command.Error + QLatin1Char('\n'));
        return 2;
    case CommandLine::Action::Import:
        return ImportFromTerminal(command.ImportFile);
    case CommandLine::Action::Run:
        break;
    }

    PreferX11OnWayland(argc, argv);
    QApplication qtApp(argc, argv);

    TApplication app;
    Application->SetTitle(QStringLiteral("Plenwick (Version 1.3)"));
    Form1 = new TForm1;
    Application->SetMainForm(Form1);
    // The About box stays hidden until asked for, so it is made as soon as
    // the event loop runs, while the window manager maps the main window,
    // rather than before the main window is shown.
    QTimer::singleShot(0, [] { ovandleabout = new Tovandleabout; });

    Form1->PlaceAtScreenCorner();
    OnSessionEnd([] { Form1->EndSession(); });

    const int result = Application->Run();
    delete ovandleabout;
    delete Form1;
    return result;
}

#include "CommandLine.h"
#include "ListImport.h"
#include "PlatformChoice.h"
#include "SessionEnd.h"
#include "SingleInstance.h"
#include "TApplication.h"
#include "TTimer.h"
#include "Translations.h"
#include "Unit1.h"
#include "ovandle.h"

#include <QApplication>

#include <cstdio>
#include <optional>

#include <sys/prctl.h>

namespace {
// Requests from later starts wait while the main window is closing: it may
// yet end, and they must not be told "ok" by a copy that is going away. When
// it does end they are dropped, and the start that sent one runs instead, on
// the store as this copy saved it.
void HoldRequestsWhileClosing(SingleInstance &instance) {
    const TCloseEvent formClose = Form1->OnClose;
    Form1->OnClose = [&instance, formClose](TObject *Sender, TCloseAction &Action) {
        instance.Hold();
        // A close that fails or is turned down leaves the window open.
        try {
            if (formClose)
                formClose(Sender, Action);
        } catch (...) {
            instance.Release();
            throw;
        }
        if (Action == caNone)
            instance.Release();
    };
}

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

// The import from the terminal: handed to the running copy when there is
// one (its window takes the lists in and says what it imported); otherwise
// made on the store file while this process holds the one-copy socket, so
// that no copy starts and loads the store halfway through.
int Import(int &argc, char *argv[], const QString &path) {
    QCoreApplication core(argc, argv);
    LoadTranslations(QLocale());
    SingleInstance instance(SingleInstance::DefaultSocketPath());
    if (!instance.SocketPath().isEmpty()) {
        switch (instance.Start({SingleInstance::TRequest::Import, path})) {
        case SingleInstance::TStart::Handed:
            Print(stdout, QCoreApplication::translate(
                              "main", "The lists were handed to the running Plenwick; its "
                                      "window says what it imported.\n"));
            return 0;
        case SingleInstance::TStart::Refused:
        case SingleInstance::TStart::Failed:
            Print(stderr, QCoreApplication::translate(
                              "main", "plenwick: the running Plenwick did not take the "
                                      "import: %1\n")
                              .arg(instance.ErrorString()));
            return 1;
        case SingleInstance::TStart::First:
        case SingleInstance::TStart::Unguarded:
            break;
        }
    }
    return ImportFromTerminal(path);
}

} // namespace

int main(int argc, char *argv[]) {
    // The terminal's options are answered without a display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    CommandLine command = ParseCommandLine(arguments);
    std::optional<QCoreApplication> terminal;
    if (command.What != CommandLine::Action::Run && command.What != CommandLine::Action::Import) {
        // Answered in the user's language, which needs an application object.
        terminal.emplace(argc, argv);
        LoadTranslations(QLocale());
        command = ParseCommandLine(arguments);
    }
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
        return Import(argc, argv, command.ImportFile);
    case CommandLine::Action::Run:
        break;
    }

    // The window may hold the sync's password (typed, or from the secret
    // store) at any time from here on: no core dump may carry it, and no
    // other process of the user may read it by attaching to this one, as
    // password managers do. A crash still reports on the terminal; a
    // debugger has to start Plenwick rather than attach to it.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);

    PreferX11OnWayland(argc, argv);
    QApplication qtApp(argc, argv);
    LoadTranslations(QLocale());

    // One copy per user: a later start hands its window over to the running
    // copy and ends before it touches the store.
    SingleInstance instance(SingleInstance::DefaultSocketPath());
    if (!instance.SocketPath().isEmpty()) {
        switch (instance.Start({SingleInstance::TRequest::Show, {}})) {
        case SingleInstance::TStart::First:
            break;
        case SingleInstance::TStart::Handed:
            return 0;
        case SingleInstance::TStart::Unguarded:
            Print(stderr, QCoreApplication::translate(
                              "main", "Plenwick: cannot tell whether another copy runs: %1\n")
                              .arg(instance.ErrorString()));
            break;
        case SingleInstance::TStart::Refused:
        case SingleInstance::TStart::Failed:
            Print(stderr,
                  QCoreApplication::translate("main", "Plenwick is already running, but: %1\n")
                      .arg(instance.ErrorString()));
            return 1;
        }
    }

    TApplication app;
    Application->SetTitle(QStringLiteral("Plenwick (Version 1.3)"));
    Form1 = new TForm1;
    Application->SetMainForm(Form1);
    // The About box stays hidden until asked for, so it is made as soon as
    // the event loop runs, while the window manager maps the main window,
    // rather than before the main window is shown.
    RunWhenIdle(qApp, [] { ovandleabout = new Tovandleabout(Form1); });

    Form1->PlaceAtScreenCorner();
    instance.OnShow = [] { Dispatch([] { Form1->BringBack(); }); };
    // Answered at once; the window takes the lists in from the event loop,
    // since it shows what it imported in a message box.
    instance.OnImport = [](const QString &path) {
        QMetaObject::invokeMethod(
            qApp,
            [path] {
                Dispatch([&] {
                    Form1->BringBack();
                    Form1->ImportLists(path);
                });
            },
            Qt::QueuedConnection);
    };
    HoldRequestsWhileClosing(instance);
    OnSessionEnd([&instance] {
        instance.Hold();
        Form1->EndSession();
    });

    const int result = Application->Run();
    delete ovandleabout;
    delete Form1;
    return result;
}

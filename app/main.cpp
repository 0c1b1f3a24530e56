#include "PlatformChoice.h"
#include "SessionEnd.h"
#include "SingleInstance.h"
#include "TApplication.h"
#include "TTimer.h"
#include "Unit1.h"
#include "ovandle.h"

#include <QApplication>

#include <cstdio>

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
} // namespace

int main(int argc, char *argv[]) {
    PreferX11OnWayland(argc, argv);
    QApplication qtApp(argc, argv);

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
            std::fprintf(stderr, "Plenwick: cannot tell whether another copy runs: %s\n",
                         qPrintable(instance.ErrorString()));
            break;
        case SingleInstance::TStart::Refused:
        case SingleInstance::TStart::Failed:
            std::fprintf(stderr, "Plenwick is already running, but: %s\n",
                         qPrintable(instance.ErrorString()));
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
    RunWhenIdle(qApp, [] { ovandleabout = new Tovandleabout; });

    Form1->PlaceAtScreenCorner();
    instance.OnShow = [] { Dispatch([] { Form1->BringBack(); }); };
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

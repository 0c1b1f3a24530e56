#include "PlatformChoice.h"
#include "SessionEnd.h"
#include "TApplication.h"
#include "Unit1.h"
#include "ovandle.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[]) {
    PreferX11OnWayland(argc, argv);
    QApplication qtApp(argc, argv);

    TApplication app;
    Application->SetTitle(QStringLiteral("Plenwick (Version 1.3)"));
    Form1 = new TForm1;
    Application->SetMainForm(Form1);
    // The About box stays hidden until asked for, so it is made as soon as
    // the event loop runs, while the window manager maps the main window,
    // rather than before the main window is shown.
    QTimer::singleShot(0, [] { ovandleabout = new Tovandleabout(Form1); });

    Form1->PlaceAtScreenCorner();
    OnSessionEnd([] { Form1->EndSession(); });

    const int result = Application->Run();
    delete ovandleabout;
    delete Form1;
    return result;
}

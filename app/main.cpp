#include "PlatformChoice.h"
#include "TApplication.h"
#include "Unit1.h"
#include "ovandle.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>

int main(int argc, char *argv[]) {
    PreferX11OnWayland(argc, argv);
    QApplication qtApp(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/plenwick/plenwick-16.png")));

    TApplication app;
    Application->SetTitle(QStringLiteral("Plenwick (Version 1.3)"));
    Form1 = new TForm1;
    Application->SetMainForm(Form1);
    ovandleabout = new Tovandleabout;

    // Against the right edge of the primary screen, its bottom 28 pixels
    // above the screen's bottom.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    Form1->SetLeft(screen.width() - Form1->Width());
    Form1->SetTop(screen.height() - Form1->Height() - 28);

    const int result = Application->Run();
    delete ovandleabout;
    delete Form1;
    return result;
}

/*
 * Steers Qt to its X11 platform through the environment, and only where a Wayland and an X display
 * are both named and no platform was chosen by variable or argument.
 */
#include "PlatformChoice.h"

#include <QtGlobal>

bool ShouldPreferX11(const QByteArray &waylandDisplay, const QByteArray &display,
                     const QByteArray &chosenPlatform, const QStringList &arguments) {
    if (waylandDisplay.isEmpty() || display.isEmpty() || !chosenPlatform.isEmpty())
        return false;
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("-platform") || argument == QLatin1String("--platform") ||
            argument.startsWith(QLatin1String("-platform=")))
            return false;
    }
    return true;
}

void PreferX11OnWayland(int argc, char *argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Has to run before QApplication is constructed, since Qt picks its platform plugin then.
    if (ShouldPreferX11(qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"), qgetenv("QT_QPA_PLATFORM"),
                        arguments))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

#pragma once

#include <QByteArray>
#include <QStringList>

// On a Wayland session the program runs through XWayland unless the user
// chose a platform: placing the window, keeping it on top and leaving it out
// of the taskbar need X11.
bool ShouldPreferX11(const QByteArray &waylandDisplay, const QByteArray &display,
                     const QByteArray &chosenPlatform, const QStringList &arguments);
void PreferX11OnWayland(int argc, char *argv[]);

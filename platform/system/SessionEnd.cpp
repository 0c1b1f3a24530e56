/*
 * Brings requests to end the program together in End. A signal only writes a byte to a socket
 * pair; the notifier reads it in the event loop and calls End, which commitDataRequest reaches
 * directly. Ended lets just the first request through to Dispatch. The application object must
 * exist before OnSessionEnd is called.
 */
#include "SessionEnd.h"

#include "Dispatch.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int SignalPipe[2] = {-1, -1};
std::function<void()> Handler;
bool Ended = false;

// Only this runs inside the signal handler; the rest waits for the loop.
void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1);
}

void End() {
    if (Ended || !Handler)
        return;
    Ended = true;
    Dispatch(Handler);
}
} // namespace

void OnSessionEnd(std::function<void()> handler) {
    Handler = std::move(handler);
    // The descriptor stays -1 until the pair is made, so a later call replaces Handler without
    // setting up the notifier and signals again.
    if (SignalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, SignalPipe) == 0) {
        auto *notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
            char byte;
            [[maybe_unused]] const ssize_t read = ::read(SignalPipe[0], &byte, 1);
            End();
        });
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signal : {SIGTERM, SIGHUP, SIGINT})
            sigaction(signal, &action, nullptr);
    }
    QObject::connect(
        qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager &) { End(); },
        Qt::DirectConnection);
}

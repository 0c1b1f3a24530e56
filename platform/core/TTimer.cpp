/*
 * Wraps a QTimer, owned as a child object, and sends its timeouts through Dispatch.
 */
#include "TTimer.h"

#include "Dispatch.h"

#include <QTimer>

TTimer::TTimer(QObject *AOwner) : TComponent(AOwner), FTimer(new QTimer(this)) {
    connect(FTimer, &QTimer::timeout, this, [this] {
        // OnTimer is looked up at each timeout, so it may be set or replaced while the timer runs.
        if (OnTimer)
            Dispatch([this] { OnTimer(this); });
    });
}

int TTimer::Interval() const {
    return FTimer->interval();
}
void TTimer::SetInterval(int msec) {
    FTimer->setInterval(msec);
}
void TTimer::SetOneShot(bool oneShot) {
    FTimer->setSingleShot(oneShot);
}
bool TTimer::Enabled() const {
    return FTimer->isActive();
}
void TTimer::Start() {
    FTimer->start();
}
void TTimer::Stop() {
    FTimer->stop();
}

void RunWhenIdle(QObject *context, std::function<void()> handler) {
    // Even a zero delay waits for the event loop, so the handler does not run inside this call.
    QTimer::singleShot(0, context, [handler = std::move(handler)] { Dispatch(handler); });
}

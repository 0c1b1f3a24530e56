#pragma once

#include "Classes.h"

#include <functional>

class QTimer;
using TObject = QObject;
using TNotifyEvent = std::function<void(QObject *Sender)>;

// A timer component. Its event reaches the program through Dispatch, as
// every other event does, so that an error in it gets the error box.
class TTimer : public TComponent {
    Q_OBJECT
public:
    explicit TTimer(QObject *AOwner);

    int Interval() const;
    void SetInterval(int msec);
    // A one-shot timer stops after raising its event once; others repeat.
    void SetOneShot(bool oneShot);
    bool Enabled() const;
    // Starts a whole interval from now, also when it was running already.
    void Start();
    void Stop();

    TNotifyEvent OnTimer;

private:
    QTimer *FTimer;
};

// Runs the handler through Dispatch once the events waiting now have been
// handled, unless the context is destroyed first.
void RunWhenIdle(QObject *context, std::function<void()> handler);

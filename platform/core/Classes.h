#pragma once

#include <QObject>

enum TComponentStateFlag { csDesigning = 1 };

// A non-visual part of a form. The owner destroys it together with itself.
class TComponent : public QObject {
    Q_OBJECT
public:
    explicit TComponent(QObject *AOwner) : QObject(AOwner) {}

    // csDesigning while a form designer edits the component.
    int ComponentState() const { return FComponentState; }
    void SetDesigning(bool designing) {
        FComponentState =
            designing ? (FComponentState | csDesigning) : (FComponentState & ~csDesigning);
    }

private:
    int FComponentState = 0;
};

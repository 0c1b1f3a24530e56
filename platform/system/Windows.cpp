#include "Windows.h"

#include "Dispatch.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMetaObject>

#include <map>

namespace {

std::map<HWND, TWndMethod> &Receivers() {
    static std::map<HWND, TWndMethod> receivers;
    return receivers;
}

// Handles are never handed out twice in a run, so a message posted to a
// receiver that has gone cannot reach a newer one.
HWND NextHandle = 0x00010000;

} // namespace

BOOL GetCursorPos(TPoint *point) {
    if (!point)
        return 0;
    const QPoint pos = QCursor::pos();
    point->x = pos.x();
    point->y = pos.y();
    return 1;
}

HWND AllocateHWnd(TWndMethod method) {
    const HWND handle = NextHandle;
    NextHandle += 4;
    Receivers()[handle] = std::move(method);
    return handle;
}

void DeallocateHWnd(HWND handle) {
    Receivers().erase(handle);
}

LRESULT SendMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto found = Receivers().find(handle);
    if (found == Receivers().end() || !found->second)
        return 0;
    TMessage message{msg, wParam, lParam, 0};
    // A copy, so that a receiver that deallocates itself keeps running.
    const TWndMethod method = found->second;
    method(message);
    return message.Result;
}

BOOL PostMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Receivers().count(handle) || !QCoreApplication::instance())
        return 0;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [=] { Dispatch([=] { SendMessage(handle, msg, wParam, lParam); }); }, Qt::QueuedConnection);
    return 1;
}

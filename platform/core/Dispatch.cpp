/*
 * Runs handlers inside a try block and passes what they throw to one process-wide exception
 * handler, or to Qt's log while none is set.
 */
#include "Dispatch.h"

#include "Exception.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace {

TExceptionHandler &Handler() {
    static TExceptionHandler handler;
    return handler;
}

} // namespace

void SetExceptionHandler(TExceptionHandler handler) {
    Handler() = std::move(handler);
}

bool Dispatch(const std::function<void()> &handler) {
    try {
        handler();
        return true;
    } catch (const std::exception &e) {
        if (Handler())
            Handler()(e);
        else
            qWarning("Unhandled exception: %s", e.what());
    } catch (...) {
        // The handler takes a std::exception, so anything else thrown is reported through an
        // Exception with a fixed message.
        if (Handler())
            Handler()(Exception(QCoreApplication::translate("Dispatch", "Unknown exception")));
        else
            qWarning("Unhandled unknown exception");
    }
    return false;
}

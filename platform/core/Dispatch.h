#pragma once

#include <exception>
#include <functional>

// The one way from Qt's events into the program's handlers: runs the handler
// and sends anything it throws to the installed exception handler (the
// application's error box), so that no exception crosses into Qt's event
// loop. Returns false when it threw.
bool Dispatch(const std::function<void()> &handler);

// Who is told of an exception that no handler caught; with none installed,
// the exception is logged.
using TExceptionHandler = std::function<void(const std::exception &e)>;
void SetExceptionHandler(TExceptionHandler handler);

#pragma once

#include <functional>

// Calls the handler once when the program is asked to end from outside:
// SIGTERM, SIGHUP or SIGINT, or the desktop session ending (logout or
// shutdown). The handler runs on the GUI thread, from the event loop.
void OnSessionEnd(std::function<void()> handler);

/*
 * Polls a condition about every 2 ms while handling the calling thread's events; `runEventsFor` is
 * the same loop with a condition that never holds.
 */
#include "support/Wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <thread>

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    const QDeadlineTimer timer(deadline);
    while (!condition()) {
        if (timer.hasExpired())
            return false;
        std::this_thread::sleep_for(2ms);
        QCoreApplication::processEvents();
        // `processEvents` alone leaves objects given to `deleteLater` undeleted when no event loop
        // runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void runEventsFor(std::chrono::milliseconds duration)
{
    static_cast<void>(waitUntil([] { return false; }, duration));
}

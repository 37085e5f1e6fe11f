/*
 * Stages a close that races with a callback, using three flags shared by the engine's thread and
 * the host's. `arm` lets one `inCall` through to wait, and `closeWhileACallWaits` then signals it
 * and closes.
 */
#include "support/WaitingHost.h"

#include "support/Wait.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

std::atomic<bool> isArmed = false;
std::atomic<bool> isCalling = false;
std::atomic<bool> isClosing = false;

/// Long enough for a close to have begun to wait for what it waits for.
constexpr auto kCloseUnderWay = 100ms;

} // namespace

void WaitingHost::arm()
{
    // Reset before arming, or a call could take the last round's close for its own.
    isClosing = false;
    isArmed = true;
}

void WaitingHost::inCall()
{
    // The exchange lets just one call take the arming.
    if (!isArmed.exchange(false))
        return;
    isCalling = true;
    while (!isClosing)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(kCloseUnderWay);
    // Returns only after the application's thread has run events, so a close that blocks that
    // thread until this call ends would deadlock.
    QMetaObject::invokeMethod(
        qApp, [] {}, Qt::BlockingQueuedConnection);
    isCalling = false;
}

void WaitingHost::closeWhileACallWaits(const std::function<void()>& close)
{
    if (!waitUntil([] { return isCalling.load(); })) {
        std::fputs("no call of the host's came\n", stderr);
        std::_Exit(1);
    }
    std::atomic<bool> hasClosed = false;
    // Needs its own thread, as `close` may block this one.
    std::thread watchdog([&] {
        if (!waitUntil([&] { return hasClosed.load(); })) {
            std::fputs("the close has not returned\n", stderr);
            std::_Exit(1);
        }
    });
    isClosing = true;
    close();
    hasClosed = true;
    watchdog.join();
}

bool WaitingHost::isWaiting()
{
    return isCalling;
}

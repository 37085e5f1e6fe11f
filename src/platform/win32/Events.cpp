/*
 * Implements Win32 events on one shared table. Setting or closing an event wakes all waiting
 * threads, and each runs `takeSignal` again under the lock to see whether its own handles are
 * concerned.
 */
#include "platform/win32/Events.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <span>
#include <unordered_map>

namespace {

struct Event {
    bool isManualReset;
    bool isSignalled;
};

/// One lock and one condition serve all events: there are only a few, and a thread may wait for several.
struct EventTable {
    std::mutex mutex;
    std::condition_variable hasChanged;
    std::unordered_map<HANDLE, Event> events;
    UINT_PTR lastHandle = 0;
};

EventTable& table()
{
    // Never destroyed, so threads and static destructors can still use events while the process
    // exits.
    static auto* const table = new EventTable;
    return *table;
}

/// What a wait for these handles comes to right now. Needs the lock.
DWORD takeSignal(std::span<const HANDLE> handles)
{
    // The lowest signalled index wins and the other events keep their signals. An unknown handle
    // fails the wait only if no earlier one is signalled.
    for (DWORD index = 0; index < handles.size(); ++index) {
        const auto found = table().events.find(handles[index]);
        if (found == table().events.end())
            return WAIT_FAILED;
        if (Event& event = found->second; event.isSignalled) {
            // An auto-reset event is used up by this one wait, while a manual one stays set.
            event.isSignalled = event.isManualReset;
            return WAIT_OBJECT_0 + index;
        }
    }
    return WAIT_TIMEOUT;
}

} // namespace

HANDLE CreateEventW(void*, BOOL isManualReset, BOOL isSignalled, LPCWSTR)
{
    const std::lock_guard lock(table().mutex);
    // Counting starts at 1, so no handle is null, and numbers are not reused after closing.
    auto* const handle = reinterpret_cast<HANDLE>(++table().lastHandle);
    table().events[handle] = {isManualReset != FALSE, isSignalled != FALSE};
    return handle;
}

BOOL SetEvent(HANDLE event)
{
    const std::lock_guard lock(table().mutex);
    const auto found = table().events.find(event);
    if (found == table().events.end())
        return FALSE;
    found->second.isSignalled = true;
    // Waking just one thread could pick one that waits for a different event.
    table().hasChanged.notify_all();
    return TRUE;
}

BOOL CloseHandle(HANDLE event)
{
    const std::lock_guard lock(table().mutex);
    // Waiters wake to find the handle gone and return WAIT_FAILED. They cannot look before the
    // erase, as the lock is still held.
    table().hasChanged.notify_all();
    return table().events.erase(event) > 0;
}

DWORD WaitForSingleObject(HANDLE event, DWORD timeoutMs)
{
    return WaitForMultipleObjects(1, &event, FALSE, timeoutMs);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* events, BOOL waitForAll, DWORD timeoutMs)
{
    if (count == 0 || !events || waitForAll)
        return WAIT_FAILED;

    DWORD result = WAIT_TIMEOUT;
    // Also tested before sleeping and at the timeout, so a timeout of 0 polls.
    const auto isOver = [&] {
        result = takeSignal({events, count});
        return result != WAIT_TIMEOUT;
    };
    std::unique_lock lock(table().mutex);
    if (timeoutMs == INFINITE)
        table().hasChanged.wait(lock, isOver);
    else
        table().hasChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), isOver);
    return result;
}

EventHandle makeEvent()
{
    return EventHandle(CreateEventW(nullptr, FALSE, FALSE, nullptr));
}

/*
 * Checks Win32 events as waits see them: which of several set events a wait takes, and how a wait
 * in another thread ends when its event is set or its handle is closed.
 */
#include "platform/win32/Events.h"

#include <gmock/gmock.h>

#include <future>

TEST(Events, AWaitTakesTheFirstSignalAndLeavesTheOthers)
{
    const EventHandle first = makeEvent();
    const EventHandle second = makeEvent();
    const EventHandle manual(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    const HANDLE events[] = {first.get(), second.get(), manual.get()};
    SetEvent(second.get());
    SetEvent(first.get());
    SetEvent(first.get());

    // A wait resets the auto-reset event that it takes, so the index moves from 0 to 1 and stays
    // at 2, the manual event. Setting the first twice counts once.
    for (const DWORD index : {0, 1, 2, 2})
        EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + index);
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 5), WAIT_TIMEOUT);
}

TEST(Events, AnotherThreadEndsAWaitBySettingOrClosing)
{
    EventHandle owner = makeEvent();
    HANDLE event = owner.get();
    const auto wait = [event] {
        return std::async(std::launch::async, WaitForSingleObject, event, INFINITE);
    };

    auto result = wait();
    SetEvent(event);
    EXPECT_EQ(result.get(), WAIT_OBJECT_0);

    result = wait();
    // The assignment closes the old handle during the wait; `event` still holds its value.
    owner = makeEvent();
    EXPECT_EQ(result.get(), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(event));
}

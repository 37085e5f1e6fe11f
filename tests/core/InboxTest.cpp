/*
 * Checks how an Inbox bounds its backlog, flags a loss and closes. In a Receiver the number n
 * costs n, so a case can be added up by hand against its capacity. Values that are put wait until
 * received() runs this thread's events; the handler then appends them to a list, which received()
 * takes away.
 */
#include "core/Inbox.h"

#include "support/LogCapture.h"
#include "support/Wait.h"

#include <gmock/gmock.h>

#include <vector>

using testing::ElementsAreArray;
using testing::IsEmpty;
using Delivered = std::vector<std::pair<int, bool>>; ///< Each value, and whether a loss came before it.

namespace {

/// An inbox of numbers that cost what they are, received on this thread.
class Receiver {
public:
    explicit Receiver(size_t capacity, Inbox<int>::Drops drops = Inbox<int>::Drops::AreLosses)
        : inbox(Inbox<int>::make(
              "Receiver", m_object, capacity, [](int value) { return static_cast<size_t>(value); },
              [this](int value, bool afterLoss) { handle(value, afterLoss); }, drops))
    {
    }
    // The handler writes to m_received, which is destroyed before inbox because it is declared
    // after it. Closing first ends the deliveries while the list still exists.
    ~Receiver() { inbox->close(); }

    /// What came, once this thread has handled its events.
    Delivered received()
    {
        // The exchange below leaves an empty list, so the next call returns only what came since.
        runEventsFor(10ms);
        return std::exchange(m_received, {});
    }

    // No test puts -1, so by default the handler closes nothing.
    int closeAt = -1; ///< The value whose handler closes the inbox.
    const std::shared_ptr<Inbox<int>> inbox;

private:
    void handle(int value, bool afterLoss)
    {
        m_received.emplace_back(value, afterLoss);
        if (value == closeAt)
            inbox->close();
    }

    QObject m_object;
    Delivered m_received;
};

} // namespace

TEST(Inbox, DropsTheOldestBeyondItsCapacityAndFlagsTheValueAfterALoss)
{
    struct Case {
        const char* name;
        size_t capacity;
        std::vector<int> put;
        Delivered delivered;
    };
    // With capacity 7, the values 1 to 4 cost 10: dropping 1 leaves 9 and dropping 2 leaves 7,
    // which fits, so 3 is the first to come and carries the flag. With capacity 3, the 5 pushes
    // out all before it and is still delivered, although it exceeds the capacity alone.
    const Case cases[] = {
        {"within its capacity", 10, {1, 2, 3, 4}, {{1, false}, {2, false}, {3, false}, {4, false}}},
        {"beyond it", 7, {1, 2, 3, 4}, {{3, true}, {4, false}}},
        {"a value too large on its own", 3, {1, 2, 5}, {{5, true}}},
        {"the newest only", 1, {1, 1, 1}, {{1, true}}},
    };
    for (const Case& c : cases) {
        Receiver receiver(c.capacity);
        for (const int value : c.put)
            receiver.inbox->put(value);
        EXPECT_THAT(receiver.received(), ElementsAreArray(c.delivered)) << c.name;

        // A loss is told once: what comes later, within the capacity, comes without the flag.
        receiver.inbox->put(1);
        EXPECT_THAT(receiver.received(), ElementsAreArray(Delivered{{1, false}})) << c.name;
    }
}

TEST(Inbox, WarnsOfLossesButNotOfTheDropsThatTheReceiverWants)
{
    for (const auto drops : {Inbox<int>::Drops::AreLosses, Inbox<int>::Drops::AreWanted}) {
        const LogCapture log;
        Receiver receiver(1, drops);
        // Each put after the first pushes out the value before it. These 99 drops give a single
        // warning, or none where drops are wanted.
        for (int put = 0; put < 100; ++put)
            receiver.inbox->put(1);
        EXPECT_EQ(receiver.received().size(), 1U);
        EXPECT_EQ(log.count("[Receiver] Fell behind, and dropped the oldest"),
                  drops == Inbox<int>::Drops::AreLosses ? 1 : 0);
    }
}

TEST(Inbox, AHandlerThatClosesItEndsTheDeliveryAndTheInboxTakesNoMore)
{
    Receiver receiver(100);
    // 3 and 4 are already queued when the handler of 2 closes the inbox, and must not follow.
    receiver.closeAt = 2;
    for (const int value : {1, 2, 3, 4})
        receiver.inbox->put(value);
    EXPECT_THAT(receiver.received(), ElementsAreArray(Delivered{{1, false}, {2, false}}));
    receiver.inbox->put(5);
    EXPECT_THAT(receiver.received(), IsEmpty());
    EXPECT_FALSE(receiver.inbox->hasWaiting());
}

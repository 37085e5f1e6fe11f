#include "audio/engine/receive/JitterQueue.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class JitterQueueTest : public testing::Test {
protected:
    void put(uint64_t counter) { queue.put({counter, static_cast<uint32_t>(counter)}); }

    void putRange(uint64_t first, uint64_t last)
    {
        for (uint64_t counter = first; counter <= last; ++counter)
            put(counter);
    }

    /// A word for each pop: the counter played, "fec", "plc" for concealment, or "-" for silence.
    std::string pop(int count)
    {
        using Source = JitterQueue::Frame::Source;
        std::string words;
        for (int i = 0; i < count; ++i) {
            const auto frame = queue.pop();
            words += i ? " " : "";
            words += !frame                            ? "-"
                     : frame->source == Source::Packet ? std::to_string(frame->packet.frameCounter)
                     : frame->source == Source::Fec    ? "fec"
                                                       : "plc";
        }
        return words;
    }

    /// Leaves the queue playing, with `counter` due next.
    void startPlayingAt(uint64_t counter)
    {
        queue.setDelayMs(40);
        putRange(counter - 1, counter);
        ASSERT_EQ(pop(1), std::to_string(counter - 1));
        queue.setDelayMs(500);
    }

    std::vector<unsigned> missing() const
    {
        std::vector<unsigned> numbers{0xdead};
        queue.listMissing(numbers);
        return numbers;
    }

    JitterQueue queue;
};

TEST_F(JitterQueueTest, HoldsBackUntilTheDelayIsQueuedOrHasPassed)
{
    queue.setDelayMs(100);
    EXPECT_EQ(pop(6), "- - - - - -");
    put(1);
    EXPECT_EQ(pop(6), "- - - - 1 -");

    // The pause before 30 is not concealed.
    putRange(30, 34);
    EXPECT_EQ(pop(6), "30 31 32 33 34 -");

    // A span whose low byte is smaller than the delay count.
    put(40);
    put(40 + 257);
    EXPECT_EQ(pop(1), "40");
}

TEST_F(JitterQueueTest, OrdersPacketsAndBridgesGaps)
{
    startPlayingAt(10);
    for (const int counter : {17, 13, 12, 13, 9, 3})
        put(counter);
    EXPECT_EQ(pop(9), "10 fec 12 13 plc plc fec 17 -");
}

TEST_F(JitterQueueTest, KeepsTheDelayCountInRange)
{
    for (const auto& [ms, count] :
         {std::pair{1000, 50}, {30, 1}, {19, 1}, {INT_MIN, 1}, {5120, 255}, {INT_MAX, 255}}) {
        queue.setDelayMs(ms);
        EXPECT_EQ(queue.delayCount(), count) << ms;
    }
}

TEST_F(JitterQueueTest, CatchesUpFasterTheLongerTheBacklog)
{
    const struct {
        int backlog;
        const char* played;
        bool asksForLostPackets;
    } cases[] = {
        {35, "1 2 3 4 5 6 7 8", true},     {36, "1 2 3 4 5 6 7 9", true},
        {50, "1 2 3 4 5 6 8 9", true},     {99, "1 2 3 4 5 7 8 9", true},
        {100, "1 2 3 4 6 7 8 9", false},   {200, "1 2 3 5 6 7 9 10", false},
        {374, "1 2 4 5 7 8 10 11", false}, {375, "1 12 23 34 45 56 67 78", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.backlog);
        queue = {};
        putRange(1, row.backlog - 1);
        put(row.backlog + 1);
        EXPECT_EQ(pop(8), row.played);
        EXPECT_EQ(!missing().empty(), row.asksForLostPackets);
    }
}

TEST_F(JitterQueueTest, IsCurrentSoonAfterABurstLongerThanItHolds)
{
    constexpr uint64_t kBurst = 1500; // 30 s
    const struct {
        const char* name;
        int delayMs;
        bool isBehindAStray;
    } cases[] = {
        {"the default delay", 500, false},
        {"a long delay", 1500, false},
        {"a long delay, behind a stray far ahead", 1500, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        queue = {};
        startPlayingAt(2);
        queue.setDelayMs(row.delayMs);
        if (row.isBehindAStray)
            put(uint64_t{1} << 40);
        putRange(3, 2 + kBurst);

        // The voice goes on at its own pace; it is current once no more than the delay is held back.
        uint64_t live = 2 + kBurst;
        uint64_t played = 0;
        int pops = 0;
        for (; pops < 1000 && played + queue.delayCount() + 10 < live; ++pops) {
            put(++live);
            if (const auto frame = queue.pop(); frame && frame->source == JitterQueue::Frame::Source::Packet)
                played = frame->packet.frameCounter;
        }
        EXPECT_LE(pops, 250) << "20 ms each";
    }
}

TEST_F(JitterQueueTest, StopsDroppingOnceTheBacklogIsPlayed)
{
    putRange(1, 36);
    pop(29);
    putRange(37, 46);
    EXPECT_EQ(pop(13), "34 35 36 37 38 39 40 41 42 43 44 45 46");
}

TEST_F(JitterQueueTest, AFloodOverridesAGentleCatchUpWhoseTargetIsAStray)
{
    putRange(1, 35);
    put(UINT64_MAX);
    EXPECT_EQ(pop(2), "1 2");
    putRange(36, 800);
    EXPECT_EQ(pop(3), "3 14 25");
}

TEST_F(JitterQueueTest, TakesUpARestartedSenderWithoutTheOldBacklog)
{
    putRange(1000, 1400);
    pop(1);
    putRange(1, 49);
    EXPECT_EQ(pop(1), "1011");
    putRange(50, 74);
    EXPECT_EQ(pop(4), "50 51 52 53");

    // Early in a stream, where a sender that began again is less than a window behind: what it sends is new
    // to the host.
    queue = {};
    startPlayingAt(100);
    pop(1);
    for (uint64_t counter = 1; counter <= 74; ++counter)
        queue.put({counter, static_cast<uint32_t>(1000 + counter)});
    EXPECT_EQ(pop(4), "50 51 52 53");

    // With the host's numbers begun again too, only its sound tells it from a replay.
    queue = {};
    queue.setDelayMs(20);
    for (uint64_t counter = 1; counter <= 100; ++counter) {
        put(counter);
        pop(1);
    }
    queue.setDelayMs(500);
    for (uint64_t counter = 1; counter <= 74; ++counter) {
        RemoteAudioPacket packet{counter, static_cast<uint32_t>(counter), 1};
        packet.payload[0] = 0xfc;
        queue.put(packet);
    }
    EXPECT_EQ(pop(4), "50 51 52 53");
}

TEST_F(JitterQueueTest, PlaysASenderThatBeganAgainBeforeItsEarlierPacketsWerePlayed)
{
    // Every other counter up to 500 is queued and nothing is played; the sender then sends from 21 on.
    constexpr uint32_t kEarlier = 1'000'000;
    for (uint64_t counter = 2; counter <= 500; counter += 2)
        queue.put({counter, kEarlier});

    int laterInARow = 0;
    int mostInARow = 0;
    for (uint64_t counter = 21; counter < 21 + 250; ++counter) {
        queue.put({counter, static_cast<uint32_t>(counter)});
        const auto frame = queue.pop();
        laterInARow = frame && frame->packet.transportSeq != kEarlier ? laterInARow + 1 : 0;
        mostInARow = std::max(mostInARow, laterInARow);
    }
    EXPECT_GE(mostInARow, 100) << "of the 250 frames it sent";
}

TEST_F(JitterQueueTest, DoesNotMistakeABurstOfLatePacketsForARestart)
{
    startPlayingAt(1000);
    putRange(800, 999);
    EXPECT_EQ(pop(2), "1000 -");
}

TEST_F(JitterQueueTest, DoesNotMistakeReplayedPacketsForARestart)
{
    // A relay replays the last 200 packets twice, a backlog or the answers to two requests at once; early in
    // a stream, where every packet played is less than a window behind, the last 60.
    for (const auto& [next, firstReplayed] : {std::pair<uint64_t, uint64_t>{1000, 820}, {61, 21}}) {
        queue = {};
        startPlayingAt(next);
        putRange(next + 1, next + 30);
        pop(20);
        for (int replay = 0; replay < 2; ++replay)
            putRange(firstReplayed, next + 19);
        EXPECT_EQ(pop(3), std::to_string(next + 20) + ' ' + std::to_string(next + 21) + ' ' +
                              std::to_string(next + 22))
            << next;
    }

    // Or replays them at the pace of speech while the sender pauses.
    queue = {};
    startPlayingAt(1000);
    putRange(1001, 1030);
    pop(50);
    bool isSilent = true;
    for (int replay = 0; replay < 2; ++replay) {
        for (uint64_t counter = 850; counter < 1030; ++counter) {
            put(counter);
            isSilent = isSilent && pop(1) == "-";
        }
    }
    EXPECT_TRUE(isSilent);
    putRange(1031, 1055);
    EXPECT_EQ(pop(1), "1031");
}

TEST_F(JitterQueueTest, TakesUpASenderThatBeganAgainALittleBehindOnceStrayPacketsRunOut)
{
    // Stray packets keep the playing position moving for 220 frames, then leave it standing, while a sender
    // that began again 240 frames behind speaks: each of its packets is new to the host.
    startPlayingAt(300);
    uint32_t seq = 300;
    for (uint64_t counter = 300; counter <= 520; counter += 20)
        queue.put({counter, ++seq});

    constexpr uint32_t kFirstOfTheSender = 1000;
    seq = kFirstOfTheSender;
    int framesUntilHeard = 0;
    for (uint64_t counter = 60;; ++counter, ++framesUntilHeard) {
        ASSERT_LT(framesUntilHeard, 300) << "a window of late packets and a delay's worth of prebuffering";
        queue.put({counter, ++seq});
        if (const auto frame = queue.pop(); frame && frame->packet.transportSeq > kFirstOfTheSender &&
                                            frame->source == JitterQueue::Frame::Source::Packet)
            break;
    }
}

TEST_F(JitterQueueTest, ListsTheMissingNumbersThatCanStillComeInTime)
{
    put(100);
    put(200);
    EXPECT_THAT(missing(), IsEmpty()) << "nothing has been played yet";

    queue = {};
    startPlayingAt(101);
    for (const int counter : {106, 108, 111})
        put(counter);
    EXPECT_THAT(missing(), ElementsAre(105, 107, 109, 110));

    // Within a window from the soonest due, whatever the number of the newest.
    queue.put({112, INT32_MAX});
    const auto numbers = missing();
    EXPECT_EQ(numbers.front(), 105U);
    EXPECT_EQ(numbers.back(), 105 + JitterQueue::kMaxMissingNumbers - 1);
    queue.put({113, UINT32_MAX});
    EXPECT_THAT(missing(), IsEmpty());
}

TEST_F(JitterQueueTest, KeepsOnlyTheNewestPacketsWhileNobodyPulls)
{
    putRange(1, 3000);
    put(5);
    EXPECT_EQ(queue.size(), JitterQueue::kMaxPackets);
    EXPECT_EQ(pop(1), std::to_string(3001 - JitterQueue::kMaxPackets));
}

TEST_F(JitterQueueTest, PlaysAGoodStreamAgainAfterStrayPackets)
{
    const struct {
        const char* name;
        uint64_t first;
        uint64_t step;
        int count;
    } cases[] = {
        {"the highest counter", UINT64_MAX, 0, 1},
        {"one far ahead", uint64_t{1} << 40, 0, 1},
        {"one a little ahead", 1200, 0, 1},
        {"a trail of them, each a little ahead", 1200, 200, 30},
        {"a flood far ahead", uint64_t{1} << 40, 1000, 5000},
        {"a flood of zeros", 0, 0, 100},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        queue = {};
        startPlayingAt(1000);
        // The host numbers what arrives in turn, whatever counter the peer gave it.
        uint32_t seq = 1000;
        for (int i = 0; i < row.count; ++i)
            queue.put({row.first + i * row.step, ++seq});

        // The sender pauses, which its counter does not show, and then speaks for 7 s.
        pop(100);
        uint64_t counter = 1025;
        for (int i = 0; i < 350; ++i) {
            queue.put({counter++, ++seq});
            pop(1);
        }

        uint64_t previous = 0;
        for (int i = 0; i < 20; ++i) {
            queue.put({counter++, ++seq});
            const auto frame = queue.pop();
            ASSERT_TRUE(frame && frame->source == JitterQueue::Frame::Source::Packet);
            EXPECT_LE(counter - frame->packet.frameCounter, 36U);
            EXPECT_TRUE(!previous || frame->packet.frameCounter == previous + 1);
            previous = frame->packet.frameCounter;
        }
    }
}

} // namespace

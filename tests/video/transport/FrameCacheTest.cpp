/*
 * Feeds slices to a FrameCache by hand and checks which frames it emits, which message ids it asks
 * for again and what it counts. The fixture is the cache's listener and records both kinds of
 * callback, so a test is a series of pushes and ticks followed by a look at the records. Arrivals
 * drive the cache, and pop() stands for a timer tick that lets held frames out once arrivals stop.
 * Later tests turn to hostile numbers, limits on memory and requests, and recovery from loss.
 */
#include "video/transport/FrameCache.h"

#include "support/LogCapture.h"
#include "support/Process.h"
#include "support/Slices.h"

#include <gmock/gmock.h>

#include <climits>
#include <deque>
#include <map>
#include <numeric>
#include <random>

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

/// A cache fed with frames of three slices. Slice i of frame n has the message id 10 n + i.
class FrameCacheTest : public testing::Test, protected FrameCache::Listener {
protected:
    // Leaving out an index plays a lost slice, and repeating one a duplicate: frame 12 with {0, 2}
    // sends the ids 120 and 122, so that 121 is missing.
    void push(uint32_t seq, const QByteArray& unit, std::initializer_list<int> indices = {0, 1, 2})
    {
        for (const int index : indices)
            cache.push(seq * 10 + index, bytesOf(sliceFrame(seq, 15, unit)[index]));
    }

    /// Every tenth frame is a key frame.
    void stream(uint32_t first, uint32_t count)
    {
        // Compares with != because the numbers may wrap: from 0xFFFFFFF0, 40 frames end before 24,
        // and a < would stop the loop at once.
        for (uint32_t seq = first; seq != first + count; ++seq)
            push(seq, seq % 10 == 0 ? key : delta);
    }

    void drain()
    {
        // Ten ticks are enough for the deepest cache drained here, which holds six frames, even
        // though the first tick after an arrival releases nothing.
        for (int tick = 0; tick < 10; ++tick)
            cache.pop();
    }

    const QByteArray key = keyUnit(3000);
    const QByteArray delta = deltaUnit(3000);
    FrameCache cache{*this};
    // Refers to the cache's own counters, so it shows their current values at each read.
    const ReceiveStatistics& counted = cache.statistics();
    std::vector<uint32_t> emitted;
    std::vector<std::vector<unsigned int>> requests;

private:
    void emitFrame(const VideoPacketAssembler& frame) override { emitted.push_back(frame.seq()); }
    void frameLeft(const VideoPacketAssembler&, bool) override {}
    void sendRetransmissionRequest(std::vector<unsigned int>& msgids) override { requests.push_back(msgids); }
};

} // namespace

TEST_F(FrameCacheTest, HoldsFiveFramesAndReleasesThemInOrder)
{
    push(11, delta);
    push(13, delta);
    push(12, delta);
    push(10, key);
    push(14, delta);
    EXPECT_THAT(emitted, IsEmpty());

    // A single slice of a sixth frame is enough to push out the oldest, though that sixth frame is
    // not complete.
    push(15, delta, {0});
    EXPECT_THAT(emitted, ElementsAre(10));
    stream(15, 3);
    EXPECT_THAT(emitted, ElementsAre(10, 11, 12));
}

TEST_F(FrameCacheTest, TicksReleaseFramesOnlyWhenArrivalsStop)
{
    stream(10, 6);
    // Each tick here follows an arrival and releases nothing. Frames 11 to 13 leave only because
    // 16 to 18 push them out; had the ticks released frames too, more would have left by now.
    for (uint32_t seq = 16; seq < 19; ++seq) {
        cache.pop();
        stream(seq, 1);
    }
    cache.pop();
    EXPECT_THAT(emitted, ElementsAre(10, 11, 12, 13));

    cache.pop();
    cache.pop();
    EXPECT_THAT(emitted, ElementsAre(10, 11, 12, 13, 14, 15));
}

TEST_F(FrameCacheTest, ABrokenStreamResumesAtAKeyFrameAndAllIsCounted)
{
    cache.resize(1, 15);
    push(2, delta); // Before any key frame.
    push(3, key, {0, 1, 1, 2});
    push(4, delta, {0, 2});
    cache.push(0, bytesOf(makeSlice({4, 9, 8}, "does not fit")));
    cache.push(0, bytesOf("malformed"));
    push(5, delta); // After an incomplete frame.
    push(4, delta, {1});
    push(8, key);
    push(9, delta);
    push(11, delta); // After a gap.
    push(12, delta);
    push(13, key);
    drain();

    // Frames 2, 5 and 12 lack a reference, 4 is incomplete and 11 follows a gap. They brought 3 +
    // 3 + 3 + 2 + 3 slices, the 14 discarded ones. The 26 received are those of nine frames less
    // the slice that frame 4 missed in time; the duplicate, the late, the misfitting and the
    // malformed slice are not among them.
    EXPECT_THAT(emitted, ElementsAre(3, 8, 9, 13));
    // The counters outlive a reset, and so can still be compared below.
    cache.reset();
    EXPECT_EQ(counted.text(),
              R"({"packet": {"total":9,"incomplete":1,"noref":3,"discontinuous":1,"askRetrans":0},)"
              R"("slice": {"inCacheExpected":27,"inCacheReceived":26,"inCacheDiscarded":14,"incomplete":1,)"
              R"("askRetrans":0,"tooLate":1,"duplicate":1,"aimed":0,"aimedDuplication":0,"error":1}})");
}

TEST_F(FrameCacheTest, AsksOnceForWhatTheMiddleFramesMiss)
{
    push(10, key, {0, 1}); // The oldest: an answer would come too late.
    push(11, key, {1});
    push(12, delta, {0, 2});
    EXPECT_THAT(requests, IsEmpty());

    push(13, delta);
    push(14, delta);
    push(11, key, {0, 0, 2});
    push(12, delta, {1});
    drain();

    // Frame 11 lacked slices 0 and 2, and frame 12 slice 1. The answers are 110 twice, 112 and
    // 121, hence four aimed slices with one duplicate among them. Frame 10 stays incomplete, and
    // the output begins with the next key frame, 11.
    EXPECT_THAT(requests, ElementsAre(ElementsAre(110, 112), ElementsAre(121)));
    EXPECT_THAT(emitted, ElementsAre(11, 12, 13, 14));
    EXPECT_EQ(counted.packet.askRetrans, 2);
    EXPECT_EQ(counted.slice.askRetrans, 3);
    EXPECT_EQ(counted.slice.aimed, 4);
    EXPECT_EQ(counted.slice.aimedDuplication, 1);
    EXPECT_EQ(counted.slice.duplicate, 1);
}

TEST_F(FrameCacheTest, ASliceFarBehindMeansThatTheSenderStartedAgain)
{
    stream(90, 11);
    // The newest frame is 100. Frame 25 is 75 behind it and merely late; frame 24, at 76 behind,
    // makes the cache start over.
    push(25, key, {0});
    EXPECT_EQ(counted.slice.tooLate, 1);

    emitted.clear();
    push(24, key);
    drain();
    EXPECT_THAT(emitted, ElementsAre(24));
}

TEST_F(FrameCacheTest, EachLineThatAPeerCausesHasAThrottleOfItsOwn)
{
    // All within a second, and so within the interval of any throttle that two of these lines shared.
    const LogCapture log;
    // Built after the log capture, so that the reset at its construction is counted. The fixture's
    // own cache was built before the capture and adds no line.
    FrameCache fresh(*this);
    fresh.resize(1, 15);
    const auto send = [&](uint32_t seq, const QByteArray& unit, std::initializer_list<int> indices) {
        for (const int index : indices)
            fresh.push(seq * 10 + index, bytesOf(sliceFrame(seq, 15, unit)[index]));
    };
    send(100, key, {0, 1, 2});
    send(2, key, {0, 1, 2}); // The sender started again.
    send(3, delta, {0, 1});  // Never completed.
    send(4, key, {0, 1, 2});
    send(6, delta, {0, 1, 2}); // After a gap.
    send(7, delta, {0, 1, 2});
    for (int tick = 0; tick < 10; ++tick)
        fresh.pop();

    EXPECT_EQ(log.count("[LiveMonitorCache] resetting..."), 2) << "at construction, and at the restart";
    EXPECT_EQ(log.count("[LiveMonitorCache] is going to reset cache"), 1);
    EXPECT_EQ(log.count("[LiveMonitorCache] Discard a broken packet"), 1);
    EXPECT_EQ(log.count("[LiveMonitorCache] Discard a discontinuous packet"), 1);
}

TEST_F(FrameCacheTest, AGoodStreamOutlivesAnyWildNumberWithoutATick)
{
    for (const int depth : {1, 5}) {
        for (const uint32_t wild : {0u, 180u, 181u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
            cache.reset();
            cache.resize(depth, 15);
            emitted.clear();
            stream(100, 5);
            push(wild, delta, {0});
            stream(105, 100);
            // Frame 195 comes after the key frame 190, which leaves the stream several key frames
            // at which to recover. No tick is sent, so arrivals alone must bring it back.
            EXPECT_THAT(emitted, Contains(195)) << "depth " << depth << ", wild " << wild;
        }
    }
}

TEST_F(FrameCacheTest, AGoodStreamOutlivesTheEndOfItsNumbers)
{
    stream(0xFFFFFFF0, 40);
    // The last number sent is 23. Frame 10 lies well past the wrap and is far enough from the end
    // to be pushed out of a cache of five.
    EXPECT_THAT(emitted, Contains(10));
}

TEST_F(FrameCacheTest, APeerCannotMakeItHoardMemoryOrAskForTheSlicesOfOthers)
{
    struct Case {
        const char* name;
        SliceHeader header;
        bool tooLarge;
    };
    for (const Case& c :
         {Case{"4 GiB", {12, 65535, 0, 65535}, true}, Case{"65535 slices of a byte", {12, 65535, 0, 1}, true},
          Case{"the most that passes the cap", {12, 6978, 0, 1200}, false}}) {
        cache.reset();
        requests.clear();
        const int errors = counted.slice.error;
        stream(10, 2);
        cache.push(120, bytesOf(makeSlice(c.header, "x")));
        // Frame 12 would lack the ids from 121 on, and 130 already belongs to frame 13.
        stream(13, 3); // Enough to have it asked for, which would name the message ids of other frames.
        EXPECT_EQ(counted.slice.error, errors + c.tooLarge) << c.name;
        EXPECT_THAT(requests, IsEmpty()) << c.name;
    }
    // Three rounds of five good frames with three slices give 45. The two refused announcements
    // add nothing, while the accepted one counts with all its 6,978 slices.
    EXPECT_EQ(counted.slice.inCacheExpected, 3 * 5 * 3 + 6978); // The good frames' and the last one's.

    // Frames that do bring their bytes: 37.5 MB in all.
    cache.reset();
    cache.resize(500, 255);
    const double before = heapMebibytes();
    // Each frame announces 128 slices of 62,500 bytes, 8 MB, but brings only 30. Reserving what is
    // announced would take 160 MB for the 20 frames, so the limit holds only if memory follows
    // what arrives.
    for (uint32_t seq = 2; seq < 22; ++seq) {
        for (uint16_t index = 0; index < 30; ++index)
            cache.push(0, bytesOf(makeSlice({seq, 128, index, 62500}, QByteArray(62500, 'x'))));
    }
    EXPECT_LT(heapMebibytes() - before, 40.0);
    EXPECT_GT(counted.packet.total, 0);
}

TEST_F(FrameCacheTest, AsksForNoMoreThanTheSenderSentAtAnyTime)
{
    constexpr int kSlices = 20'000;
    constexpr int kWindow = 1000;
    constexpr int kMostIdsPerSlice = 2;
    // With a claim of 6,978, asking for all that is missing would name 6,977 ids per slice
    // received. Even a claim of 4 would give 3,000 ids a window, above the 2,000 allowed.
    for (const uint16_t claim : {6978, 700, 30, 4}) {
        SCOPED_TRACE(claim);
        FrameCache flooded(*this);
        flooded.resize(20, 15);
        size_t asked = 0;
        for (int window = 0; window < kSlices / kWindow; ++window) {
            requests.clear();
            for (int slice = 0; slice < kWindow; ++slice) {
                // Each slice starts a frame, whose other slices would carry other senders' message ids.
                const auto seq = static_cast<uint32_t>(2 + window * kWindow + slice);
                flooded.push(seq * claim, bytesOf(makeSlice({seq, claim, 0}, "x")));
            }
            const size_t ids =
                std::accumulate(requests.begin(), requests.end(), size_t{0},
                                [](size_t sum, const auto& request) { return sum + request.size(); });
            EXPECT_LE(ids, size_t{kMostIdsPerSlice * kWindow}) << "window " << window;
            asked += ids;
        }
        EXPECT_LT(asked, size_t{kSlices * kMostIdsPerSlice});
    }
}

TEST_F(FrameCacheTest, ANewCacheMayAskForMuchOfItsFirstLargeFrameButARestartEarnsNothing)
{
    constexpr uint16_t kSlices = 400;
    cache.resize(10, 15);
    for (const uint32_t first : {10, 1000}) {
        if (first != 10)
            cache.reset(); // The sender started again.
        push(first, delta);
        cache.push(first * 10 + 1, bytesOf(makeSlice({first + 1, kSlices, 0}, "x")));
        stream(first + 2, 2);
    }
    // Both rounds send the same pattern, but only the first gets a request, for the 399 slices
    // that did not come. The second follows a reset, which must not renew the initial allowance,
    // or a peer could earn it again by restarting its numbers.
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].size(), kSlices - 1U);
}

TEST_F(FrameCacheTest, RecoversAFifthLostAndReorderedWhenTheLostAreSentAgain)
{
    constexpr int kFrames = 900; // A minute at 15 fps.
    constexpr double kLoss = 0.2;
    // A fixed seed, so that runs with the same standard library lose and swap the same slices.
    std::mt19937 random(7);
    std::bernoulli_distribution lost(kLoss);
    std::bernoulli_distribution swapped(0.3);
    cache.resize(6, 15); // 400 ms

    // Slices as the sender numbered them, and the order in which the network delivers them.
    std::map<uint32_t, QByteArray> sent;
    std::vector<std::pair<uint32_t, QByteArray>> delivery;
    uint32_t msgid = 5000;
    const auto deliver = [&] {
        for (const auto& [id, slice] : delivery)
            cache.push(id, bytesOf(slice));
        delivery.clear();
    };
    const auto answerRequests = [&] {
        // Pushing an answer can add new requests, so the list is taken out before the loop; the
        // new ones wait for the next round.
        for (const auto& request : std::exchange(requests, {})) {
            // Lost slices are kept in the map too. An id that was never sent would make at()
            // throw, so this also checks what the cache asks for.
            for (const unsigned int id : request)
                cache.push(id, bytesOf(sent.at(id)));
        }
    };

    for (uint32_t seq = 2; seq < 2 + kFrames; ++seq) {
        // A key frame comes every 30 frames, so a frame that is not recovered can cost the rest of
        // its group, up to two seconds.
        const QByteArray unit = seq % 30 == 2 ? keyUnit(48'000) : deltaUnit(9'000);
        const QList<QByteArray> slices = sliceFrame(seq, 15, unit);
        std::vector<std::pair<uint32_t, QByteArray>> frame;
        for (const QByteArray& slice : slices) {
            sent[msgid] = slice;
            if (!lost(random))
                frame.emplace_back(msgid, slice);
            // Counts on for a lost slice as well, which leaves the gap in the ids that a real loss
            // would.
            ++msgid;
        }
        std::ranges::shuffle(frame, random);
        // Now and then a frame overtakes the one before it.
        if (swapped(random)) {
            // Puts the new frame ahead of the one still waiting and delivers neither yet, so the
            // older one arrives after it in a later round.
            frame.insert(frame.end(), delivery.begin(), delivery.end());
            delivery = std::move(frame);
        } else {
            deliver();
            delivery = std::move(frame);
        }
        answerRequests(); // A round trip takes about a frame.
    }
    deliver();
    answerRequests();
    drain();

    EXPECT_GE(emitted.size(), size_t{kFrames * 85 / 100});
}

TEST_F(FrameCacheTest, ItsCountsStopAtTheirLargestValue)
{
    // 310,000 frames of 6,978 slices are announced: more than a signed 32-bit count holds.
    cache.resize(1, 15);
    for (uint32_t seq = 2; seq < 310'002; ++seq)
        cache.push(seq, bytesOf(makeSlice({seq, 6978, 0}, "x")));
    // 310,000 times 6,978 is 2,163,180,000, above INT_MAX at 2,147,483,647; the count must stay
    // there and not turn negative.
    EXPECT_EQ(counted.slice.inCacheExpected, INT_MAX);
    // Only slices that arrived count as discarded, one a frame, and the last frame is still held
    // in the cache.
    EXPECT_EQ(counted.slice.inCacheDiscarded, 310'000 - 1);
}

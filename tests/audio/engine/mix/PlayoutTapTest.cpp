/*
 * Pushes chunks into the tap by hand, with times in ms chosen by the test, and reads back what the
 * recordings got in µs. The fixture stands in for the playout that recordings attach to, so
 * starting and ending one goes straight to the tap.
 */
#include "audio/engine/mix/PlayoutTap.h"

#include "audio/devices/PlayoutClock.h"
#include "support/Wait.h"

#include <gmock/gmock.h>

#include <future>

using namespace testing;

namespace {

struct OwnPlayout : Test, PlayoutSource {
    void setSelfCapture(AudioSelfCapture* added) override { tap.add(added); }
    void clearSelfCapture(AudioSelfCapture* removed) override { tap.remove(removed); }

    static std::vector<int64_t> takeTimestamps(AudioSelfCapture& from)
    {
        std::vector<int64_t> timestamps;
        // Each pass adds a slot and has readData() fill it in place; the queue's running empty
        // ends the loop.
        for (PlayoutChunk chunk; from.queuedCount() > 0;)
            from.readData(chunk, &timestamps.emplace_back(), 0);
        return timestamps;
    }

    static PlayoutClock::Reading clock() { return PlayoutClock::instance().getPlayoutClock(); }

    // Must stand before the capture, whose destruction may still call back into the tap.
    PlayoutTap tap;
    AudioSelfCapture capture{*this};
};

} // namespace

TEST_F(OwnPlayout, StampsChunksWithWhenTheyAreHeardAndKeepsTheClock)
{
    qulonglong announced = 0;
    QObject::connect(&capture, &AudioSelfCapture::sendFirstPktTime, [&](qulonglong us) { announced = us; });
    capture.Start(false);
    tap.push({}, 4990); // The rest of a burst that was under way.
    ASSERT_TRUE(tap.hasNewCapture());
    // The first chunk is heard after the three already queued: 5000 + 3 * 10 = 5030 ms. The second
    // is stamped 10 ms later although it was pushed at 5077, and the chunk from before begin() is
    // left out.
    tap.begin(5000, 3);
    tap.push({}, 5000);
    tap.push({}, 5077);

    EXPECT_EQ(announced, 5030000U);
    // Two chunks since begin(), and 77 ms from 5000 to the last push.
    EXPECT_THAT(clock(), FieldsAre(2, 77));

    capture.Stop();
    tap.push({}, 5080);
    EXPECT_THAT(takeTimestamps(capture), ElementsAre(5030000, 5040000));
    EXPECT_THAT(clock(), FieldsAre(0, 0));
}

TEST_F(OwnPlayout, ASecondRecordingNeitherStarvesNorEndsTheFirst)
{
    capture.Start(false);
    tap.begin(1000, 0);
    tap.push({}, 1000);
    {
        AudioSelfCapture second(*this);
        second.Start(false);
        // Only the new recording takes its start from here, 1010 + 10 = 1020 ms. The first goes on
        // from its own count, and the clock still runs from 1000.
        tap.begin(1010, 1);
        tap.push({}, 1010);
        EXPECT_THAT(takeTimestamps(second), ElementsAre(1020000));
    }
    tap.push({}, 1020);

    EXPECT_THAT(takeTimestamps(capture), ElementsAre(1000000, 1010000, 1020000));
    EXPECT_THAT(clock(), FieldsAre(3, 20));
}

TEST_F(OwnPlayout, HandsChunksToAnOwnerUntilStopped)
{
    struct : CaptureSink {
        void on_record_data(std::span<const int16_t> chunk, int, int64_t) override { sum += chunk[0]; }
        std::atomic<int> sum = 0;
    } owner;
    QObject::connect(&capture, &AudioSelfCapture::aCaptureExcept, [] { ADD_FAILURE(); });
    capture.Initialize(&owner, false, kChunkMs);
    capture.Start(false);
    // Runs until Stop(), and the owner is called on this thread, which is why its sum is atomic.
    auto loop = std::async(std::launch::async, [&] { return capture.Dowork(false); });

    tap.begin(0, 0);
    tap.push({3}, 0);
    tap.push({4}, 10);
    EXPECT_TRUE(waitUntil([&] { return owner.sum == 7; }));
    capture.Stop();
    EXPECT_TRUE(loop.get());
}

#include "video/transport/LiveMonitorCache.h"

#include "ZavMediaProtocol.h"
#include "core/Clock.h"
#include "support/LogCapture.h"
#include "support/Slices.h"
#include "support/Stage.h"
#include "support/Wait.h"
#include "video/transport/LiveMonitorReader.h"

#include <gmock/gmock.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <climits>
#include <condition_variable>
#include <thread>

namespace {

std::atomic<int> hostDelayMs;

void feed(const QByteArray& slice)
{
    ZavMediaProtocol::feedWebcamVideo(1, 2, 0, slice.constData(), slice.size());
    ZavMediaProtocol::feedScreenVideo(1, 2, 0, slice.constData(), slice.size());
}

/// Just enough frames to push the first one out of a fresh cache.
void startStream(int fps)
{
    for (uint32_t seq = 2; seq < 8; ++seq)
        feed(sliceFrame(seq, fps, keyUnit()).first());
}

} // namespace

TEST(LiveMonitorCache, DepthAndTickFollowTheDelayAndTheFrameRate)
{
    struct Case {
        int delayMs, fps, webcamDepth, tickMs;
        int64_t webcamHeldMs, screenHeldMs;
    };
    ZavMediaProtocol::setGetDelayCallback([] { return hostDelayMs.load(); });
    for (const Case& c :
         {Case{400, 15, 6, 133, 400, 200}, Case{100, 6, 1, 333, 166, 500}, Case{-1, 25, 1, 80, 40, 120},
          Case{400, 0, 1, 100, 400, 400}, Case{INT_MAX, 255, 547608329, 7, 2147483643, 11}}) {
        SCOPED_TRACE(c.fps);
        const LogCapture log;
        hostDelayMs = c.delayMs;
        const auto webcam = makeWorker<LiveWebcamMonitorCache>(1, 2);
        const auto screen = makeWorker<LiveScreenMonitorCache>(1, 2);
        startStream(c.fps);

        ASSERT_TRUE(waitUntil([&] { return log.count(QString("PlanB timer with %1").arg(c.tickMs)) >= 2; }));
        const QString resized = "Resize video cache to %1 frames delay: %2 , fps: %3";
        EXPECT_TRUE(log.contains(resized.arg(c.webcamDepth).arg(c.delayMs).arg(c.fps)));
        EXPECT_TRUE(log.contains(resized.arg(3).arg(c.delayMs).arg(c.fps)));
        const QString held = "Video will take a %1 million seconds delay.";
        EXPECT_TRUE(log.contains(held.arg(c.webcamHeldMs))) << c.webcamHeldMs;
        EXPECT_TRUE(log.contains(held.arg(c.screenHeldMs))) << c.screenHeldMs;
    }
}

TEST(LiveMonitorCache, ATickFromAWildFrameRateGivesWayToFramesThatItCutsOff)
{
    const LogCapture log;
    const auto cache = makeWorker<LiveWebcamMonitorCache>(1, 2);
    const Emitted<VideoPacket> packets(cache.get(), &LiveMonitorCache::packetGot);
    startStream(255);
    ASSERT_TRUE(waitUntil([&] { return packets.count() == 6; }));

    runEventsFor(1100ms); // A line about the tick stands for all within a second, and is logged after it.
    feed(sliceFrame(8, 6, keyUnit(3000)).first());
    EXPECT_TRUE(waitUntil([&] { return log.contains("PlanB timer with 333"); }));
}

TEST(LiveMonitorCache, ATickTrimsACacheToItsNewDepthWhileFramesFlow)
{
    const auto cache = makeWorker<LiveScreenMonitorCache>(1, 2);
    const Emitted<VideoPacket> packets(cache.get(), &LiveMonitorCache::packetGot);
    startStream(15); // Five frames held, and the first one let through sets the depth to three.
    ASSERT_TRUE(waitUntil([&] { return packets.count() == 1; }));

    // Each frame that comes pushes out one: only the tick, every 133 ms, takes the two held too many.
    int fed = 6;
    for (uint32_t seq = 8; seq < 80; ++seq, ++fed) {
        feed(sliceFrame(seq, 15, keyUnit()).first());
        std::this_thread::sleep_for(20ms);
    }
    runOn(*cache, [] {});
    EXPECT_LE(fed - packets.count(), 3);
}

TEST(LiveMonitorCache, TicksOnlyOnceFramesStopComingThenReleasesOneATick)
{
    ZavMediaProtocol::setGetDelayCallback([] { return 400; }); // Six frames at 15 fps, a tick of 133 ms.
    const LogCapture log;
    const auto cache = makeWorker<LiveWebcamMonitorCache>(1, 2);
    // Shared with the connection, which the cache's thread may still use after the test has returned.
    struct Releases {
        std::mutex mutex;
        std::vector<int64_t> atMs;
    };
    const auto releases = std::make_shared<Releases>();
    QObject::connect(cache.get(), &LiveMonitorCache::packetGot, [releases](const VideoPacket&) {
        const std::lock_guard lock(releases->mutex);
        releases->atMs.push_back(Clock::nowMs());
    });
    const auto releasedAtMs = [&releases] {
        const std::lock_guard lock(releases->mutex);
        return releases->atMs;
    };
    startStream(15);
    ASSERT_TRUE(waitUntil([&] { return log.contains("PlanB timer with 133"); }));

    // Frames come far more often than the tick, which would never release one of them. The last leaves the
    // cache no sooner than it is fed, however long a busy machine makes the sleeps in between.
    int64_t lastFedMs = 0;
    for (uint32_t seq = 8; seq < 40; ++seq) {
        std::this_thread::sleep_for(10ms);
        feed(sliceFrame(seq, 15, keyUnit()).first());
        lastFedMs = Clock::nowMs();
    }
    ASSERT_TRUE(waitUntil([&] { return releasedAtMs().size() == 38; }));

    // The first tick after the last frame left skips, as it follows a full cache; each after it releases one.
    std::vector<int64_t> drainedAfterMs;
    for (const int64_t atMs : releasedAtMs()) {
        if (atMs - lastFedMs > 100)
            drainedAfterMs.push_back(atMs - lastFedMs);
    }
    ASSERT_EQ(drainedAfterMs.size(), 6U);
    EXPECT_GE(drainedAfterMs.front(), 240);
    for (size_t i = 1; i < drainedAfterMs.size(); ++i)
        EXPECT_GE(drainedAfterMs[i] - drainedAfterMs[i - 1], 110) << i;
}

TEST(LiveMonitorReader, AnnouncesH264AtTheFirstSliceWhateverItHolds)
{
    const QByteArray payloads[] = {
        "x",
        "ffconcat version 1.0\nfile other.avi\n",
        "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nother.ts\n",
        QByteArray("ID3\x04\0\0\x7f\x7f\x7f\x7f", 10),
        keyUnit(20000),
    };
    for (const QByteArray& payload : payloads) {
        SCOPED_TRACE(payload.left(8).toStdString());
        const auto reader = makeWorker<LiveWebcamMonitorReader>(1, 2);
        const Emitted<VideoDecodeCodecContext> streams(reader.get(), &VideoReader::ready);
        reader->start();

        feed("not a slice");
        runOn(*reader, [] {});
        EXPECT_EQ(streams.count(), 0);

        runOn(*reader, [&] {
            feed(makeSlice({2, 2, 0, 20000}, payload));
            feed(makeSlice({2, 2, 1, 20000}, payload));
        });
        ASSERT_EQ(streams.count(), 1);
        EXPECT_EQ(streams.last().codecpar()->codec_id, AV_CODEC_ID_H264);
    }
}

TEST(LiveMonitorCache, AHeldUpCacheLosesTheOldestSlicesAndNeverHoldsUpTheHost)
{
    static std::mutex mutex;
    static std::condition_variable changed;
    static bool held = false;
    static bool released = false;
    ZavMediaProtocol::setGetDelayCallback([] {
        std::unique_lock lock(mutex);
        held = true;
        changed.notify_all();
        changed.wait_for(lock, 60s, [] { return released; });
        return 400;
    });
    const LogCapture log;
    const auto cache = makeWorker<LiveWebcamMonitorCache>(1, 2);
    const auto slices = [&](const char* key) {
        return QJsonDocument::fromJson(
                   QByteArray::fromStdString(cache->getReceivingStatisticsData()))["slice"][key]
            .toInt();
    };
    startStream(15); // The first frame let through has the cache ask the host for its delay.
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 30s, [] { return held; }));
    }

    // 24 MB, a slice a frame, while the cache waits for the host.
    constexpr int kSlices = 20'000;
    for (uint32_t seq = 8; seq < 8 + kSlices; ++seq) {
        const QByteArray slice = makeSlice({seq, 1}, keyUnit(1188));
        ZavMediaProtocol::feedWebcamVideo(1, 2, seq, slice.constData(), slice.size());
    }
    {
        const std::lock_guard lock(mutex);
        EXPECT_FALSE(released) << "the feed waited for the cache";
        released = true;
        changed.notify_all();
    }

    // A last frame announces itself by its slice count, which is more than the others' together.
    const QByteArray last = makeSlice({8 + kSlices, 6000}, keyUnit(1188));
    ZavMediaProtocol::feedWebcamVideo(1, 2, 0, last.constData(), last.size());
    ASSERT_TRUE(waitUntil([&] { return slices("inCacheExpected") >= 6000; }));
    EXPECT_LT(slices("inCacheReceived") + slices("tooLate"), kSlices / 4);
    EXPECT_TRUE(log.contains("Fell behind, and dropped the oldest"));
    ZavMediaProtocol::setGetDelayCallback(nullptr);
}

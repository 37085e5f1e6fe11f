#include "DecoderOpens.h"
#include "HostileStream.h"
#include "Viewer.h"
#include "core/FFmpeg.h"
#include "support/Clip.h"
#include "support/LogCapture.h"
#include "support/Pictures.h"
#include "support/Process.h"
#include "support/Wait.h"

#include <QElapsedTimer>

#include <climits>
#include <map>
#include <random>
#include <thread>

using testing::AllOf;
using testing::Ge;
using testing::HasSubstr;
using testing::Lt;
using testing::Not;

namespace {

constexpr QSize kSize(320, 240);

/// At one frame a second the cache's own tick is slow, so only arriving frames release others.
constexpr int kSlowFps = 1;
constexpr int kDepth = 5;

/// Feeds `clip` frame by frame through `send` and expects every picture, each before the next is due.
template <typename AnyViewer>
void expectEveryPicture(AnyViewer& viewer, const Clip& clip, const std::function<void(int index)>& send)
{
    ZavMediaProtocol::setGetDelayCallback([] { return kDepth * 1000 / kSlowFps; });
    for (int index = 0; index < clip.accessUnits.size(); ++index) {
        send(index);
        ASSERT_TRUE(waitUntil([&] { return viewer.images.size() > index - kDepth; })) << index;
    }
    for (int index = 0; index < viewer.images.size(); ++index)
        EXPECT_EQ(clip.indexOf(viewer.images[index]), index);
}

/// Sends a clip round and round at a sender's pace, until one of its pictures is shown.
template <typename AnyViewer>
bool getsShown(AnyViewer& viewer, const Clip& clip, uint32_t firstSeq)
{
    constexpr int kFps = 50;
    viewer.images.clear();
    for (int index = 0; index < 30 * kFps; ++index) {
        viewer.feedFrame(firstSeq + index, kFps, clip.accessUnits[index % clip.accessUnits.size()]);
        runEventsFor(1000ms / kFps);
        if (!viewer.images.isEmpty() && clip.indexOf(viewer.images.last()) >= 0)
            return true;
    }
    return false;
}

/// A link that swaps, repeats and loses slices, and sends again what it is asked for.
class UnsteadyLink {
public:
    UnsteadyLink()
    {
        ZavMediaProtocol::setRetransWebcamVideoCallback(
            [](uint64_t cid, uint64_t uid, std::vector<uint>& msgids) {
                EXPECT_EQ(cid, WebcamViewer::kClassroom);
                EXPECT_EQ(uid, WebcamViewer::kUser);
                const std::lock_guard lock(s_mutex);
                for (const uint msgid : msgids) {
                    EXPECT_TRUE(s_lost.contains(msgid)) << msgid;
                    WebcamViewer::feed(s_lost[msgid], msgid);
                }
                return true;
            });
    }

    void send(const QList<QByteArray>& slices, bool losing)
    {
        const std::lock_guard lock(s_mutex);
        for (int index = slices.size() - 1; index >= 0; --index) {
            const uint msgid = m_firstMsgid + sent + index;
            if (losing && index % 2 == 1) {
                s_lost[msgid] = slices[index];
                ++lost;
            } else {
                WebcamViewer::feed(slices[index], msgid);
            }
        }
        WebcamViewer::feed(slices.first(), m_firstMsgid + sent);
        sent += slices.size();
    }

    int sent = 0;
    int lost = 0;

private:
    static inline std::mutex s_mutex;
    static inline std::map<uint, QByteArray> s_lost;
    const uint m_firstMsgid = 1000;
};

} // namespace

TEST(Monitor, ShowsEveryPictureOfAnotherEncoderInAnyFormat)
{
    for (const char* format : {"yuv420p", "yuvj420p", "yuv444p", "yuv422p10le"}) {
        SCOPED_TRACE(format);
        const Clip clip(kSize, 17, format);
        WebcamViewer viewer;
        expectEveryPicture(
            viewer, clip, [&](int index) { viewer.feedFrame(2 + index, kSlowFps, clip.accessUnits[index]); });
    }
}

TEST(Monitor, ShowsEveryPictureThoughSlicesAreReorderedRepeatedAndLost)
{
    const Clip clip(kSize, 24);
    WebcamViewer viewer;
    UnsteadyLink link;
    int framesWithLoss = 0;
    expectEveryPicture(viewer, clip, [&](int index) {
        // Frames 5 and 6, 11 and 12 and so on change places.
        const int frame = index < 5 ? index : index + (index % 6 == 5 && index < 23) - (index % 6 == 0);
        const int lostBefore = link.lost;
        link.send(sliceFrame(2 + frame, kSlowFps, clip.accessUnits[frame]), frame % 3 == 1 && frame < 18);
        framesWithLoss += link.lost > lostBefore;

        // A real answer, too, comes in less than a frame interval.
        ASSERT_TRUE(waitUntil([&] {
            return viewer.statistic("slice", "duplicate") == index + 1 &&
                   viewer.statistic("slice", "aimed") == viewer.statistic("slice", "askRetrans");
        }));
    });

    EXPECT_EQ(framesWithLoss, 6);
    EXPECT_EQ(viewer.statistic("packet", "askRetrans"), framesWithLoss);
    EXPECT_EQ(viewer.statistic("slice", "inCacheExpected"), link.sent);
    EXPECT_EQ(viewer.statistic("slice", "inCacheReceived"), link.sent - link.lost);
    EXPECT_EQ(viewer.statistic("slice", "aimed"), link.lost);
    EXPECT_EQ(viewer.statistic("slice", "inCacheDiscarded"), 0);
}

TEST(Monitor, TakesOnlyItsOwnSendersSlices)
{
    const WebcamViewer webcam;
    const ScreenViewer screen;
    const QByteArray stray = makeSlice({2, 100}, "stray");
    for (const auto feed : {ZavMediaProtocol::feedWebcamVideo, ZavMediaProtocol::feedScreenVideo}) {
        feed(uint32_t(webcam.kClassroom), webcam.kUser, 0, stray.constData(), stray.size());
        feed(webcam.kClassroom, uint32_t(webcam.kUser), 0, stray.constData(), stray.size());
    }
    webcam.feed(makeSlice({3, 1}, "camera"));
    screen.feed(makeSlice({4, 2}, "screen"));

    EXPECT_TRUE(waitUntil([&] {
        return webcam.statistic("slice", "inCacheExpected") == 1 &&
               screen.statistic("slice", "inCacheExpected") == 2;
    }));
}

TEST(Monitor, ChangeDelayAsksTheHostAgain)
{
    static std::atomic<int> delayMs = 2000;
    ZavMediaProtocol::setGetDelayCallback([] { return delayMs.load(); });
    const LogCapture log;
    const WebcamViewer webcam;
    const ScreenViewer screen;
    for (uint32_t seq = 2; seq < 8; ++seq)
        webcam.feedFrame(seq, kSlowFps, keyUnit());
    ASSERT_TRUE(waitUntil([&] { return log.contains("to 2 frames delay: 2000"); }));

    delayMs = 9000;
    webcam.monitor.changeDelay();
    screen.monitor.changeDelay();
    EXPECT_TRUE(waitUntil([&] { return log.contains("to 9 frames delay: 9000"); }));
    EXPECT_TRUE(waitUntil([&] { return log.contains("to 3 frames delay: 9000"); }));
}

TEST(Monitor, ASilentSenderIsReportedOnceAndShownAgainWhenItReturns)
{
    // Frames of one slice, which no tick can cut off however this thread is held up.
    const Clip before({32, 16}, 10);
    const Clip after({16, 16}, 10);
    ScreenViewer viewer;
    QElapsedTimer silence;
    silence.start();
    for (int index = 0; index < before.accessUnits.size(); ++index)
        viewer.feedFrame(40 + index, 25, before.accessUnits[index]);

    ASSERT_TRUE(waitUntil([&] { return viewer.disconnections > 0; }));
    EXPECT_GE(silence.elapsed(), 4700); // A coarse timer may be 5 % early.
    ASSERT_FALSE(viewer.images.isEmpty());
    EXPECT_EQ(before.indexOf(viewer.images.last()), 9) << "the frames that were held back are shown";

    // It has started again, with numbers that would have been too late.
    EXPECT_TRUE(getsShown(viewer, after, 2));
    EXPECT_EQ(viewer.statistic("slice", "tooLate"), 0);
    EXPECT_EQ(viewer.disconnections, 1);
}

TEST(Monitor, KeepsOnlyTheNewestPictureForAHostWhoseThreadIsBusy)
{
    ZavMediaProtocol::setGetDelayCallback([] { return 0; });
    const Clip clip(kSize, 10);
    WebcamViewer viewer;
    const LogCapture log;

    // The host's thread feeds, but handles nothing else for a while: every picture would wait for it.
    constexpr int kFrames = 60;
    for (int index = 0; index < kFrames; ++index) {
        viewer.feedFrame(2 + index, 50, clip.accessUnits[index % clip.accessUnits.size()]);
        std::this_thread::sleep_for(20ms);
    }
    runEventsFor(1s);
    EXPECT_THAT(viewer.images.size(), AllOf(Ge(1), Lt(4)));
    EXPECT_TRUE(getsShown(viewer, clip, 2 + kFrames));
    EXPECT_FALSE(log.contains("Fell behind")) << "which is what it is for";
}

TEST(Monitor, ShowsAGoodStreamAfterGarbage)
{
    ZavMediaProtocol::setGetDelayCallback([] { return 400; });
    const Clip first(kSize, 10);
    const Clip second(kSize / 2, 10);
    const Clip other({64, 48}, 10, "yuv444p");
    std::mt19937 random(1);
    const auto noise = [&](size_t bytes) {
        QByteArray data(static_cast<int>(bytes), 0);
        std::ranges::generate(data, [&] { return static_cast<char>(random()); });
        return data;
    };

    const std::pair<const char*, std::function<void(uint32_t)>> garbage[] = {
        {"noise", [&](uint32_t) { WebcamViewer::feed(noise(1 + random() % 1300)); }},
        {"wild headers",
         [&](uint32_t) {
             WebcamViewer::feed(makeSlice({uint32_t(random()), uint16_t(random())}, noise(50)));
         }},
        {"high numbers", [&](uint32_t n) { WebcamViewer::feedFrame(0xFFFFFF00 + n, 0, deltaUnit()); }},
        {"noise as key frames",
         [&](uint32_t n) { WebcamViewer::feedFrame(n, 255, keyUnit(5) + noise(2000)); }},
        {"a damaged stream",
         [&](uint32_t n) {
             QByteArray unit = other.accessUnits[static_cast<int>(n % 10)];
             WebcamViewer::feedFrame(n, 15, unit.replace(static_cast<int>(random() % 40), 2, noise(2)));
         }},
    };
    for (const auto& [name, feedGarbage] : garbage) {
        WebcamViewer viewer;
        for (const auto& [clip, firstSeq] : {std::pair(&first, 2), std::pair(&second, 190)}) {
            for (uint32_t n = 1; n <= 200; ++n)
                feedGarbage(n);
            EXPECT_TRUE(getsShown(viewer, *clip, firstSeq)) << name << ", then frame " << firstSeq;
        }
    }
}

TEST(Monitor, ShowsAStreamAfterAKeyFrameMadeToStallItsDecoder)
{
    ZavMediaProtocol::setGetDelayCallback([] { return 400; });
    const Clip clip(kStallingKeyFrameSize, 10);
    WebcamViewer viewer;
    WebcamViewer::feedFrame(2, 15, stallingKeyFrame());
    EXPECT_TRUE(getsShown(viewer, clip, 3));
}

TEST(Monitor, CanBeDestroyedAtAnyMomentWhileSlicesPourIn)
{
    const Clip clip({64, 48}, 10);
    const std::jthread network([&](const std::stop_token& stop) {
        for (int index = 0; !stop.stop_requested(); ++index) {
            WebcamViewer::feedFrame(2 + index, 250, clip.accessUnits[index % 10]);
            ScreenViewer::feedFrame(2 + index, 250, clip.accessUnits[index % 10]);
            std::this_thread::sleep_for(1ms);
        }
    });
    const int threadsBefore = threadCount();

    for (int round = 0; round < 30; ++round) {
        const WebcamViewer webcam;
        const ScreenViewer screen;
        if (round % 3 == 1) {
            runEventsFor(1ms * round);
        } else if (round % 3 == 2) {
            ASSERT_TRUE(waitUntil([&] { return !webcam.images.isEmpty() && !screen.images.isEmpty(); }));
        }
    }
    EXPECT_TRUE(waitUntil([&] { return threadCount() == threadsBefore; }));
}

TEST(Monitor, AFloodOfHostileSlicesCostsFewLinesAndRequestsAndAGoodStreamFollowsAtOnce)
{
    static std::atomic<uint64_t> resendIds = 0;
    ZavMediaProtocol::setRetransWebcamVideoCallback([](uint64_t, uint64_t, std::vector<uint>& msgids) {
        resendIds += msgids.size();
        return true;
    });
    ZavMediaProtocol::setGetDelayCallback([] { return 400; });
    const Clip clip(kSize, 10);
    WebcamViewer viewer;
    const LogCapture log;
    const StderrCapture written;

    constexpr uint32_t kSlices = 20'000;
    const QByteArray tiny = keyUnit(1);
    for (uint32_t n = 0; n < kSlices; ++n) {
        const uint32_t seq = 1000 + n;
        switch (n % 10) {
        case 1: // Too late to be shown.
            WebcamViewer::feed(makeSlice({seq - 50, 2, 1}, tiny), n);
            break;
        case 2: // A key frame at another frame rate each time.
            WebcamViewer::feed(sliceFrame(seq, 1 + n % 250, tiny).first(), n);
            break;
        case 3:
            ZavMediaProtocol::feedWebcamVideo(WebcamViewer::kClassroom, WebcamViewer::kUser, n, "", 0);
            break;
        case 4: // Now and then far behind: the sender seems to have started again.
            WebcamViewer::feed(makeSlice({n % 1000 == 4 ? 3 : seq, 2, 0}, tiny), n);
            break;
        default: // A slice of a byte, that claims a frame of 8 MB whose other slices are other senders'.
            WebcamViewer::feed(makeSlice({seq, 6978, 0}, tiny), n);
            break;
        }
    }

    EXPECT_TRUE(getsShown(viewer, clip, 2));
    EXPECT_LT(log.lines().size(), 1000);
    // The decoder complains of the broken key frames in the engine's log, not around it, and rarely.
    EXPECT_LT(written.lines().filter(" @ 0x").size(), 100);
    EXPECT_THAT(log.count("[FFmpeg:h264]"), AllOf(Ge(1), Lt(100)));
    // The decoder starts afresh at the key frame after each broken one, and so quietly.
    EXPECT_LT(log.count("[VideoDecoder] No picture came of"), 5);
    EXPECT_LT(log.count("Open decoder context"), 5);
    EXPECT_LT(resendIds, 2 * kSlices);
    const std::string statistics = viewer.monitor.getReceivingStatisticsData();
    EXPECT_THAT(statistics, Not(HasSubstr("-"))) << statistics;
}

TEST(Monitor, ShowsNoPictureOfAHostileStreamThatFFmpegLeavesDamaged)
{
    ZavMediaProtocol::setGetDelayCallback([] { return 400; });
    const Clip clip(kSize, 10);
    WebcamViewer viewer;
    QList<QSize> shown;
    QObject::connect(&viewer.monitor, &ZavLiveWebcamMonitor::imageReady,
                     [&](const QImage& image) { shown.append(image.size()); });

    // At a sender's pace, so that a viewer would have time to show each of them.
    constexpr int kFrames = 20;
    const QList<QByteArray> hostile = hostileStream(kFrames);
    for (int index = 0; index < kFrames; ++index) {
        WebcamViewer::feedFrame(2 + index, 15, hostile[index]);
        runEventsFor(1000ms / 15);
    }
    EXPECT_TRUE(getsShown(viewer, clip, 2 + kFrames));
    EXPECT_THAT(shown, Not(testing::Contains(QSize(4096, 4096))));
}

TEST(Monitor, NamesTheStreamOfThePacketsThatItDrops)
{
    ZavMediaProtocol::setGetDelayCallback([] { return 400; });
    const LogCapture log;
    {
        const WebcamViewer webcam;
        const ScreenViewer screen;
        const QList<QByteArray> hostile = hostileStream(10);
        for (int index = 0; index < hostile.size(); ++index) {
            WebcamViewer::feedFrame(2 + index, 15, hostile[index]);
            ScreenViewer::feedFrame(2 + index, 15, hostile[index]);
        }
        ASSERT_TRUE(waitUntil([&] { return log.count("while waiting for a key frame") == 2; }));
    }
    for (const char* stream : {"camera", "screen"}) {
        const QString name = QString("of classroom %1, user %2's %3")
                                 .arg(WebcamViewer::kClassroom)
                                 .arg(WebcamViewer::kUser)
                                 .arg(stream);
        EXPECT_EQ(log.count("[VideoDecoder] Dropped a packet that does not decode, " + name), 1) << stream;
        EXPECT_EQ(log.count("[VideoDecoder] Dropped a packet while waiting for a key frame, " + name), 1)
            << stream;
    }
}

namespace {

/// What decoders are opened with while `units` are fed to a new viewer at a sender's pace, up to the moment
/// when a picture of `then`, which follows them, is shown.
DecoderOpens::Count opensWhileFed(const QList<QByteArray>& units, const Clip& then)
{
    constexpr int kFps = 30;
    WebcamViewer viewer;
    const DecoderOpens::Count before = DecoderOpens::sinceStart();
    for (int index = 0; index < units.size(); ++index) {
        WebcamViewer::feedFrame(2 + index, kFps, units[index]);
        runEventsFor(1000ms / kFps);
    }
    EXPECT_TRUE(getsShown(viewer, then, 2 + units.size()));
    const DecoderOpens::Count after = DecoderOpens::sinceStart();
    return {after.opens - before.opens, after.parameterSets - before.parameterSets};
}

} // namespace

TEST(Monitor, BuildsAPeersParameterSetsAgainOnlyAFewTimesAPacket)
{
    // Each decoder that opens builds the sets that it is given anew: a few cost next to nothing, and 300
    // cost as much as an honest 1080p picture. So neither every id that a decoder may keep, filled with sets
    // of 4 KB and followed by key frames that fail, nor a set of a new id in every packet, each with a key
    // frame that fails, may have it build more than a few sets a packet. A viewer that gave each open all
    // that it kept built hundreds a packet of the first, and dozens of the second.
    constexpr int kMostSetsAPacket = 4;
    ZavMediaProtocol::setGetDelayCallback([] { return 400; });
    const Clip then(kSize, 10);
    const std::pair<const char*, QList<QByteArray>> peers[] = {
        {"every id filled", hostile::parameterSetFill()},
        {"a new id in every packet", hostile::parameterSetIdFlood(60)},
    };
    for (const auto& [name, units] : peers) {
        const DecoderOpens::Count count = opensWhileFed(units, then);
        EXPECT_LE(count.parameterSets, kMostSetsAPacket * units.size())
            << name << ": " << count.opens << " opens were given " << count.parameterSets << " sets, for "
            << units.size() << " packets";
    }
}

namespace {

/// A key frame of `clip` that fills `slices` slices, with filler data behind the picture.
QByteArray keyFrameOfSlices(const Clip& clip, int slices)
{
    constexpr int kPayloadBytes = 1200;
    const QByteArray& picture = clip.accessUnits.first();
    const int fillerBytes = slices * kPayloadBytes - kPayloadBytes / 2 - picture.size();
    return picture + QByteArray::fromHex("0000010c") + QByteArray(fillerBytes, '\xff') + '\x80';
}

/// A viewer that joins a running sender, and loses a burst of slices of the first key frame that it gets.
template <typename AnyViewer>
void expectTheFirstKeyFrameDespiteABurst(int keyFrameSlices, int burst,
                                         void (*setRetrans)(ZavMediaProtocol::RetransCallback))
{
    static std::mutex mutex;
    static std::map<uint, QByteArray> lost;
    lost.clear();
    setRetrans([](uint64_t, uint64_t, std::vector<uint>& msgids) {
        const std::lock_guard lock(mutex);
        for (const uint msgid : msgids)
            AnyViewer::feed(lost.at(msgid), msgid);
        return true;
    });

    // Frames come faster than the cache's tick, which lets them go only once they stop.
    constexpr int kFps = 5;
    ZavMediaProtocol::setGetDelayCallback([] { return kDepth * 1000 / kFps; });
    const Clip clip(kSize, 10);
    AnyViewer viewer;
    uint msgid = 1000;
    const auto send = [&](uint32_t seq, const QByteArray& unit, int firstLost = INT_MAX) {
        const QList<QByteArray> slices = sliceFrame(seq, kFps, unit);
        for (int slice = 0; slice < slices.size(); ++slice, ++msgid) {
            if (slice >= firstLost && slice < firstLost + burst) {
                const std::lock_guard lock(mutex);
                lost[msgid] = slices[slice];
            } else {
                AnyViewer::feed(slices[slice], msgid);
            }
        }
        return slices.size();
    };

    // The end of a group of pictures that it cannot show.
    constexpr int kFramesBeforeTheKeyFrame = 3;
    for (int index = 0; index < kFramesBeforeTheKeyFrame; ++index)
        send(2 + index, clip.accessUnits[1 + index]);
    const uint32_t keySeq = 2 + kFramesBeforeTheKeyFrame;
    ASSERT_EQ(send(keySeq, keyFrameOfSlices(clip, keyFrameSlices), 10), keyFrameSlices);
    for (int index = 1; index < clip.accessUnits.size(); ++index) {
        send(keySeq + index, clip.accessUnits[index]);
        // It is asked for once two younger frames have come, and the answer comes before it is due.
        if (index == 2) {
            ASSERT_TRUE(waitUntil([&] { return viewer.statistic("slice", "aimed") == burst; }));
        }
    }

    // The clip has no other key frame: its last picture shows that every frame after the burst got through.
    ASSERT_TRUE(
        waitUntil([&] { return !viewer.images.isEmpty() && clip.indexOf(viewer.images.last()) == 9; }));
    EXPECT_EQ(viewer.statistic("packet", "incomplete"), 0);
    EXPECT_EQ(viewer.statistic("packet", "noref"), kFramesBeforeTheKeyFrame);
}

} // namespace

TEST(Monitor, ANewViewerAsksForWhatABurstTookOfItsFirstKeyFrame)
{
    {
        SCOPED_TRACE("camera");
        expectTheFirstKeyFrameDespiteABurst<WebcamViewer>(120, 100,
                                                          ZavMediaProtocol::setRetransWebcamVideoCallback);
    }
    {
        SCOPED_TRACE("screen");
        expectTheFirstKeyFrameDespiteABurst<ScreenViewer>(300, 190,
                                                          ZavMediaProtocol::setRetransScreenVideoCallback);
    }
}

TEST(Monitor, LetsGoOfTheMemoryOfLargePicturesOnceTheyStopComing)
{
    ZavMediaProtocol::setGetDelayCallback([] { return 0; });
    const Clip large({4096, 4096}, 4);
    const Clip small({64, 48}, 4);
    WebcamViewer viewer;
    const double before = heapMebibytes();
    ASSERT_TRUE(getsShown(viewer, large, 2));
    runEventsFor(100ms); // For the pictures that were on their way.
    viewer.images.clear();
    const double held = heapMebibytes() - before;

    // The pictures fed while the first one was decoded are still on their way, for seconds on a busy machine,
    // and the memory goes a few seconds after the last of them: so wait for it to go, not for the clock.
    const auto grown = [&] {
        viewer.images.clear(); // As a host lets go of the pictures it has shown.
        return heapMebibytes() - before;
    };
    EXPECT_TRUE(waitUntil([&] { return grown() < 16.0; }, 60s))
        << grown() << " MiB are still held; " << held << " MiB were held while the pictures came";
    EXPECT_TRUE(getsShown(viewer, small, 200)) << "when the sender comes back";
}

namespace {

/// How a sender other than our own may shape an honest stream, and how it may pause.
struct HonestShape {
    const char* name;
    const char* encoder = Clip::kOneSlice;
    /// Of the test picture: B frames refer to pictures before a key frame only when it moves slowly.
    int pace = 2;
    /// How the access units are packed, if not as the encoder gave them.
    QList<QByteArray> (*pack)(const QList<QByteArray>&) = nullptr;
    /// Before the first P frame after the second key frame, if any.
    double pauseSeconds = 0;
    const char* pixelFormat = "yuv420p";
    /// The access unit that the network loses, if any, after which the cache waits for a key frame.
    int lostAt = -1;
};

std::ostream& operator<<(std::ostream& out, const HonestShape& shape)
{
    return out << shape.name;
}

/// The cache waits for a key frame after a sender has been silent this long.
constexpr double kSilenceThatResetsSeconds = 5;

/// How many pictures FFmpeg's decoder, opened with its defaults, makes of these access units, each a packet.
int picturesByDefault(const QList<QByteArray>& units)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    const ff::CodecContext context(avcodec_alloc_context3(codec));
    avcodec_open2(context.get(), codec, nullptr);
    const ff::Packet packet(av_packet_alloc());
    const ff::Frame frame(av_frame_alloc());
    int pictures = 0;
    for (const QByteArray& unit : units) {
        av_new_packet(packet.get(), static_cast<int>(unit.size()));
        std::ranges::copy(unit, packet->data);
        if (avcodec_send_packet(context.get(), packet.get()) >= 0) {
            for (; avcodec_receive_frame(context.get(), frame.get()) >= 0; av_frame_unref(frame.get()))
                ++pictures;
        }
        av_packet_unref(packet.get());
    }
    return pictures;
}

/// Feeds both viewers at 15 frames a second, numbering the frames on across a pause before `resumeAt` and
/// across the frame lost at `lostAt`, and waits for the pictures on their way.
void feedAtASendersPace(WebcamViewer& webcam, ScreenViewer& screen, const QList<QByteArray>& units,
                        int resumeAt = -1, double pauseSeconds = 0, int lostAt = -1)
{
    constexpr int kFps = 15;
    for (int index = 0; index < units.size(); ++index) {
        if (index == resumeAt)
            runEventsFor(std::chrono::milliseconds(static_cast<int>(pauseSeconds * 1000)));
        if (index != lostAt) {
            webcam.feedFrame(2 + index, kFps, units[index]);
            screen.feedFrame(2 + index, kFps, units[index]);
        }
        runEventsFor(1000ms / kFps);
    }
    runEventsFor(1s);
}

class HonestStreams : public testing::TestWithParam<HonestShape> {};

} // namespace

TEST_P(HonestStreams, AreShownAsFFmpegsDefaultsShowThem)
{
    const HonestShape& shape = GetParam();
    ZavMediaProtocol::setGetDelayCallback([] { return 400; });
    const Clip clip({640, 480}, 60, shape.pixelFormat, shape.encoder, shape.pace);
    const QList<QByteArray> units = shape.pack ? shape.pack(clip.accessUnits) : clip.accessUnits;
    ASSERT_FALSE(units.isEmpty());

    int resumeAt = units.size();
    if (shape.pauseSeconds > 0) {
        resumeAt = static_cast<int>(fromKeyFrame(units, 0).size() - fromKeyFrame(units, 1).size()) + 1;
    }
    // After a long silence the cache waits for a key frame, whatever decodes the frames.
    QList<QByteArray> handedOn = units;
    if (shape.pauseSeconds > kSilenceThatResetsSeconds) {
        while (!isKeyUnit(handedOn[resumeAt]))
            handedOn.removeAt(resumeAt);
    }
    if (shape.lostAt >= 0) {
        handedOn.removeAt(shape.lostAt);
        while (!isKeyUnit(handedOn[shape.lostAt]))
            handedOn.removeAt(shape.lostAt);
    }
    const int expected = picturesByDefault(handedOn);

    WebcamViewer webcam;
    ScreenViewer screen;
    feedAtASendersPace(webcam, screen, units, resumeAt, shape.pauseSeconds, shape.lostAt);

    const auto shownOf = [&](const QList<QImage>& images) {
        QList<int> shown;
        for (const QImage& image : images)
            shown.append(clip.indexOf(image));
        return shown;
    };
    for (const auto& [name, shown] :
         {std::pair("camera", shownOf(webcam.images)), std::pair("screen", shownOf(screen.images))}) {
        SCOPED_TRACE(name);
        EXPECT_GE(shown.size(), 0.9 * expected) << "of " << expected << ": " << testing::PrintToString(shown);
        EXPECT_THAT(shown, Not(testing::Contains(-1))) << "pictures that the clip does not have";
        EXPECT_TRUE(std::ranges::is_sorted(shown) && std::ranges::adjacent_find(shown) == shown.end())
            << testing::PrintToString(shown);
        // The frame that resumes a short pause is shown, as the decoder still holds what it builds on. (The
        // streams that pause have a picture for each access unit, in order.)
        if (shape.pauseSeconds > 0 && shape.pauseSeconds < kSilenceThatResetsSeconds) {
            EXPECT_TRUE(shown.contains(resumeAt)) << testing::PrintToString(shown);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Monitor, HonestStreams,
    testing::Values(
        HonestShape{"FourSlicesAPicture", "-tune zerolatency -threads 1 -x264-params slices=4"},
        HonestShape{"SlicesOfAtMost1100Bytes",
                    "-tune zerolatency -threads 1 -x264-params slice-max-size=1100"},
        HonestShape{"SlicedThreads", "-tune zerolatency -threads 4"},
        HonestShape{"ParameterSetsApart", Clip::kOneSlice, 2, withParameterSetsApart},
        HonestShape{"OpenGroupsOfBFramesJoinedAtTheSecondKeyFrame",
                    "-threads 1 -bf 3 -g 30 -x264-params open-gop=1", 15,
                    [](const auto& units) { return fromKeyFrame(units, 1); }},
        HonestShape{"ParameterSetsOnlyFirstAndAPauseOf4_2s", Clip::kOneSlice, 2, withParameterSetsOnlyFirst,
                    4.2},
        HonestShape{"APauseOf2s", Clip::kOneSlice, 2, nullptr, 2},
        HonestShape{"APauseOf3_5s", Clip::kOneSlice, 2, nullptr, 3.5},
        HonestShape{"APauseOf4_5s", Clip::kOneSlice, 2, nullptr, 4.5},
        HonestShape{"ParameterSetsOnlyFirstAndAPauseOf6s", Clip::kOneSlice, 2, withParameterSetsOnlyFirst, 6},
        HonestShape{"High10", Clip::kOneSlice, 2, nullptr, 0, "yuv420p10le"},
        HonestShape{"FourTwoTwo", Clip::kOneSlice, 2, nullptr, 0, "yuv422p"},
        HonestShape{"FourFourFour", Clip::kOneSlice, 2, nullptr, 0, "yuv444p"},
        HonestShape{"Id0ParameterSetsOnlyFirstAndALoss", Clip::kOneSlice, 2, withParameterSetsOnlyFirst, 0,
                    "yuv420p", 15},
        HonestShape{"Id3ParameterSetsOnlyFirstAndALoss", "-tune zerolatency -threads 1 -x264-params sps-id=3",
                    2, withParameterSetsOnlyFirst, 0, "yuv420p", 15},
        HonestShape{"Id31ParameterSetsOnlyFirstAndALoss",
                    "-tune zerolatency -threads 1 -x264-params sps-id=31", 2, withParameterSetsOnlyFirst, 0,
                    "yuv420p", 15}),
    [](const testing::TestParamInfo<HonestShape>& info) { return std::string(info.param.name); });

TEST(Monitor, ShowsAStreamThatChangesSizeOrProfileUnderTheSameIdsAsFFmpegsDefaultsDo)
{
    // An encoder opened again with other settings, which numbers its parameter sets as before.
    struct Part {
        QSize size;
        const char* encoder;
    };
    constexpr int kFrames = 20;
    const std::pair<const char*, std::vector<Part>> streams[] = {
        {"sizes",
         {{{640, 480}, Clip::kOneSlice}, {{1280, 720}, Clip::kOneSlice}, {{320, 240}, Clip::kOneSlice}}},
        {"profiles",
         {{{640, 480}, "-tune zerolatency -threads 1 -profile:v baseline"},
          {{640, 480}, Clip::kOneSlice},
          {{640, 480}, "-tune zerolatency -threads 1 -profile:v main -x264-params cabac=0"},
          {{640, 480}, "-tune zerolatency -threads 1 -x264-params cqm=jvt"}}},
    };
    ZavMediaProtocol::setGetDelayCallback([] { return 400; });
    for (const auto& [name, parts] : streams) {
        SCOPED_TRACE(name);
        std::vector<Clip> clips;
        QList<QByteArray> units;
        for (const Part& part : parts) {
            units += clips.emplace_back(part.size, kFrames, "yuv420p", part.encoder).accessUnits;
            ASSERT_EQ(clips.back().accessUnits.size(), kFrames);
        }
        const int expected = picturesByDefault(units);

        WebcamViewer webcam;
        ScreenViewer screen;
        feedAtASendersPace(webcam, screen, units);

        // Each picture, as the first of the clips' pictures that it shows after the one before.
        const auto shownOf = [&](const QList<QImage>& images) {
            QList<int> shown;
            for (const QImage& image : images) {
                int index = -1;
                for (size_t part = 0; part < clips.size() && index < 0; ++part) {
                    const int at = clips[part].indexOf(image);
                    if (at >= 0 &&
                        static_cast<int>(part) * kFrames + at > (shown.isEmpty() ? -1 : shown.last()))
                        index = static_cast<int>(part) * kFrames + at;
                }
                shown.append(index);
            }
            return shown;
        };
        for (const auto& [viewer, shown] :
             {std::pair("camera", shownOf(webcam.images)), std::pair("screen", shownOf(screen.images))}) {
            SCOPED_TRACE(viewer);
            EXPECT_GE(shown.size(), 0.9 * expected)
                << "of " << expected << ": " << testing::PrintToString(shown);
            EXPECT_THAT(shown, Not(testing::Contains(-1))) << testing::PrintToString(shown);
        }
    }
}

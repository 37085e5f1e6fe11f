/*
 * Runs LiveClassroom against a test display and judges it by the signals it emits and by the
 * pictures decoded from its packets. Take starts a source and records its signals; the tests then
 * change windows, sources or the display itself and wait on those records. Packet time stamps are
 * turned into clock times, so that a picture can be compared with the moment of an action. A flush
 * comes before the final counts, since the encoder holds pictures back.
 */
#include "video/pipeline/LiveClassroom.h"

#include "core/Clock.h"
#include "support/LogCapture.h"
#include "support/Pictures.h"
#include "support/Sandbox.h"
#include "support/Stage.h"
#include "support/TestWindow.h"
#include "support/Wait.h"
#include "video/capture/VideoReader.h"

#include <QDir>
#include <QTemporaryFile>

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

/// A started source, and all that it gives.
struct Take {
    // The members are initialized before this body runs, the source first and then the recorders
    // that connect to it. So start() is called with every recorder in place, and no early signal
    // is missed.
    explicit Take(WorkerPtr<LiveClassroom> classroom)
        : source(std::move(classroom))
    {
        // The lambda shares ownership of the flag and does not point at the Take, so a late signal
        // still finds the flag alive.
        QObject::connect(source.get(), &LiveClassroom::flushed, [flag = flushed] { *flag = true; });
        source->start();
    }

    explicit Take(const QString& mode)
        : Take(makeWorker<LiveClassroom>(mode, false, "", "", "hd720", 1.0f))
    {
    }

    /// Waits for a packet of a picture that was taken after this call. The encoder lags by its look-ahead.
    [[nodiscard]] bool catchUp() const
    {
        // Read once, before the wait: read inside it, the goal would move on with each poll.
        const int64_t nowUs = Clock::nowUs();
        return waitUntil(
            [&] { return packets.count() > 0 && takenUs(packets.last().packet()->dts) > nowUs; });
    }

    int64_t takenUs(int64_t pts) const
    {
        // One step of pts is a fifteenth of a second. Multiplying before dividing keeps the
        // rounding from adding up: pts 15 gives 1,000,000 us, where 15 steps of 66,666 us would
        // give 999,990.
        return firstStamps.last() + VideoReader::kFirstTimeStampLeadUs + pts * 1'000'000 / 15;
    }

    // Nothing clears the flag again, so a Take can wait for one flush only; a second call would
    // return true at once.
    [[nodiscard]] bool flush() const
    {
        source->flush();
        return waitUntil([this] { return flushed->load(); });
    }

    /// The pictures, an eighth of their size, by the time at which they were taken.
    std::map<int64_t, QImage> decode() const
    {
        const VideoEncodeCodecContext stream = openings.last();
        QTemporaryFile file(QDir::temp().filePath("XXXXXX.h264"));
        file.open();
        file.write(reinterpret_cast<const char*>(stream.codecpar()->extradata),
                   stream.codecpar()->extradata_size);

        std::map<int64_t, QImage> pictures;
        int64_t lastDts = INT64_MIN;
        for (const VideoPacket& packet : packets.all()) {
            file.write(reinterpret_cast<const char*>(packet.packet()->data), packet.packet()->size);
            EXPECT_GT(packet.packet()->dts, std::exchange(lastDts, packet.packet()->dts));
            // Only creates the key. Packets come in decoding order, but the map sorts by
            // presentation time, which is the order of the decoded images, so both can be paired
            // by index below.
            pictures[takenUs(packet.packet()->pts)];
        }
        // Closing writes out what is buffered, and the temporary file stays on disk until its
        // object is destroyed, so it can be decoded by name.
        file.close();

        const auto images =
            decodePictures(file.fileName(), QSize(stream.codecpar()->width, stream.codecpar()->height) / 8);
        // Also catches two packets with the same pts, which would share one key.
        EXPECT_EQ(images.size(), pictures.size());
        for (size_t index = 0; auto& [time, picture] : pictures)
            picture = images.at(index++);
        return pictures;
    }

    WorkerPtr<LiveClassroom> source;
    const Emitted<VideoEncodeCodecContext> openings{source.get(), &LiveClassroom::encoderOpened};
    const Emitted<VideoPacket> packets{source.get(), &LiveClassroom::packetGot};
    const Emitted<uint64_t> firstStamps{source.get(), &LiveClassroom::firstVPktTimeStamp};
    const Emitted<ZavCameraError> failures{source.get(), &Worker::failed};
    const std::shared_ptr<std::atomic<bool>> flushed = std::make_shared<std::atomic<bool>>(false);
};

} // namespace

TEST(LiveClassroom, OneStreamRunsThroughOverlaysResizesAndSourceChanges)
{
    const DisplayServer display;
    TestWindow window("Lesson", {0, 0, 320, 180}, Qt::white);
    const TestWindow green("Green", {700, 0, 200, 200}, Qt::green);
    const TestWindow blue("Blue", {700, 400, 200, 200}, Qt::blue);
    const Take take("window_Lesson");

    // A step, and the colour that it gives the middle and the left edge. The overlay brings the dark red
    // mask.
    struct Step {
        std::function<void()> act;
        QColor middle;
        QColor edge;
    };
    const QColor maskedBlack(83, 0, 0);
    // The first window is 16:9 and fills the picture to its edges. The overlays are square, which
    // leaves black at the sides, tinted by the mask to a red of 83; their own green or blue of 255
    // comes out as 102. The last area, 160 by 90, lies within the blue window and is 16:9 again.
    const std::vector<Step> steps{
        {[] {}, Qt::white, Qt::white},
        {[&] { take.source->openScreen(700, 0, 200, 200); }, {83, 102, 0}, maskedBlack},
        {[&] { take.source->resizeScreen(700, 400, 200, 200); }, {83, 0, 102}, maskedBlack},
        {[&] { take.source->closeScreen(), window.resize(151, 151); }, Qt::white, Qt::black},
        {[&] { take.source->changeRecordMode("desktop_700_400_160_90"); }, Qt::blue, Qt::blue},
    };
    for (const Step& step : steps) {
        step.act();
        const auto isRecorded = [&] {
            const QImage newest = take.decode().rbegin()->second;
            return hasColour(newest, {80, 55}, step.middle) && hasColour(newest, {5, 55}, step.edge);
        };
        // catchUp() goes first: it guarantees a packet to decode, and one taken after the step.
        // The whole check is repeated because the first such pictures may still show the state
        // before the step.
        ASSERT_TRUE(waitUntil([&] { return take.catchUp() && isRecorded(); })) << &step - steps.data();
    }
    ASSERT_TRUE(take.flush());

    EXPECT_EQ(take.failures.count(), 0);
    EXPECT_EQ(take.firstStamps.count(), 1);
    EXPECT_EQ(take.openings.count(), 1);
    EXPECT_EQ(take.decode().size(), take.packets.count());
}

// Time stamps must leave room for the pictures that a stall swallows. If the second of freezing
// were not counted, the 15 pictures missing from it would date the flash about a second too early.
TEST(LiveClassroom, PicturesLostToAStallDoNotShiftTheLaterOnes)
{
    DisplayServer display;
    TestWindow window("Lesson", {0, 0, 320, 40}, Qt::black);
    const Take take("window_Lesson");
    ASSERT_TRUE(take.catchUp());
    display.freeze();
    runEventsFor(1s);
    display.thaw();

    const int64_t flashUs = Clock::nowUs();
    window.fill(Qt::white);
    ASSERT_TRUE(take.catchUp());
    const int64_t flushUs = Clock::nowUs();
    ASSERT_TRUE(take.flush());

    // A busy machine may take a picture late, but no picture can show the flash before its time.
    const auto pictures = take.decode();
    const auto flash = std::ranges::find_if(pictures, [](auto& one) {
        return hasColour(one.second, {5, 5}, Qt::white);
    });
    ASSERT_NE(flash, pictures.end());
    // The slack of 45 ms is less than the 66.7 ms between two pictures, so it does not hide a
    // shift of a whole one.
    EXPECT_GT(flash->first, flashUs - 45'000);
    EXPECT_LT(flash->first, flushUs);
    EXPECT_LT(pictures.rbegin()->first, Clock::nowUs() + 45'000);
}

TEST(LiveClassroom, StartsComposedAndFlushesAndStopsWhileTheDisplayIsFrozen)
{
    DisplayServer display;
    const LogCapture log;
    Take take(makeWorker<LiveClassroom>("desktop_0_0_100_100", false, "", "", 0, 0, 64, 64, "hd1080", 1.0f));
    take.source->openScreen(0, 0, 32, 32);
    ASSERT_TRUE(waitUntil([&] { return take.openings.count() > 0; }));
    EXPECT_EQ(take.openings.last().codecpar()->width, 1280);
    EXPECT_EQ(take.openings.last().codecpar()->height, 720);
    EXPECT_EQ(take.openings.last().codecpar()->bit_rate, 400'000);

    display.freeze();
    ASSERT_TRUE(take.flush());
    EXPECT_GT(take.packets.count(), 0) << "the encoder's look-ahead was not drained";
    take.source.reset();
    // Awaited before the display is killed, which shows that the encoder goes away without an
    // answer from the display.
    ASSERT_TRUE(waitUntil([&] { return log.contains("VideoEncoder::~VideoEncoder()"); }));

    display.kill();
    EXPECT_TRUE(waitUntil([&] { return log.count("VideoReader::~VideoReader()") == 2; }));
    EXPECT_EQ(log.count("ScreenCaptureReader::~ScreenCaptureReader"), 1);
}

TEST(LiveClassroom, ASourceThatIsNotThereFailsAndCanStillBeFlushed)
{
    const DisplayServer display;
    TestWindow window("Lesson", {0, 0, 320, 40}, Qt::red);

    // The first two cases fail on opening and need no spoiling; the others are spoilt once their
    // encoder is open. The case that closes the window has to stay last, as the ones before it
    // record that window.
    const std::vector<std::tuple<QString, std::function<void(LiveClassroom&)>, ZavCameraError>> cases{
        {"window_Nothing", nullptr, ZavErrorInputOpen},
        {"desktop_0_0_100", nullptr, ZavErrorInputOpen},
        {"window_Lesson", [](LiveClassroom& source) { source.changeRecordMode(""); }, ZavErrorSourceChange},
        {"window_Lesson", [&](LiveClassroom&) { window.close(); }, ZavErrorRead},
    };
    for (const auto& [mode, spoil, code] : cases) {
        const Take take(mode);
        if (spoil) {
            ASSERT_TRUE(waitUntil([&] { return take.openings.count() > 0; }));
            spoil(*take.source);
        }
        ASSERT_TRUE(waitUntil([&] { return take.failures.count() > 0; }));
        ASSERT_TRUE(take.flush());
        EXPECT_THAT(take.failures.all(), ElementsAre(code));
        // Packets are expected exactly where the source had opened. The flush above brings out
        // pictures that the encoder still held when the source failed.
        EXPECT_EQ(take.packets.count() > 0, spoil != nullptr);
    }
}

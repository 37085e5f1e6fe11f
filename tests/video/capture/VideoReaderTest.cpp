/*
 * Drives video readers through scripted inputs and a virtual camera, and checks the frame-dropping
 * filter by itself. A test changes a shared `Script` while the reader's thread opens and reads the
 * input that follows it, and watches the counters and signals that result. Since reading happens
 * on another thread, tests first wait for a counter, then run an empty task on the reader to let
 * the step in progress finish.
 */
#include "video/capture/VideoReader.h"

#include "ZavFFmpeg.h"
#include "core/Clock.h"
#include "support/HostSettings.h"
#include "support/LogCapture.h"
#include "support/Pictures.h"
#include "support/Stage.h"
#include "support/Wait.h"
#include "video/VideoTypes.h"
#include "video/capture/LiveWebcamReader.h"
#include "video/codec/VideoDecoder.h"
#include "video/pipeline/VideoSource.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

/// How an input behaves, and what became of it.
struct Script {
    bool opens = true;
    bool hasInfo = true;
    bool hasVideo = true;
    // Atomic, like the counters below, because the test and the reader's thread both use it while
    // the reader runs. The plain fields are set before the start.
    std::atomic<int> packetsLeft = 0;
    // The answer once no packets are left. By default it says "nothing yet", which keeps the
    // reader polling.
    int thenAnswers = AVERROR(EAGAIN);
    std::chrono::milliseconds retryDelay = 1ms;
    std::atomic<int> openings = 0;
    std::atomic<int> reads = 0;
    std::atomic<bool> closed = false;
};

// Borrows its script, which must outlive it: even the destructor writes to it.
class ScriptedInput : public VideoInput {
public:
    explicit ScriptedInput(Script& script)
        : m_script(script)
    {
    }
    ~ScriptedInput() override { m_script.closed = true; }

    bool findStreamInfo() override { return m_script.hasInfo; }
    std::chrono::milliseconds retryDelay() const override { return m_script.retryDelay; }

    std::optional<Stream> videoStream() const override
    {
        return m_script.hasVideo ? std::optional(Stream{nullptr, 25}) : std::nullopt;
    }

    int read(AVPacket& packet) override
    {
        // Counts empty answers too, so a test can tell that the reader is polling before there is
        // any packet.
        ++m_script.reads;
        if (m_script.packetsLeft == 0)
            return m_script.thenAnswers;
        // Reaches 0 before the reader has the last packet, so a test that waits for 0 must still
        // let the reader finish with it.
        --m_script.packetsLeft;
        return av_new_packet(&packet, 1);
    }

private:
    Script& m_script;
};

class ScriptedReader : public VideoReader {
public:
    explicit ScriptedReader(std::shared_ptr<Script> script, AudioSync audioSync = AudioSync::Off)
        : VideoReader(audioSync)
        , m_script(std::move(script))
    {
    }

private:
    std::unique_ptr<VideoInput> openInput() override
    {
        ++m_script->openings;
        // A null input stands for one that could not be opened.
        return m_script->opens ? std::make_unique<ScriptedInput>(*m_script) : nullptr;
    }

    const std::shared_ptr<Script> m_script;
};

// A pipeline with a scripted reader and the real decoder, for what depends on the source and not
// on the reader alone.
class ScriptedSource : public VideoSource {
public:
    explicit ScriptedSource(std::shared_ptr<Script> script)
        : VideoSource({makeWorker<ScriptedReader>(std::move(script)), makeWorker<VideoDecoder>()})
    {
    }

    using VideoSource::reader;
};

class VideoReaders : public testing::Test {
protected:
    VideoReaders()
    {
        ZavFFmpeg::registerAll();
        registerVideoTypes();
    }

    std::shared_ptr<Script> m_script = std::make_shared<Script>();
};

} // namespace

TEST_F(VideoReaders, EachFailureHasItsCode)
{
    // Each entry spoils one thing in a script that otherwise works, so the code can come from that
    // stage alone. In the last one no packets are left, and the first read already answers with
    // the error.
    const std::vector<std::pair<void (*)(Script&), ZavCameraError>> cases{
        {[](Script& script) { script.opens = false; }, ZavErrorInputOpen},
        {[](Script& script) { script.hasInfo = false; }, ZavErrorNoStreamInfo},
        {[](Script& script) { script.hasVideo = false; }, ZavErrorNoVideoStream},
        {[](Script& script) { script.thenAnswers = AVERROR(ENODEV); }, ZavErrorRead},
    };
    for (const auto& [spoil, code] : cases) {
        const auto script = std::make_shared<Script>();
        spoil(*script);
        const auto reader = makeWorker<ScriptedReader>(script);
        const Emitted<ZavCameraError> failures(reader.get(), &Worker::failed);
        reader->start();
        ASSERT_TRUE(waitUntil([&] { return failures.count() > 0; }));
        // Time for a second report: with a retry delay of 1 ms, a reader that carried on after
        // failing would show up as more than one element.
        runEventsFor(30ms);
        EXPECT_THAT(failures.all(), ElementsAre(code));
    }
}

TEST_F(VideoReaders, PacketsAreCountedAndAPauseLeavesNoGap)
{
    const auto reader = makeWorker<ScriptedReader>(m_script);
    const Emitted<VideoPacket> packets(reader.get(), &VideoReader::packetGot);
    const Emitted<uint64_t> firstStamps(reader.get(), &VideoReader::firstVPktTimeStamp);
    reader->start();
    // The second start must not open the input again, as the count of openings shows below.
    reader->start();

    for (const auto state : {&VideoReader::resume, &VideoReader::pause, &VideoReader::resume}) {
        runOn(*reader, [&] { (*reader.*state)(); });
        m_script->packetsLeft = 3;
        // Holds for the paused round as well: a paused reader goes on taking packets from the
        // input and discards them.
        ASSERT_TRUE(waitUntil([&] { return m_script->packetsLeft == 0; }));
    }
    runOn(*reader, [] {});

    // Three packets from each resumed round and none from the paused one. Their stamps run from 0
    // to 5, so the second round goes on at 3 and not at 6.
    ASSERT_EQ(packets.count(), 6);
    EXPECT_EQ(packets.last().packet()->pts, 5);
    EXPECT_EQ(m_script->openings, 1);
    // Audio sync is off by default here, and then no first time stamp is announced.
    EXPECT_EQ(firstStamps.count(), 0);
}

TEST_F(VideoReaders, AStopIsSeenWhateverTheInputAnswers)
{
    // With 0 packets the reader sits in its retry delay of an hour, which the stop must cut short.
    // With the largest int it always has a packet to read and never idles, so the stop must be
    // noticed between reads.
    for (const int packets : {0, std::numeric_limits<int>::max()}) {
        const auto script = std::make_shared<Script>();
        script->packetsLeft = packets;
        script->retryDelay = 1h;
        auto reader = makeWorker<ScriptedReader>(script);
        reader->start();
        ASSERT_TRUE(waitUntil([&] { return script->reads > 0; }));
        reader.reset();
        // Waited for, since the input may be closed after `reset` has returned.
        EXPECT_TRUE(waitUntil([&] { return script->closed.load(); }));
    }
}

TEST_F(VideoReaders, APipelineThatIsWindingDownOpensNothing)
{
    const auto source = makeWorker<ScriptedSource>(m_script);
    // Comes before the start, so the opening that `start` queues finds the pipeline already
    // winding down.
    source->windDown();
    source->start();
    runOn(*source->reader(), [] {});
    runOn(*source->reader(), [] {}); // `start` queues the opening behind the first of these.
    EXPECT_EQ(m_script->openings, 0);
}

TEST_F(VideoReaders, TheFirstTimeStampTellsWhenTheFirstPacketWasRead)
{
    const auto reader = makeWorker<ScriptedReader>(m_script, VideoReader::AudioSync::On);
    const Emitted<uint64_t> firstStamps(reader.get(), &VideoReader::firstVPktTimeStamp);
    reader->start();
    // More than 20 reads with 1 ms between them put some 20 ms between the opening and `beforeUs`,
    // so a stamp taken at the opening would fall below the lower bound.
    ASSERT_TRUE(waitUntil([&] { return m_script->reads > 20; }));

    const int64_t beforeUs = Clock::nowUs();
    m_script->packetsLeft = 3;
    ASSERT_TRUE(waitUntil([&] { return m_script->packetsLeft == 0; }));
    runOn(*reader, [] {});

    ASSERT_EQ(firstStamps.count(), 1);
    // The stamp is 100 ms earlier than the reading: a packet read at 5,000,000 us is announced as
    // 4,900,000. The bounds are the times before and after the reading, both moved by that much.
    EXPECT_GE(firstStamps.last(), beforeUs - 100'000);
    EXPECT_LE(firstStamps.last(), Clock::nowUs() - 100'000);
}

TEST_F(VideoReaders, TheCameraOpensInTheFirstModeOfTheListThatItHas)
{
    const QTemporaryDir directory;
    showOnVirtualCamera(twoColourImage({1280, 720}, Qt::red, Qt::blue), directory.path(), 25);
    // Kept because the loop below overwrites the variable, and its last case needs this camera
    // again.
    const QByteArray only720p = qgetenv("ZAV_VIRTUAL_CAMERA");

    struct Case {
        QByteArray camera;
        int resolution;
        const char* withDefault;
        const char* mode;
        int width;
    };
    // Resolution 0 asks for 640*480, while 1 and 2 both ask for 1280*720. Opening with the default
    // overrides that: resolution 1 then gives 640. The last camera shows only 1280*720 at 25 fps,
    // so a request for 640*480 at 15 ends in the larger size at the camera's own rate.
    for (const Case& one : {Case{"pattern", 0, "", "size = 640*480 fps = 15", 640},
                            Case{"pattern", 1, "", "size = 1280*720 fps = 15", 1280},
                            Case{"pattern", 2, "", "size = 1280*720 fps = 15", 1280},
                            Case{"pattern", 1, "True", "size = default fps = default", 640},
                            Case{only720p, 0, "", "size = 1280*720 fps = default", 1280}}) {
        qputenv("ZAV_VIRTUAL_CAMERA", one.camera);
        setHostSetting("ZAVCamera/WEBCAM_OPEN_WITH_DEFAULT", one.withDefault);
        // Starts capturing before the reader exists, so the line about the opening cannot be
        // missed.
        const LogCapture log;
        const auto reader = makeWorker<LiveWebcamReader>("virtual", 15, one.resolution);
        reader->start();
        // The opening runs on the reader's thread; once this task has run, the log and the width
        // can be checked.
        runOn(*reader, [] {});
        EXPECT_TRUE(log.contains(QString("video=virtual opened with: ") + one.mode)) << one.mode;
        EXPECT_EQ(reader->getWidth(), one.width);
    }
}

TEST_F(VideoReaders, ACameraThatComesLateIsOpenedWithoutAFailure)
{
    qputenv("ZAV_VIRTUAL_CAMERA", "pattern");
    const auto reader = makeWorker<LiveWebcamReader>("no such camera", 15, 0);
    const Emitted<ZavCameraError> failures(reader.get(), &Worker::failed);
    reader->start();
    runOn(*reader, [] {});
    // The first attempt has found no camera, so the width seen later comes from a further attempt
    // by the same reader.
    EXPECT_EQ(reader->getWidth(), 0);

    // Legacy mode takes the first camera, whatever its name.
    setHostSetting("ZAVCamera/WEBCAM_LEGACY_MODE", "1");
    // Allows twice the usual deadline for the reader to try again.
    EXPECT_TRUE(waitUntil([&] { return reader->getWidth() > 0; }, 60s));
    EXPECT_EQ(failures.count(), 0);
}

TEST(FpsFilter, KeepsTheTargetRateEvenly)
{
    // Source rate, target rate, and the frames kept as 1. From 25 to 15 fps, 3 of every 5 stay,
    // spread as 10101; from 60 to 15, 1 of every 4. A source at or below the target, 0 included,
    // loses nothing.
    const std::vector<std::tuple<int, int, std::string>> cases{
        {30, 15, "1010101010"}, {25, 15, "1010110101"}, {15, 15, "1111111111"},
        {10, 15, "1111111111"}, {0, 15, "1111111111"},  {60, 15, "1000100010"},
    };
    for (const auto& [source, target, expected] : cases) {
        const FpsFilter filter(source, target);
        std::string kept;
        // 300 is a multiple of the pattern lengths 2, 4 and 5, so each pattern is seen from its
        // beginning, with a kept frame.
        for (int frame = 300; frame < 310; ++frame)
            kept += filter.shouldDrop(frame) ? '0' : '1';
        EXPECT_EQ(kept, expected) << source;
    }
}

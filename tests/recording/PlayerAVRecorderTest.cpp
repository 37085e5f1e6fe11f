#include "recording/Classroom.h"

#include "ZavExternalMediaManager.h"
#include "support/HostSettings.h"
#include "support/Pictures.h"
#include "support/Wait.h"

#include <QCryptographicHash>
#include <QFile>

using testing::ElementsAre;

namespace {

const QSize kThumbnail{128, 72}; // A tenth of the recorded size.
const QColor kMaskedBlue(83, 0, 102);

QString md5Of(const QString& path)
{
    return QCryptographicHash::hash(contentsOf(path), QCryptographicHash::Md5).toHex();
}

/// A figure of this process's memory, such as "VmRSS" now or "VmHWM" at its most.
int64_t residentBytes(const QByteArray& figure)
{
    QFile status("/proc/self/status");
    EXPECT_TRUE(status.open(QIODevice::ReadOnly));
    for (QByteArray line; !(line = status.readLine()).isEmpty();) {
        if (line.startsWith(figure + ':'))
            return line.mid(figure.size() + 1).trimmed().split(' ').first().toLongLong() * 1024;
    }
    ADD_FAILURE() << "no " << figure.constData();
    return 0;
}

/// Lets "VmHWM" count from now on, and returns what is resident now.
int64_t forgetPeakMemory()
{
    QFile clearRefs("/proc/self/clear_refs");
    EXPECT_TRUE(clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1);
    clearRefs.close();
    return residentBytes("VmRSS");
}

class LessonSound : public Classroom, public testing::WithParamInterface<bool> {};
class LessonMicrophone : public Classroom, public testing::WithParamInterface<const char*> {};

} // namespace

TEST_F(Classroom, RecordsAWindowOrARectangleToAFileAPushOrBoth)
{
    const RtmpServer server;
    const TestWindow board("Board", {600, 300, 400, 300}, Qt::green);
    const QString rectangle = "desktop_600_300_400_300";
    const struct {
        Lesson lesson;
        QSize size;
        QColor colour;
    } cases[] = {
        {{.file = path("1.mp4")}, {1280, 720}, Qt::blue},
        {{.push = server.pushUrl("2"), .mode = rectangle}, {1280, 960}, Qt::green},
        {{.file = path("3.flv"), .push = server.pushUrl("3"), .resolution = "hd1080"},
         {1920, 1080},
         Qt::blue},
    };

    for (const auto& [lesson, size, colour] : cases) {
        begin(lesson);
        play(tone(500, kRate, 0.5));
        runEventsFor(1500ms);
        stopAndWait();
        EXPECT_THAT(events, ElementsAre("closed"));

        QStringList results{lesson.file};
        if (!lesson.push.isEmpty()) {
            const QString stream = lesson.push.section('/', -1);
            results += server.recording(stream);
            ASSERT_TRUE(waitUntil([&] { return server.hasFinished(stream); }));
        }
        results.removeAll({});
        for (const QString& result : results) {
            expectPlays(result, 1);
            if (result.endsWith(".mp4"))
                expectIndexFirst(result);
            EXPECT_THAT(
                probe(result, "v", "stream=width,height,pix_fmt"),
                ElementsAre(QString::number(size.width()), QString::number(size.height()), "yuv420p"));
            EXPECT_TRUE(hasColour(decodePictures(result, kThumbnail).back(), {10, 10}, colour));
            EXPECT_GT(amplitudeAt(trimSilence(decodeSound(result, kRate)), 500, kRate), 5000);
        }
    }

    const QByteArray mp4 = contentsOf(path("1.mp4"));
    EXPECT_LT(mp4.indexOf("moov"), mp4.indexOf("mdat"));
    EXPECT_EQ(probe(path("1.mp4"), "v", "stream=r_frame_rate"), QStringList{"15/1"});
    EXPECT_EQ(uploads.texts("record/a").size(), 3);
}

TEST_P(LessonSound, IsInStepWithThePicture)
{
    const bool systemSound = GetParam();
    constexpr int kBeeps = 7;
    begin({.file = path("lesson.mp4"), .systemSound = systemSound});
    const std::vector<double> reactions =
        flashWithBeeps(window, kBeeps, [this](const Samples& beep) { play(beep); });
    stopAndWait();

    // The last beep came half a second before the stop, so each must be there. The flashes are timed from
    // when the window turned white, which a busy machine makes late.
    const Sync sync = measureSync(path("lesson.mp4"), reactions);
    // A busy machine makes flashes late or misses them, but makes none early. It also makes the recording
    // skip pictures, so that a flash shows only at the next picture taken, but no picture may stay dark
    // after the window turned white. Of the flashes timed by pictures that were not skipped, the promptest
    // one counts.
    EXPECT_GE(sync.flashLags.front(), -0.1) << testing::PrintToString(sync.flashLags);
    EXPECT_LE(sync.darkLags.back(), 0.1) << testing::PrintToString(sync.darkLags);
    if (!sync.timedFlashLags.empty()) {
        EXPECT_LE(sync.timedFlashLags.front(), 0.1) << testing::PrintToString(sync.timedFlashLags);
    }
}

INSTANTIATE_TEST_SUITE_P(, LessonSound, testing::Bool(),
                         [](const auto& info) { return info.param ? "SystemSound" : "OwnPlayout"; });

TEST_F(Classroom, OnlySystemSoundHoldsWhatOtherProgramsPlay)
{
    const SoundPlayback otherProgram("speaker", tone(1500, kRate, 120), kRate);
    const SoundProbe speaker("speaker.monitor", kRate);
    ASSERT_TRUE(waitUntil([&] { return !trimSilence(speaker.heard()).empty(); }));

    for (const bool systemSound : {true, false}) {
        EXPECT_EQ(recorder->canAVrecord(systemSound), 0);
        begin({.file = path("lesson.mp4"), .systemSound = systemSound});
        runEventsFor(500ms);
        stopAndWait();
        EXPECT_EQ(amplitudeAt(decodeSound(path("lesson.mp4"), kRate), 1500, kRate) > 2000, systemSound);
    }
}

TEST_P(LessonMicrophone, IsMixedInWhileItIsSwitchedOn)
{
    setHostSetting("ZAVCamera/CA_ENABLED", GetParam());
    ZavExternalMediaManager::instance()->stopPlayerAudio();
    ZavExternalMediaManager::instance()->startPlayerAudio();
    const Samples words = speech("Good morning everybody", kRate);
    openMicrophone();

    // The switch holds although the recording's sound has not started yet.
    ASSERT_EQ((Lesson{.file = path("lesson.mp4"), .microphone = true}.startOn(*recorder)), 0);
    recorder->recordMicphone(false);
    waitForCapture();
    sayAndWait(words);
    for (const bool on : {true, false}) {
        runEventsFor(300ms);
        recorder->recordMicphone(on);
        sayAndWait(words);
    }
    stopAndWait();

    const Samples recorded = decodeSound(path("lesson.mp4"), kRate);
    EXPECT_NEAR(secondsOf(trimSilence(recorded)), secondsOf(trimSilence(words)), 0.6);
    EXPECT_GT(rms(trimSilence(recorded)), rms(trimSilence(words)) / 4);
    EXPECT_THAT(uploads.texts("record/a").join("").toStdString(),
                testing::MatchesRegex(R"(\{"mic_included":0,"stop_flag":0,"_only_mic_flag":0,)"
                                      R"("totol count ":[1-9][0-9]+,"used count ":[0-9]+, )"
                                      R"("resample err count":0,"left count ":[0-9]+,"micLessCount ":[0-9]+,)"
                                      R"("micLessdiff":[0-9]+,"recCount":0,"currentRec":0x[0-9a-f]+\})"));
}

INSTANTIATE_TEST_SUITE_P(, LessonMicrophone, testing::Values("0", "1"),
                         [](const auto& info) { return *info.param == '0' ? "WaveIn" : "CoreAudio"; });

TEST_F(Classroom, ShowsTheLogoOrForAWrongDigestTheMask)
{
    const QString logo = path("a logo, [it's];.png");
    twoColourImage({200, 100}, Qt::yellow, Qt::yellow).save(logo);
    const QString digest = md5Of(logo);
    const struct {
        QString digest;
        QColor corner;
        QColor elsewhere;
    } cases[] = {{digest, Qt::yellow, Qt::blue}, {digest.toUpper(), kMaskedBlue, kMaskedBlue}};

    for (const auto& expected : cases) {
        begin({.file = path("lesson.mp4"), .logo = logo, .logoDigest = expected.digest, .watermark = true});
        stopAndWait();

        const QImage picture = decodePictures(path("lesson.mp4"), kThumbnail).back();
        for (const QPoint inside : {QPoint(3, 61), QPoint(20, 68)})
            EXPECT_TRUE(hasColour(picture, inside, expected.corner));
        for (const QPoint outside :
             {QPoint(0, 65), QPoint(10, 71), QPoint(10, 58), QPoint(24, 65), QPoint(127, 0)})
            EXPECT_TRUE(hasColour(picture, outside, expected.elsewhere));
    }
}

TEST_F(Classroom, AHugeLogoCostsTheLessonNeitherItsStartNorMemory)
{
    // 16000 pixels square, in a file of a few kilobytes.
    const QString huge = path("huge.png");
    ASSERT_TRUE([&] {
        QImage picture(16000, 16000, QImage::Format_Mono);
        picture.fill(1);
        return picture.save(huge);
    }());
    const QString small = path("small.png");
    twoColourImage({200, 100}, Qt::yellow, Qt::yellow).save(small);

    struct Recorded {
        double seconds;
        int64_t peakBytes; ///< Beyond what was resident before.
        QImage lastPicture;
    };
    const auto record = [&](const QString& logo) {
        const int64_t residentBefore = forgetPeakMemory();
        events.clear();
        const Lesson lesson{
            .file = path("lesson.mp4"), .logo = logo, .logoDigest = md5Of(logo), .watermark = true};
        EXPECT_EQ(lesson.startOn(*recorder), 0);
        runEventsFor(6s);
        stopAndWait();
        // The sound server may still be telling of its speaker, which does not matter here.
        EXPECT_THAT(events.filter("failed"), testing::IsEmpty());
        const std::vector<double> times = frameTimes(lesson.file, "v");
        const std::vector<QImage> pictures = decodePictures(lesson.file, kThumbnail);
        return Recorded{times.empty() ? 0 : times.back(), residentBytes("VmHWM") - residentBefore,
                        pictures.empty() ? QImage() : pictures.back()};
    };
    const Recorded withSmall = record(small);
    const Recorded withHuge = record(huge);

    EXPECT_GT(withSmall.seconds, 3);
    EXPECT_NEAR(withHuge.seconds, withSmall.seconds, 0.5);
    EXPECT_LT(withHuge.peakBytes - withSmall.peakBytes, 128 << 20)
        << withHuge.peakBytes << " bytes more at most with the huge logo, " << withSmall.peakBytes
        << " with the small";
    EXPECT_TRUE(hasColour(withSmall.lastPicture, {3, 61}, Qt::yellow));
    EXPECT_TRUE(hasColour(withHuge.lastPicture, {3, 61}, kMaskedBlue))
        << "a logo beyond all use gives the mask";
}

TEST_F(Classroom, KeepsOneStreamThroughChangesOfOverlayAndSource)
{
    const TestWindow slide("Slide", {400, 0, 300, 300}, Qt::red);
    const TestWindow board("Board", {800, 0, 200, 300}, Qt::green);
    const QString logo = path("logo.png");
    twoColourImage({20, 20}, Qt::yellow, Qt::yellow).save(logo);
    const QString digest = md5Of(logo);

    // The push shows how far the recording has come.
    const RtmpServer server;
    const auto comesToShow = [&](QColor top, QColor overlay, QColor besideOverlay) {
        const auto isShown = [&] {
            runProgram("ffmpeg", {"-y", "-i", server.recording("live"), "-s", "128x72", "-update", "1",
                                  path("now.ppm")});
            const QImage picture(path("now.ppm"));
            return hasColour(picture, {64, 18}, top) && hasColour(picture, {50, 27}, overlay) &&
                   hasColour(picture, {77, 64}, overlay) && hasColour(picture, {47, 45}, besideOverlay);
        };
        return waitUntil(isShown, 60s);
    };
    begin({.file = path("lesson.mp4"), .push = server.pushUrl("live"), .logo = logo, .logoDigest = digest});

    recorder->openScreen(400, 0, 300, 300);
    ASSERT_TRUE(comesToShow(Qt::blue, Qt::red, Qt::black));
    recorder->resizeScreen(800, 0, 200, 300);
    recorder->changeVideoRecordMode("window_Slide");
    ASSERT_TRUE(comesToShow(Qt::red, Qt::green, Qt::black));
    recorder->closeScreen();
    recorder->changeVideoRecordMode("desktop_800_0_160_90");
    ASSERT_TRUE(comesToShow(Qt::green, Qt::green, Qt::green));
    stopAndWait();

    EXPECT_THAT(events, ElementsAre("closed"));
    expectPlays(path("lesson.mp4"), 5);
    EXPECT_NEAR(frameTimes(path("lesson.mp4"), "v").back(), frameTimes(path("lesson.mp4"), "a").back(), 2);
}

TEST_F(Classroom, TellsOnceOfANewSpeakerHoweverManyRecordingsWentBefore)
{
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Lesson{.file = path("lesson.mp4")}.startOn(*recorder), 0);
        stopAndWait();
        events.clear();
    }
    begin({.file = path("lesson.mp4")});
    sound.plugSpeaker("headset");
    sound.pactl({"set-default-sink", "headset"});
    waitForEvent("aCheckOutput");
    stopAndWait();
    EXPECT_THAT(events, ElementsAre("aCheckOutput", "closed"));
}

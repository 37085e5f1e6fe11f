/*
 * Checks the microphone and speaker recorders by decoding the files that they write. The tests
 * play tones through the engine and speak words into the room, so that pitch and length tell which
 * sound ended up in which file, and when. Starting and stopping go on in the background: the
 * fixture waits for log lines before it makes a sound, and for closed files before it decodes. The
 * last tests cover outputs that fail and a worker that also pushes to a server.
 */
#include "recording/Classroom.h"

#include "MicphoneRecorder.h"
#include "SpeakerRecorder.h"
#include "recording/ZavAudioRecorder.h"
#include "support/Wait.h"

#include <QElapsedTimer>
#include <QFile>

using testing::ElementsAre;

namespace {

/// One microphone and one speaker recording, of which only the second is told of what the engine plays.
class AudioRecorders : public SoundRoom {
protected:
    void start(const QString& suffix)
    {
        microphoneFile = path("microphone." + suffix);
        speakerFile = path("speaker." + suffix);
        // The log keeps the lines of earlier starts, so the two new ones are counted from what is
        // there now. The count has to be taken before the recorders start.
        const int listening = log.count("add micphone recorder") + 2;
        ASSERT_EQ(microphone.startRecorder(microphoneFile), 0);
        ASSERT_EQ(speaker.startRecorder(speakerFile, false), 0);
        waitForCapture();
        ASSERT_TRUE(waitUntil([&] { return log.count("add micphone recorder") == listening; }));
    }

    void stop()
    {
        EXPECT_EQ(microphone.stopRecorder(), 0);
        EXPECT_EQ(speaker.stopRecorder(), 0);
        // The files may still be written to after the stop has returned, and the tests decode them
        // next.
        ASSERT_TRUE(waitUntil([&] { return !isOpen(microphoneFile) && !isOpen(speakerFile); }));
    }

    // `samples` must not have silence at either end: the heard sound is trimmed, and if it falls
    // 0.02 seconds or more short of the whole length, the wait never succeeds.
    void playAndWait(const Samples& samples)
    {
        const SoundProbe probe("speaker.monitor", kRate);
        play(samples);
        ASSERT_TRUE(
            waitUntil([&] { return secondsOf(trimSilence(probe.heard())) > secondsOf(samples) - 0.02; }));
    }

    MicphoneRecorder microphone;
    SpeakerRecorder speaker;
    QString microphoneFile;
    QString speakerFile;
};

} // namespace

TEST_F(AudioRecorders, HoldTheRightSoundToTheirEnd)
{
    const Samples words = speech("Good morning everybody", kRate);
    openMicrophone();

    for (const auto& [suffix, codec] : {std::pair{"m4a", "aac"}, {"mp3", "mp3"}}) {
        SCOPED_TRACE(suffix);
        start(suffix);
        playAndWait(tone(3000, kRate, 0.5));
        runEventsFor(300ms);
        sayAndWait(words);
        stop();

        for (const QString& file : {microphoneFile, speakerFile}) {
            SCOPED_TRACE(file.toStdString());
            EXPECT_THAT(probe(file, "a", "stream=codec_name,sample_rate,channels"),
                        ElementsAre(codec, "44100", "1"));
            const Samples recorded = decodeSound(file, kRate);
            std::span<const int16_t> heard = trimSilence(recorded);
            // Also makes sure that the spans of 0.4 and 0.7 seconds taken below lie within the
            // sound.
            ASSERT_GT(secondsOf(heard), 0.7);
            // The first 0.4 seconds lie within the tone of 0.5 seconds, which must be in the
            // speaker's file and must not be in the microphone's.
            EXPECT_EQ(amplitudeAt(heard.first(kRate * 2 / 5), 3000, kRate) > 5000, file == speakerFile);

            // The cut at 0.7 seconds falls into the pause that follows the tone, from 0.5 to 0.8.
            // Trimming the rest leaves the words alone, which belong in both files.
            if (file == speakerFile)
                heard = trimSilence(heard.subspan(kRate * 7 / 10));
            EXPECT_NEAR(secondsOf(heard), secondsOf(trimSilence(words)), 0.4);
            EXPECT_GT(rms(heard), rms(trimSilence(words)) / 4);
        }
    }
    // `speakerFile` still names the MP3 of the last round.
    EXPECT_EQ(probe(speakerFile, "a", "stream=bit_rate"), QStringList{"64000"});
}

TEST_F(AudioRecorders, LeaveOutExactlyAPauseOfAnyLength)
{
    const Samples words = speech("This is between us", kRate);
    openMicrophone();
    start("m4a");
    QElapsedTimer recording;
    recording.start();
    playAndWait(tone(500, kRate, 0.5));
    runEventsFor(300ms);

    EXPECT_EQ(microphone.pauseRecorder(), 0);
    EXPECT_EQ(speaker.pauseRecorder(), 0);
    // restart() returns the time recorded so far and begins to time the pause.
    qint64 recordedMs = recording.restart();
    runEventsFor(300ms);
    playAndWait(tone(1500, kRate, 0.5));
    sayAndWait(words);
    ASSERT_TRUE(waitUntil([&] { return recording.hasExpired(11'000); }));

    EXPECT_EQ(microphone.resumeRecorder(), 0);
    EXPECT_EQ(speaker.resumeRecorder(), 0);
    // Drops the length of the pause, so that `recordedMs` adds up only the two recorded parts.
    recording.restart();
    runEventsFor(300ms);
    playAndWait(tone(1000, kRate, 0.5));
    recordedMs += recording.elapsed();
    stop();

    const Samples fromMicrophone = decodeSound(microphoneFile, kRate);
    EXPECT_NEAR(secondsOf(fromMicrophone), recordedMs / 1000.0, 0.7);
    // The words fell into the pause, and the tones do not belong in this file.
    EXPECT_TRUE(trimSilence(fromMicrophone).empty());

    const Samples fromSpeaker = decodeSound(speakerFile, kRate);
    // The amplitude is an average over the whole file, so multiplying by the file's length gives
    // the tone's own length. A tone of 10000 that lasts 0.5 of 2 seconds measures 2500, and 2500 /
    // 10000 * 2 is 0.5 again.
    const auto secondsAt = [&](int hz) {
        return amplitudeAt(fromSpeaker, hz, kRate) / 10000 * secondsOf(fromSpeaker);
    };
    EXPECT_NEAR(secondsOf(fromSpeaker), recordedMs / 1000.0, 0.7);
    EXPECT_NEAR(secondsAt(500), 0.5, 0.1);
    EXPECT_NEAR(secondsAt(1500), 0, 0.1);
    EXPECT_NEAR(secondsAt(1000), 0.5, 0.1);
}

TEST_F(AudioRecorders, FailWithoutAnOutputAndThenRecordAgain)
{
    EXPECT_THAT((std::array{speaker.stopRecorder(), speaker.pauseRecorder(), speaker.resumeRecorder()}),
                testing::Each(-1));
    int failures = 0;
    QObject::connect(&speaker, &SpeakerRecorder::failed, [&] { ++failures; });
    // /dev/full can be opened, but writes to it fail as on a full disk.
    QFile::link("/dev/full", path("full.mp3"));

    for (const QString& file :
         {QString(), path("x.unknown"), path("x.MP3"), path("no/x.mp3"), path("full.mp3")}) {
        SCOPED_TRACE(file.toStdString());
        failures = 0;
        // The start succeeds even for a hopeless path; the failure comes later, as a signal.
        ASSERT_EQ(speaker.startRecorder(file), 0);
        ASSERT_TRUE(waitUntil([&] { return failures == 1; }));
    }
    // One line for each of the five attempts, so that the run below is the sixth.
    ASSERT_TRUE(waitUntil([&] { return log.count("[ZavAudioRecorder] quit") == 5; }));

    // The stop comes before the recording has begun.
    ASSERT_EQ(speaker.startRecorder(path("x.mp3")), 0);
    EXPECT_EQ(speaker.startRecorder(path("y.mp3")), -1);
    EXPECT_EQ(speaker.stopRecorder(), 0);
    ASSERT_TRUE(waitUntil([&] { return log.count("[ZavAudioRecorder] quit") == 6; }));
    // Still the one from the full disk, as an early stop is no failure.
    EXPECT_EQ(failures, 1);
}

TEST_F(AudioRecorders, AWorkerCanPushAndNumbersItsSecondFile)
{
    const RtmpServer server;
    const auto worker =
        makeWorker<ZavAudioRecorder>(path("a.talk.aac"), server.pushUrl("talk"), false, false);

    // The second start finds the first name used and puts the number before the last suffix,
    // leaving the other dot alone.
    for (const QString& file : {path("a.talk.aac"), path("a.talk_2.aac")}) {
        QMetaObject::invokeMethod(worker.get(), "start_record");
        waitForCapture();
        playAndWait(tone(500, kRate, 0.5));
        worker->stop_record();
        // Both copies have to be complete before they are decoded.
        ASSERT_TRUE(waitUntil([&] { return !isOpen(file) && server.hasFinished("talk"); }));

        for (const QString& result : {file, server.recording("talk")})
            EXPECT_NEAR(secondsOf(trimSilence(decodeSound(result, kRate))), 0.5, 0.2);
    }
}

/*
 * Runs the wave microphone and speaker against a real sound server and judges them by what is
 * recorded at the other end. Playout is fed from a thread of its own, while the test's thread runs
 * events and polls the recording until it is good enough or the wait gives up. Volume and mute are
 * cross-checked with the server's own command-line tool.
 */
#include "audio/devices/CaptureRun.h"
#include "audio/devices/TestSounds.h"
#include "audio/devices/wave/AudioDeviceWaveSpeaker.h"
#include "audio/devices/wave/AudioDeviceWindowsWave.h"
#include "core/Clock.h"
#include "support/LogCapture.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int kRate = kPlayoutFormat.sampleRate;

/// Whether the tone runs on without a break for longer than a ring of buffers lasts. A machine that stalls
/// may break it once in a while; a fault in the ring breaks it every time round.
bool endsInUnbrokenTone(std::span<const int16_t> sound)
{
    constexpr size_t kLength = kRate * 22 / 10;
    // The size is checked first because last() must not be asked for more samples than there are.
    // The amplitude check also catches a tone that is whole but comes out at the wrong level.
    return sound.size() >= kLength && isUnbrokenTone(sound.last(kLength), kToneHz, kRate) &&
           std::abs(amplitudeAt(sound.last(kLength), kToneHz, kRate) - 10000) < 500;
}

/// Feeds the speaker as the playout loop does. `next` fills each chunk just before it is written.
std::jthread playoutLoop(AudioDeviceWaveSpeaker& speaker, std::function<void(PlayoutChunk&)> next)
{
    // The thread keeps its own copy of `next`, but only a reference to the speaker, which must
    // outlive it. Destroying the returned jthread requests a stop and joins, so a write that never
    // returned would hang the test there.
    return std::jthread([&speaker, next](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            const int idle = speaker.idleChunkCount();
            if (idle == 0)
                std::this_thread::sleep_for(10ms);
            for (int count = 0; count < idle; ++count) {
                PlayoutChunk chunk = {};
                next(chunk);
                speaker.writePlayoutChunk(chunk);
            }
        }
    });
}

bool waitForUnbrokenTone(const std::function<Samples()>& heard)
{
    return waitUntil([&] {
        // Events are run here because the test's thread would otherwise deliver nothing queued to
        // it while it waits.
        runEventsFor(200ms);
        return endsInUnbrokenTone(heard());
    });
}

class WaveOnPulse : public testing::Test {
protected:
    // Declared before the speaker, so that the speaker is destroyed while the server still exists.
    SoundServer server;
    AudioDeviceWaveSpeaker speaker{0};
};

TEST_F(WaveOnPulse, AToneInTheRoomArrivesWithoutGaps)
{
    AudioDeviceWindowsWave microphone(0);
    CaptureRun run(microphone);
    ASSERT_TRUE(run.start());
    run.runLoop();
    const SoundPlayback playback("room", tone(kToneHz, kRate, 30), kRate);

    EXPECT_TRUE(waitForUnbrokenTone([&] { return run.heard(); }));
    // Gaps are not the only fault: a chunk of the wrong length would upset whoever counts time in
    // chunks.
    for (const auto& chunk : run.chunks())
        ASSERT_EQ(chunk.samples.size(), size_t(microphone.format().chunkSamples()));
}

TEST_F(WaveOnPulse, AWrittenToneComesOutWithoutGaps)
{
    const SoundProbe probe("speaker.monitor", kRate);
    ASSERT_EQ(speaker.openPlayer(0), 0);
    const auto loop = playoutLoop(speaker, EndlessTone());
    EXPECT_TRUE(waitForUnbrokenTone([&] { return probe.heard(); }));
}

TEST_F(WaveOnPulse, AnEchoIsStampedWithTheTimeThatTheSpeakersDelayForetold)
{
    server.plugMicrophone("speaker");
    // The new microphone appears some time after it is plugged, so device 0 must not be opened
    // before the name can be found.
    ASSERT_TRUE(waitUntil([] {
        int index = 0;
        return AudioDeviceWindowsWave::getDeviceIndexById("mic", &index);
    }));
    AudioDeviceWindowsWave microphone(0);
    CaptureRun run(microphone);
    ASSERT_TRUE(run.start());
    run.runLoop();

    // Every twentieth chunk begins with a click whose height is its number.
    std::array<std::atomic<int64_t>, 1000> foretoldMs = {};
    ASSERT_EQ(speaker.openPlayer(0), 0);
    const auto loop = playoutLoop(speaker, [&, count = 0](PlayoutChunk& chunk) mutable {
        if (++count % 20 != 0)
            return;
        // Chunk 20 carries a click of height 1, chunk 40 one of height 2. The numbers come round
        // after 1000 clicks, and the height is also the index at which the forecast is kept, so it
        // has to arrive unscaled.
        chunk[0] = int16_t(count / 20 % foretoldMs.size());
        // Stored before the chunk is written, so the forecast is there by the time its echo is
        // recorded. The playout thread writes it and the test's thread reads it, hence the
        // atomics.
        foretoldMs[chunk[0]] = Clock::nowMs() + speaker.PlayoutDelay();
    });

    std::vector<int64_t> errorsMs;
    const auto fiveInARowAreTrue = [&] {
        runEventsFor(200ms);
        // All chunks so far are judged anew in each round, so old errors must go first or they
        // would be counted twice.
        errorsMs.clear();
        for (const auto& chunk : run.chunks()) {
            const auto click = std::ranges::max_element(chunk.samples);
            // The stamp belongs to the start of the chunk, so the click's place in it is added:
            // halfway through a 10 ms chunk makes 5 ms.
            const int64_t intoChunkMs =
                (click - chunk.samples.begin()) * kChunkMs / std::ssize(chunk.samples);
            if (*click > 0)
                errorsMs.push_back(chunk.timestampUs / 1000 + intoChunkMs - foretoldMs.at(*click));
        }
        const auto isTrue = [](int64_t errorMs, int boundMs) { return std::abs(errorMs) <= boundMs; };
        // Looks for five clicks in a row that are within 25 ms of their forecast. Errors before
        // the delay has settled therefore do no harm, and a single lucky hit is not enough.
        return std::search_n(errorsMs.begin(), errorsMs.end(), 5, 25, isTrue) != errorsMs.end();
    };
    EXPECT_TRUE(waitUntil(fiveInARowAreTrue)) << testing::PrintToString(errorsMs);
}

TEST_F(WaveOnPulse, VolumeAndMuteAreTheDevicesOwn)
{
    AudioDeviceWindowsWave microphone(0);
    ASSERT_EQ(speaker.openPlayer(0), 0);

    EXPECT_EQ(speaker.SetSpeakerVolume(0.4F), 0);
    EXPECT_EQ(speaker.SetSpeakerMute(true), 0);
    EXPECT_TRUE(server.pactl({"get-sink-volume", "speaker"}).contains(" 40%"));
    EXPECT_TRUE(server.pactl({"get-sink-mute", "speaker"}).contains("yes"));
    // Both devices live on the same server, so this shows that muting the speaker did not reach
    // the microphone.
    EXPECT_TRUE(server.pactl({"get-source-mute", "mic"}).contains("no"));

    EXPECT_EQ(microphone.SetMicphoneVolume(0.7F), 0);
    EXPECT_EQ(microphone.SetMicrophoneMute(true), 0);
    EXPECT_TRUE(server.pactl({"get-source-volume", "mic"}).contains(" 70%"));
    EXPECT_TRUE(server.pactl({"get-source-mute", "mic"}).contains("yes"));

    server.pactl({"set-sink-volume", "speaker", "150%"});
    server.pactl({"set-source-volume", "mic", "25%"});
    server.pactl({"set-sink-mute", "speaker", "0"});
    float volume = 0;
    // Starts as the opposite of what is expected, so a call that returns 0 without writing the
    // value is noticed. The same holds for the second mute below, which must turn false back into
    // true.
    bool muted = true;
    EXPECT_EQ(speaker.SpeakerVolume(&volume), 0);
    // The server allows more than 100 %, but the reading stops at 1.
    EXPECT_EQ(volume, 1);
    EXPECT_EQ(microphone.GetMicphoneVolume(&volume), 0);
    EXPECT_NEAR(volume, 0.25, 0.001);
    EXPECT_EQ(speaker.SpeakerMute(&muted), 0);
    EXPECT_FALSE(muted);
    EXPECT_EQ(microphone.MicrophoneMute(&muted), 0);
    EXPECT_TRUE(muted);
}

TEST_F(WaveOnPulse, ASpeakerThatGoesLeavesTheMicrophoneItsControls)
{
    // Opened before the other speaker, so that the speaker comes and goes during the microphone's
    // life.
    AudioDeviceWindowsWave microphone(0);
    {
        // As when playout stops, or when Core Audio replaces a speaker that would not open.
        AudioDeviceWaveSpeaker other(0);
        ASSERT_EQ(other.openPlayer(0), 0);
    }
    EXPECT_EQ(microphone.SetMicrophoneMute(true), 0);
    EXPECT_TRUE(server.pactl({"get-source-mute", "mic"}).contains("yes"));
    EXPECT_EQ(microphone.SetMicphoneVolume(0.3F), 0);
    EXPECT_TRUE(server.pactl({"get-source-volume", "mic"}).contains(" 30%"));
}

TEST_F(WaveOnPulse, AKilledServerHangsNothingAndTheSpeakerPlaysOnTheNextOne)
{
    const LogCapture log;
    {
        AudioDeviceWindowsWave microphone(0);
        CaptureRun run(microphone);
        ASSERT_TRUE(run.start());
        run.runLoop();
        ASSERT_EQ(speaker.openPlayer(0), 0);
        const auto loop = playoutLoop(speaker, EndlessTone());
        ASSERT_TRUE(run.waitForChunks(10));

        server.kill();
        // The playout loop goes on writing to a dead server. The loss must be logged once, not
        // once for each chunk, which the 300 ms of further writing would show.
        ASSERT_TRUE(waitUntil([&] { return log.contains("_hWaveOut == NULL"); }));
        runEventsFor(300ms);
        EXPECT_EQ(log.count("_hWaveOut == NULL"), 1);
        EXPECT_EQ(speaker.SetSpeakerVolume(0.5), -1);
        EXPECT_EQ(microphone.SetMicphoneVolume(0.5), -1);
    }

    server.start();
    // The server needs time to offer its devices again. The same speaker object is then reopened,
    // without being made anew.
    ASSERT_TRUE(waitUntil([&] { return speaker.PlayoutDevices() == 2; }));
    const SoundProbe probe("speaker.monitor", kRate);
    ASSERT_EQ(speaker.openPlayer(0), 0);
    const auto loop = playoutLoop(speaker, EndlessTone());
    EXPECT_TRUE(waitUntil([&] { return !trimSilence(probe.heard()).empty(); }));
}

} // namespace

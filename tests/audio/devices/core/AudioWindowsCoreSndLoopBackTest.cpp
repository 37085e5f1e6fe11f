/*
 * Runs the loopback capture of what a speaker plays, first against a real sound server and then
 * against a scripted one whose packets, formats and failures the tests choose. Most tests go
 * through a helper that starts the device without an owner, so that chunks pile up in the device's
 * queue until the test takes them out and checks their stamps. One test passes an owner instead
 * and looks at what is delivered to it. The playout clock is one shared instance that the device
 * moves and the tests read back.
 */
#include "audio/devices/core/AudioWindowsCoreSndLoopBack.h"

#include "audio/devices/CaptureRun.h"
#include "audio/devices/PlayoutClock.h"
#include "audio/devices/TestSounds.h"
#include "core/Clock.h"
#include "support/Sandbox.h"
#include "support/ScriptedSoundSystem.h"

#include <gmock/gmock.h>

using namespace testing;

namespace {

constexpr int kFrameMs = 20;
constexpr int kRate = 44100;
// 441 frames at 44100 Hz are 10 ms of sound, half of the 20 ms that is passed to Initialize().
constexpr int kChunkFrames = 441;

/// The same tone on every channel.
std::vector<float> mixOf(const StreamFormat& format, double seconds)
{
    std::vector<float> mix;
    // Each int16 sample is scaled to float and repeated once per channel, which gives interleaved
    // frames: at three channels a sample of 16384 becomes 0.5, 0.5, 0.5.
    for (const int16_t sample : tone(kToneHz, format.sampleRate, seconds))
        mix.insert(mix.end(), format.channels, sample / 32768.F);
    return mix;
}

/// A loopback with an ear on its signals, and all that has been taken from its queue.
struct WatchedLoopback {
    WatchedLoopback()
    {
        // Without a context object the lambda runs directly in the thread that emits the signal,
        // which is why the time and the counter are atomic.
        QObject::connect(&device, &AudioDeviceGeneric::sendFirstPktTime,
                         [this](qulonglong timeUs) { firstTimeUs = int64_t(timeUs); });
        QObject::connect(&device, &AudioDeviceGeneric::aCaptureExcept, [this] { ++exceptions; });
    }

    bool startStoring() { return device.Initialize(nullptr, true, kFrameMs) == 0 && device.Start(true); }

    /// Takes what is queued, whose time stamps must run on from the first. Returns how many have been taken.
    size_t collect()
    {
        // The chunk is reused from round to round, so its contents are copied into `sound` before
        // the next read.
        for (Samples chunk(kChunkFrames); device.queuedCount() > 0;) {
            int64_t timestampUs = 0;
            EXPECT_EQ(device.readData(chunk, &timestampUs, 0), kChunkFrames);
            // `sound` does not hold the current chunk yet, so its length gives the chunk's number:
            // with 882 samples taken before, the stamp has to be the first one plus 2 * kChunkUs.
            EXPECT_EQ(timestampUs, firstTimeUs + int64_t(sound.size() / kChunkFrames) * kChunkUs);
            sound.insert(sound.end(), chunk.begin(), chunk.end());
        }
        return sound.size() / kChunkFrames;
    }

    std::atomic<int64_t> firstTimeUs = 0;
    std::atomic<int> exceptions = 0;
    Samples sound;
    // Declared last and so destroyed first: a signal sent while the device shuts down still finds
    // the counters alive.
    AudioWindowsCoreSndLoopBack device;
};

class CoreLoopback : public Test {
protected:
    ScriptedSoundSystem system;
    // Read from `system`, which therefore has to be declared above it.
    const StreamFormat mixFormat = system.defaultEndpoint(SoundFlow::Render)->mixFormat;
};

} // namespace

TEST(RealCoreLoopback, ReturnsSilenceAndWhatIsPlayedUntilTheServerDies)
{
    SoundServer server;
    server.unplugMicrophone();
    WatchedLoopback loopback;
    ASSERT_TRUE(loopback.startStoring());
    // 30 chunks are 300 ms. They have to arrive although nothing is playing yet.
    ASSERT_TRUE(waitUntil([&] { return loopback.collect() >= 30; }));
    EXPECT_EQ(rms(loopback.sound), 0);

    // Short enough for the player's buffer, so that any gap is the loopback's.
    constexpr size_t kHeardFrames = 35 * kChunkFrames;
    const int64_t playedAfterUs = Clock::nowUs();
    const SoundPlayback playback("speaker", tone(kToneHz, 48000, 0.4), 48000);
    // The tone lasts 400 ms and more than 350 ms of it (35 chunks) must be heard. Calling
    // collect() in the condition keeps moving chunks from the queue into `sound`.
    ASSERT_TRUE(waitUntil(
        [&] { return loopback.collect() > 0 && trimSilence(loopback.sound).size() > kHeardFrames; }));
    const int64_t heardBeforeUs = Clock::nowUs();

    const auto heard = trimSilence(loopback.sound).first(kHeardFrames);
    EXPECT_NEAR(amplitudeAt(heard, kToneHz, kRate), 10000, 300);
    // The first 100 samples, about 2 ms, are left out, so the onset of the tone is not judged.
    EXPECT_TRUE(isUnbrokenTone(heard.subspan(100), kToneHz, kRate));
    // A sink mixes a little ahead of the clock, and catches up after a stall.
    const int64_t onsetUs = loopback.firstTimeUs + (heard.data() - loopback.sound.data()) * 1'000'000 / kRate;
    // By `heardBeforeUs` at least 350 ms of the tone had arrived, so its onset lies about that far
    // back. The bound of 250 ms leaves 100 ms for a sink that mixes ahead.
    EXPECT_THAT(onsetUs, AllOf(Gt(playedAfterUs - 500'000), Lt(heardBeforeUs - 250'000)));

    server.kill();
    EXPECT_TRUE(waitUntil([&] { return loopback.exceptions == 1 && loopback.device.hasLoopEnded(); }));
}

TEST(RealCoreLoopback, HearsASpeakerWithManyChannels)
{
    const SoundServer server;
    server.pactl({"load-module", "module-null-sink", "sink_name=studio", "rate=44100", "norewinds=1",
                  "channels=10",
                  "channel_map=front-left,front-right,aux0,aux1,aux2,aux3,aux4,aux5,aux6,aux7"});
    // The loopback is given no device name, so the ten-channel sink has to be the default before
    // the loopback starts.
    server.pactl({"set-default-sink", "studio"});
    WatchedLoopback loopback;
    ASSERT_TRUE(loopback.startStoring());

    constexpr size_t kHeardFrames = 35 * kChunkFrames;
    const SoundPlayback playback("studio", tone(kToneHz, kRate, 0.4), kRate);
    ASSERT_TRUE(waitUntil(
        [&] { return loopback.collect() > 0 && trimSilence(loopback.sound).size() > kHeardFrames; }));
    EXPECT_NEAR(amplitudeAt(trimSilence(loopback.sound).first(kHeardFrames), kToneHz, kRate), 10000, 300);
}

TEST_F(CoreLoopback, MixesAnySpeakerDownToOneFormat)
{
    constexpr auto kFloat = SampleType::Float32;
    // Rates below, at and above 44100 Hz, with one to eight channels. Where a mask is given, it
    // has as many bits set as there are channels: 0xB has three.
    for (const StreamFormat format :
         {StreamFormat{44100, 1, kFloat}, StreamFormat{22050, 2, kFloat}, StreamFormat{48000, 3, kFloat, 0xB},
          StreamFormat{96000, 6, kFloat, 0x60F}, StreamFormat{192000, 8, kFloat, 0x63F}}) {
        SCOPED_TRACE(format.channels);
        system.plug(SoundFlow::Render, SoundEndpoint{"speaker", "Speaker", format});
        WatchedLoopback loopback;
        ASSERT_TRUE(loopback.startStoring());
        EXPECT_EQ(loopback.device.format(), (SoundFormat{kRate, 1}));

        // 520 ms make 52 chunks at 44100 Hz, of which 50 are awaited, so a little sound may stay
        // behind in the conversion.
        system.loopback()->capture(mixOf(format, 0.52));
        ASSERT_TRUE(waitUntil([&] { return loopback.collect() >= 50; }));
        EXPECT_NEAR(amplitudeAt(loopback.sound, kToneHz, kRate), 10000, 300);
        EXPECT_TRUE(isUnbrokenTone(std::span(loopback.sound).subspan(100), kToneHz, kRate));
    }
}

TEST_F(CoreLoopback, StampsFromWhenTheFirstPacketWasCapturedAndKeepsThePlayoutClock)
{
    WatchedLoopback loopback;
    ASSERT_TRUE(loopback.startStoring());
    const int64_t capturedUs = Clock::nowUs() - 300'000;
    // 13 ms do not divide into whole chunks, so a chunk has to be put together from both packets.
    // The second packet names no capture time, and collect() still wants its stamps to run on from
    // the first.
    system.loopback()->capture(mixOf(mixFormat, 0.013), {.timeUs = capturedUs});
    system.loopback()->capture(mixOf(mixFormat, 0.1));
    ASSERT_TRUE(waitUntil([&] { return loopback.collect() == 10; }));
    loopback.device.Stop();

    EXPECT_EQ(loopback.firstTimeUs, capturedUs);
    const PlayoutClock::Reading clock = PlayoutClock::instance().getPlayoutClock();
    EXPECT_EQ(clock.frames, 10);
    // The capture was dated 300 ms back, so at least that much has elapsed, and at most the time
    // from then until now.
    EXPECT_THAT(int64_t(clock.elapsedMs), AllOf(Ge(300), Le(Clock::nowMs() - capturedUs / 1000)));
    EXPECT_EQ(loopback.exceptions, 0);
}

TEST_F(CoreLoopback, ItsOwnerGetsTheDelayAndSilenceForASilentPacket)
{
    AudioWindowsCoreSndLoopBack device;
    CaptureRun run(device);
    ASSERT_TRUE(run.start());
    run.runLoop();

    const int64_t capturedUs = Clock::nowUs() - 5'000'000;
    // The packet carries a tone and is flagged silent as well. Zeros in the chunks show that the
    // flag counts, not the data.
    system.loopback()->capture(mixOf(mixFormat, 0.04), {.isSilent = true, .timeUs = capturedUs});
    ASSERT_TRUE(run.waitForChunks(3));

    // The packet is 40 ms long, so its later chunks may be up to 40 ms younger than its capture
    // time.
    const auto isSinceCapture = AllOf(Ge(5000 - 40), Le((Clock::nowUs() - capturedUs) / 1000));
    EXPECT_THAT(run.chunks(), Each(FieldsAre(Samples(kChunkFrames, 0), isSinceCapture, 0)));
    EXPECT_EQ(PlayoutClock::instance().getPlayoutClock().frames, 0);
}

TEST_F(CoreLoopback, InitializeTellsItsFailuresApart)
{
    // A new device for each attempt, so that no state carries over. Start() has to succeed exactly
    // when Initialize() returned 0.
    const auto initialize = [] {
        AudioWindowsCoreSndLoopBack device;
        const int result = device.Initialize(nullptr, false, kFrameMs);
        EXPECT_EQ(device.Start(true), result == 0);
        device.Terminate();
        return result;
    };
    EXPECT_EQ(initialize(), 0);
    // The faults pile up, and each result shows which step comes first: a refused format (-2)
    // hides the failing open (-3), and a missing speaker (-1) hides both.
    system.fail(ScriptedSoundSystem::Call::OpenLoopback);
    EXPECT_EQ(initialize(), -3);
    system.acceptOnly("speaker", {{48000, 2}});
    EXPECT_EQ(initialize(), -2) << "a closest match is not good enough";
    system.acceptOnly("speaker", {});
    EXPECT_EQ(initialize(), -2);
    system.unplug("speaker");
    EXPECT_EQ(initialize(), -1);
    EXPECT_EQ(system.openStreamCount(), 0);
}

TEST_F(CoreLoopback, MayBeStoppedEarlyInMidPacketOrFromItsOwnSignal)
{
    WatchedLoopback early;
    // This Stop() comes before Initialize() and Start(), and Dowork() on this thread still has to
    // return.
    early.device.Stop();
    ASSERT_TRUE(early.device.Initialize(nullptr, false, kFrameMs) == 0 && early.device.Start(false));
    EXPECT_TRUE(early.device.Dowork(false));
    EXPECT_EQ(early.exceptions, 0);

    // The first packet is converted after this slot has returned.
    for (const bool ownThread : {false, true}) {
        WatchedLoopback loopback;
        // The slot runs inside the emitting loop, so Stop() must not wait there for that loop to
        // end, or neither would ever finish.
        QObject::connect(&loopback.device, &AudioDeviceGeneric::sendFirstPktTime,
                         [&] { loopback.device.Stop(); });
        ASSERT_TRUE(loopback.device.Initialize(nullptr, true, kFrameMs) == 0 &&
                    loopback.device.Start(ownThread));
        system.loopback()->capture(mixOf(mixFormat, 1));
        EXPECT_TRUE(loopback.device.Dowork(ownThread));
        EXPECT_TRUE(waitUntil([&] { return loopback.device.hasLoopEnded(); }));
        // The packet holds 1 s, or 100 chunks. At most one may be queued once the first signal has
        // stopped the device.
        EXPECT_LE(loopback.collect(), 1);
        EXPECT_EQ(loopback.exceptions, 0);
    }
}

/*
 * Feeds scripted microphone sound through the ring of capture buffers and compares the chunks that
 * reach the owner, with their stamps and delays. Sound captured before the loop runs waits in the
 * ring, which lets the tests set up backlogs, overflows and counter wraps step by step before they
 * call runLoop(). Further tests cover stopping early, refusals, and the choice and listing of
 * devices. The playout clock is shared by the process and shifts the stamps, so tests that check
 * stamps set it first.
 */
#include "audio/devices/wave/AudioDeviceWindowsWave.h"

#include "audio/devices/CaptureRun.h"
#include "audio/devices/PlayoutClock.h"
#include "audio/devices/TestSounds.h"
#include "core/Clock.h"
#include "support/HostSettings.h"
#include "support/LogCapture.h"
#include "support/ScriptedSoundSystem.h"

#include <gtest/gtest.h>

namespace {

using Call = ScriptedSoundSystem::Call;

// 480 frames of two samples each, which are 10 ms.
constexpr int kChunkSamples = 960; // At 48000 Hz stereo.

Samples joined(const std::vector<CaptureRun::Chunk>& chunks)
{
    Samples all;
    for (const auto& chunk : chunks)
        all.insert(all.end(), chunk.samples.begin(), chunk.samples.end());
    return all;
}

class WaveMicrophone : public testing::Test {
protected:
    ScriptedSoundSystem system;
    AudioDeviceWindowsWave device{0};
    // Holds on to `device`, so it is declared after it and goes first.
    CaptureRun run{device};
};

TEST_F(WaveMicrophone, CapturesInTheBestFormatThatTheDeviceAndTheSettingAllow)
{
    // The rate counts before the channels: 44100 Hz mono wins over 16000 Hz stereo. The setting
    // counts before the rate: with "2", 8000 Hz stereo wins over 48000 Hz mono. If nothing fits
    // the setting, the start fails.
    const struct {
        const char* channelSetting;
        std::vector<StreamFormat> accepted;
        std::optional<SoundFormat> expected;
    } cases[] = {
        {"", {{48000, 1}, {48000, 2}}, SoundFormat{48000, 2}},
        {"", {{16000, 2}, {44100, 1}}, SoundFormat{44100, 1}},
        {"", {{96000, 2}, {8000, 1}}, SoundFormat{96000, 2}},
        {"2", {{48000, 1}, {8000, 2}}, SoundFormat{8000, 2}},
        {"1", {{48000, 2}}, std::nullopt},
    };
    for (const auto& c : cases) {
        setHostSetting("ZAVCamera/AUDIO_CAPTURE_CHANNELS", c.channelSetting);
        system.acceptOnly("mic", c.accepted);
        CaptureRun attempt(device);
        ASSERT_EQ(attempt.start(), c.expected.has_value());
        if (!c.expected)
            continue;
        ASSERT_EQ(device.format(), *c.expected);

        // Packets and chunks need not line up, and what does not fill a chunk stays behind.
        Samples sound = counting(199 * c.expected->chunkSamples() + 50);
        // The first packet ends 30 samples into the first chunk, so that chunk is made of two
        // packets. 30 is even, which keeps stereo frames whole.
        system.capture()->capture(Samples(sound.begin(), sound.begin() + 30));
        system.capture()->capture(Samples(sound.begin() + 30, sound.end()));
        attempt.runLoop();
        ASSERT_TRUE(attempt.waitForChunks(199));
        sound.resize(sound.size() - 50);
        EXPECT_TRUE(joined(attempt.chunks()) == sound) << c.expected->sampleRate;
    }
    // The last case was refused, so this also shows that a failed start leaves no stream behind.
    EXPECT_EQ(system.openStreamCount(), 0);
}

TEST_F(WaveMicrophone, DatesWaitingChunksBackAndTellsTheirDelayAcrossAWrap)
{
    ASSERT_EQ(device.Initialize(&run, false, 20), 0);
    // Puts the device's position 700 short of the largest 32-bit value. The 30 chunks that follow
    // hold 14400 frames and carry it over the wrap.
    system.capture()->skip(UINT32_MAX - 700);
    ASSERT_TRUE(device.Start(false));
    system.capture()->setLatencyUs(7000);
    system.capture()->capture(counting(30 * kChunkSamples));
    // The stamps come out 5000 ms early with this clock: 15000 ms less 1000 chunks of 10 ms. The
    // check below adds them back.
    PlayoutClock::instance().setPlayoutClock(1000, 15000);

    const int64_t beforeMs = Clock::nowMs();
    run.runLoop();
    ASSERT_TRUE(run.waitForChunks(30));
    const int64_t afterMs = Clock::nowMs();

    int waiting = 30;
    for (const auto& chunk : run.chunks()) {
        // The first chunk had waited behind 30 chunks, so 300 ms are added to its stamp. The
        // decrement then leaves 29, and its delay has to be 10 * 29 + 7 = 297 ms; the last one has
        // 7 ms.
        const int64_t deliveredMs = chunk.timestampUs / 1000 + 5000 + 10 * waiting--;
        EXPECT_GE(deliveredMs, beforeMs);
        EXPECT_LE(deliveredMs, afterMs);
        EXPECT_EQ(chunk.delayMs, 10 * waiting + 7);
    }
}

TEST_F(WaveMicrophone, DropsWhatOverflowsTheRingAndCarriesOnWithFreshSound)
{
    const LogCapture log;
    ASSERT_TRUE(run.start());
    // 230 chunks meet a ring of 200 with no loop running. The oldest 200 are kept and the newest
    // 30 are lost.
    Samples expected = counting(230 * kChunkSamples);
    system.capture()->capture(expected);
    expected.resize(200 * kChunkSamples);
    run.runLoop();
    ASSERT_TRUE(run.waitForChunks(200));
    EXPECT_TRUE(log.contains("wave capture overflow..."));

    // Three rounds of 150 chunks take the ring round more than twice after the overflow. The third
    // round carries samples of 3 but is flagged silent, so zeros are expected.
    for (int round = 1; round <= 3; ++round) {
        const Samples fresh(150 * kChunkSamples, int16_t(round));
        const bool isSilent = round == 3;
        system.capture()->capture(fresh, {.isSilent = isSilent});
        expected.insert(expected.end(), fresh.size(), isSilent ? 0 : round);
        ASSERT_TRUE(run.waitForChunks(200 + 150 * round));
    }
    EXPECT_TRUE(joined(run.chunks()) == expected);
}

TEST_F(WaveMicrophone, DatesTheChunksAfterAnOverflowByThoseThatWaitedAlone)
{
    // Clears any shift that an earlier setting of the shared clock would put into the stamps.
    PlayoutClock::instance().setPlayoutClock(0, 0);
    ASSERT_TRUE(run.start());
    run.runLoop();
    system.capture()->capture(counting(10 * kChunkSamples));
    ASSERT_TRUE(run.waitForChunks(10));

    // The device fills every buffer that it has while the loop sleeps. The four that the loop still holds
    // were delivered long ago, and do not wait.
    system.capture()->capture(counting(300 * kChunkSamples));
    // Of the 200 buffers the loop still holds 4, so 196 take new sound and the rest of the 300
    // chunks is dropped.
    ASSERT_TRUE(run.waitForChunks(10 + 196));
    // Has to stay below 40: counting the 4 held buffers as waiting would date chunks 40 ms too
    // early, 2000 ms back instead of 1960, and the check has to notice that.
    constexpr int64_t kStallMs = 30; // Between the stamp and its arrival here, on a busy machine.
    const auto chunks = run.chunks();
    const auto arrivalsMs = run.arrivalsMs();
    for (size_t i = 0; i < chunks.size(); ++i)
        EXPECT_LT(arrivalsMs[i] - chunks[i].timestampUs / 1000, 196 * kChunkMs + kStallMs) << i;
}

TEST_F(WaveMicrophone, AnEarlyStopEndsTheLoopAndTerminateWaitsForNoLoopThatNeverRan)
{
    ASSERT_TRUE(run.start());
    EXPECT_TRUE(device.Dowork(true));
    // No loop has run, so a Terminate() that waited for one to end would hang here.
    device.Terminate();
    EXPECT_FALSE(system.capture()->isOpen());
    EXPECT_TRUE(device.Dowork(false)) << "a loop that comes after the device has closed";

    // Called before the start and still in force after it: the loop ends at once and the captured
    // chunk is not delivered.
    device.Stop();
    ASSERT_TRUE(run.start());
    system.capture()->capture(counting(kChunkSamples));
    EXPECT_TRUE(device.Dowork(false));
    EXPECT_TRUE(device.hasLoopEnded());
    EXPECT_TRUE(run.chunks().empty());
}

TEST_F(WaveMicrophone, FailsCleanlyWithoutAnIndexOrWhenTheDeviceRefuses)
{
    AudioDeviceWindowsWave none(-1);
    float volume = 0;
    EXPECT_EQ(none.Initialize(&run, false, 20), -1);
    EXPECT_FALSE(none.Start(false));
    EXPECT_EQ(none.GetMicphoneVolume(&volume), -1);
    EXPECT_EQ(none.SetMicrophoneMute(true), -1);

    system.fail(Call::OpenCapture);
    EXPECT_EQ(device.Initialize(&run, false, 20), -1);
    system.fail(Call::OpenCapture, false);
    ASSERT_EQ(device.Initialize(&run, false, 20), 0);
    // Comes after a successful Initialize(), so that the refusal meets Start().
    system.capture()->refuse();
    EXPECT_FALSE(device.Start(false));

    system.fail(Call::GetVolume);
    system.fail(Call::SetVolume);
    EXPECT_EQ(device.GetMicphoneVolume(&volume), -1);
    EXPECT_EQ(device.SetMicphoneVolume(0.5), -1);
}

TEST_F(WaveMicrophone, OpensTheDeviceThatItWasMadeForOrNone)
{
    system.plug(SoundFlow::Capture, "usb");
    // The device was made for index 0, the "mic" at that time. A new default must not draw it
    // away.
    system.setDefault(SoundFlow::Capture, "usb");
    ASSERT_TRUE(run.start());
    EXPECT_TRUE(system.capture("mic")->isRunning());

    device.Terminate();
    system.unplug("mic");
    EXPECT_FALSE(run.start());
    // Null shows that no capture was opened on the other microphone as a substitute.
    EXPECT_EQ(system.capture("usb"), nullptr);
}

TEST_F(WaveMicrophone, ListsTheDefaultFirstAndFindsDevicesExactly)
{
    system.plug(SoundFlow::Capture,
                SoundEndpoint{"usb.Ü", "A microphone with a name that goes on and on", {}});
    system.setDefault(SoundFlow::Capture, "usb.Ü");

    // One entry goes in and three come out: the default on top, then the two microphones with the
    // numbers 0 and 1.
    std::vector<_ZavAudioInDevInfo> devices(1);
    EXPECT_EQ(AudioDeviceWindowsWave::listAudioInDevices(devices), 0);
    ASSERT_EQ(devices.size(), 3U);
    // The name is cut after 31 characters.
    EXPECT_EQ(devices[1].name, "A microphone with a name that g");
    EXPECT_EQ(devices[1].id, "usb.Ü");
    EXPECT_EQ(devices[2].index, 1);

    // A value that no device here has, to show that a failed search leaves the index alone. "MIC"
    // fails because case matters.
    int index = 7;
    EXPECT_FALSE(AudioDeviceWindowsWave::getDeviceIndexById("MIC", &index));
    EXPECT_EQ(index, 7);
    EXPECT_TRUE(AudioDeviceWindowsWave::getDeviceIndexById("mic", &index));
    EXPECT_EQ(index, 1);

    // The beginning of a name is not enough; the full name is.
    EXPECT_EQ(AudioDeviceWindowsWave(L"Micro").Initialize(&run, false, 20), -1);
    AudioDeviceWindowsWave byName(L"Microphone");
    EXPECT_EQ(byName.Initialize(&run, false, 20), 0);
    EXPECT_TRUE(system.capture("mic")->isOpen());
}

} // namespace

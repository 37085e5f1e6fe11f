/*
 * Plays chunks through a ring of 16 buffers into a scripted device, where time passes only as far
 * as a test calls play(). A pass of the playout loop asks how many chunks are idle and writes that
 * many; played chunks come back to the ring once they count as heard. The same calls have to cope
 * with a device that vanishes or refuses writes.
 */
#include "audio/devices/wave/AudioDeviceWaveSpeaker.h"

#include "support/LogCapture.h"
#include "support/ScriptedSoundSystem.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

namespace {

constexpr int kChunkFrames = kPlayoutFormat.chunkFrames();

class WaveSpeaker : public testing::Test {
protected:
    /// One pass of the playout loop. Returns how many chunks it offered.
    int fill()
    {
        // Read once before the loop, because every accepted write lowers it. Compared afresh each
        // round, 16 idle chunks would end the loop after 8 writes.
        const int idle = speaker.idleChunkCount();
        for (int chunk = 0; chunk < idle; ++chunk)
            speaker.writePlayoutChunk({});
        return idle;
    }

    ScriptedSoundSystem system;
    // Comes after `system`, so that it is built after it and destroyed before it.
    AudioDeviceWaveSpeaker speaker{0};
};

TEST_F(WaveSpeaker, KeepsSixteenChunksInFlightAndCountsOnlyWhatWasHeardAsPlayed)
{
    EXPECT_FALSE(speaker.writePlayoutChunk({}));
    ASSERT_EQ(speaker.openPlayer(0), 0);
    EXPECT_EQ(fill(), 16);
    EXPECT_EQ(speaker.idleChunkCount(), 0);
    EXPECT_EQ(speaker.PlayoutDelay(), 160);

    system.playback()->setLatencyUs(25'000);
    // 5 chunks are 50 ms, of which the last 25 ms are still in the device's latency. So only 2
    // whole chunks count as heard, 14 stay owned, and the delay is 11 queued chunks of 10 ms plus
    // 25 ms, or 135.
    system.playback()->play(5 * kChunkFrames);
    EXPECT_EQ(speaker.idleChunkCount(), 2);
    EXPECT_EQ(speaker.ownedChunkCount(), 14);
    EXPECT_EQ(speaker.PlayoutDelay(), 135);
}

TEST_F(WaveSpeaker, ADeviceSlowerThanAllChunksInFlightNeverRunsDryAndItsDelayIsTold)
{
    ASSERT_EQ(speaker.openPlayer(0), 0);
    // 250 ms of latency is longer than the whole ring of 160 ms. If chunks came back only once
    // heard, all 16 would be stuck in the latency and the queue would run empty.
    system.playback()->setLatencyUs(250'000);
    fill();
    for (int step = 0; step < 50; ++step) {
        system.playback()->play(kChunkFrames);
        fill();
        ASSERT_GE(system.playback()->queuedFrames(), 10 * kChunkFrames);
    }
    // 250 ms of latency and 10 queued chunks of 10 ms.
    EXPECT_EQ(speaker.PlayoutDelay(), 250 + 100);
}

TEST_F(WaveSpeaker, PlaysEveryChunkInOrderRoundTheRing)
{
    ASSERT_EQ(speaker.openPlayer(0), 0);
    std::vector<int16_t> expected;
    for (int16_t number = 0; number < 450; ++number) {
        PlayoutChunk chunk;
        // Each chunk is filled with its own number, so a lost, repeated or swapped one shows up in
        // the comparison. 450 chunks go round the ring of 16 more than 28 times.
        chunk.fill(number);
        ASSERT_TRUE(speaker.writePlayoutChunk(chunk));
        expected.insert(expected.end(), chunk.begin(), chunk.end());
        system.playback()->play(kChunkFrames);
    }
    EXPECT_TRUE(system.playback()->written() == expected);
}

TEST_F(WaveSpeaker, MovesWithItsVolumeToTheNextDefaultWhenItsDeviceGoes)
{
    system.plug(SoundFlow::Render, "headset");
    ASSERT_EQ(speaker.openPlayer(1), 0);
    fill();
    system.unplug("speaker");

    // Idle chunks must be reported even though the device is gone, or the loop would stop writing
    // and the move would not come about. The next write is lost, and after it the headset takes
    // all 16.
    ASSERT_GT(speaker.idleChunkCount(), 0);
    EXPECT_FALSE(speaker.writePlayoutChunk({}));
    EXPECT_EQ(fill(), 16);
    EXPECT_EQ(system.playback("headset")->queuedFrames(), 16 * kChunkFrames);
    EXPECT_EQ(speaker.SetSpeakerMute(true), 0);
    EXPECT_TRUE(system.volume(VolumeOf::Speaker, "headset")->isMuted);
}

TEST_F(WaveSpeaker, StaysQuietWithoutADeviceAndOpensAgainWithOne)
{
    ASSERT_EQ(speaker.openPlayer(0), 0);
    system.unplug("speaker");
    // These two passes come before the log is watched, so they may report the loss. From then on a
    // pass has to be silent.
    fill();
    fill();

    const LogCapture log;
    EXPECT_EQ(fill() + speaker.ownedChunkCount() + speaker.PlayoutDelay() + speaker.PlayoutDevices(), 0);
    EXPECT_TRUE(log.lines().isEmpty());

    system.plug(SoundFlow::Render, "speaker");
    EXPECT_EQ(speaker.openPlayer(0), 0);
    EXPECT_EQ(fill(), 16);
}

TEST_F(WaveSpeaker, RestsAfterElevenFailedWritesAndThenTriesAgain)
{
    ASSERT_EQ(speaker.openPlayer(0), 0);
    for (int failures = 0; failures < 11; ++failures) {
        // Checked before each of the 11 failures, so the error may not show up after ten of them.
        EXPECT_FALSE(speaker.PlayoutError());
        system.playback()->refuse();
        EXPECT_FALSE(speaker.writePlayoutChunk({}));
    }
    EXPECT_LE(speaker.idleChunkCount(), 1);
    EXPECT_EQ(system.openStreamCount(), 1);

    // fill() returns 0 while the speaker rests. The first pass that offers something writes one
    // chunk, which leaves 15 of the 16 idle.
    ASSERT_TRUE(waitUntil([&] { return fill() > 0; }));
    EXPECT_EQ(speaker.idleChunkCount(), 15);
    EXPECT_TRUE(speaker.PlayoutError());
    speaker.ClearPlayoutError();
    EXPECT_FALSE(speaker.PlayoutError());
}

TEST_F(WaveSpeaker, OpensADeviceByNumberButSelectsOnlyTheDefault)
{
    system.plug(SoundFlow::Render, "headset");
    // Two speakers have the numbers 0 and 1, so 2 is the first that is out of range.
    EXPECT_EQ(speaker.SetPlayoutDevice(uint16_t(2)), -1);
    ASSERT_EQ(speaker.SetPlayoutDevice(uint16_t(1)), 0);
    ASSERT_EQ(speaker.InitPlayout(), 0);
    EXPECT_TRUE(system.playback("headset")->isOpen());
    EXPECT_EQ(speaker.SetPlayoutDevice(kDefaultDevice), -1);

    EXPECT_EQ(speaker.selectPlayOutDev(-1), -1);
    EXPECT_EQ(speaker.selectPlayOutDev(2), -1);
    // Number 1 is the headset, and the call succeeds, yet it is the default speaker that ends up
    // open.
    EXPECT_EQ(speaker.selectPlayOutDev(1), 0);
    EXPECT_FALSE(system.playback("headset")->isOpen());
    EXPECT_TRUE(system.playback("speaker")->isOpen());

    system.acceptOnly("speaker", {{44100, 2}});
    // A failed selection leaves nothing open, not even the stream that played before.
    EXPECT_EQ(speaker.selectPlayOutDev(0), -1);
    EXPECT_EQ(system.openStreamCount(), 0);
}

TEST_F(WaveSpeaker, NamesTheDefaultDevice)
{
    system.plug(SoundFlow::Render, SoundEndpoint{"usb", "Kopfhörer", {}});
    system.plug(SoundFlow::Render, SoundEndpoint{std::string(128, 'x'), "Long id", {}});
    system.setDefault(SoundFlow::Render, "usb");

    // The list comes in with three entries and has to leave with one, the default.
    std::vector<_ZavAudioOutDevInfo> devices(3);
    EXPECT_EQ(speaker.getDevicesListNames(devices), 0);
    ASSERT_EQ(devices.size(), 1U);
    EXPECT_EQ(devices[0].name, "Kopfhörer");

    AudioDeviceWaveSpeaker::DeviceText name;
    AudioDeviceWaveSpeaker::DeviceText id;
    EXPECT_EQ(speaker.playoutDeviceInfo(0xFFFF, &name, &id), 0);
    EXPECT_STREQ(id.data(), "usb");
    // The id of 128 characters is handed back as an empty text while the call still succeeds.
    // Number 3 is past the last of the three devices and fails.
    EXPECT_EQ(speaker.playoutDeviceInfo(2, &name, &id), 0);
    EXPECT_STREQ(id.data(), "");
    EXPECT_EQ(speaker.playoutDeviceInfo(3, &name, &id), -1);
}

} // namespace

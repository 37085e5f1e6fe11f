#include "audio/devices/core/AudioDeviceCoreSpeaker.h"

#include "audio/devices/TestSounds.h"
#include "support/LogCapture.h"
#include "support/Sandbox.h"
#include "support/ScriptedSoundSystem.h"
#include "support/Sound.h"
#include "support/Wait.h"

#include <gmock/gmock.h>

#include <thread>

using namespace testing;

namespace {

constexpr int kRate = kPlayoutFormat.sampleRate;

/// Writes a tone without end, as the playout loop would.
class ToneWriter {
public:
    bool write(AudioDeviceCoreSpeaker& speaker, int chunks)
    {
        for (PlayoutChunk chunk; chunks > 0; --chunks) {
            m_tone(chunk);
            if (!speaker.writePlayoutChunk(chunk))
                return false;
        }
        return true;
    }

private:
    EndlessTone m_tone;
};

bool openAndStart(AudioDeviceCoreSpeaker& speaker)
{
    return speaker.openPlayer(0) == 0 && speaker.startPlayer() == 0;
}

class CoreSpeaker : public Test {
protected:
    ScriptedSoundSystem system;
    AudioDeviceCoreSpeaker speaker;
    ToneWriter writer;
};

class RealCoreSpeaker : public Test {
protected:
    SoundServer server;
    AudioDeviceCoreSpeaker speaker;
    ToneWriter writer;
};

} // namespace

TEST_F(RealCoreSpeaker, PlaysAToneWithoutGaps)
{
    const SoundProbe probe("speaker.monitor", kRate);
    ASSERT_TRUE(openAndStart(speaker));

    // No buffer outlasts every stall of a busy machine, so this plays on until a whole second has come out.
    std::jthread playout([&](const std::stop_token& stop) {
        for (; !stop.stop_requested(); std::this_thread::sleep_for(10ms))
            EXPECT_TRUE(writer.write(speaker, speaker.idleChunkCount()));
    });
    Samples second;
    ASSERT_TRUE(waitUntil([&] {
        const Samples heard = probe.heard();
        second.assign(heard.end() - std::min<ptrdiff_t>(kRate, std::ssize(heard)), heard.end());
        return trimSilence(second).size() > kRate - 10 && isUnbrokenTone(second, kToneHz, kRate);
    }));
    EXPECT_NEAR(amplitudeAt(second, kToneHz, kRate), 10000, 300);
}

TEST_F(RealCoreSpeaker, TheVolumeIsTheStreamsAndTheMuteTheSinks)
{
    ASSERT_TRUE(openAndStart(speaker));
    EXPECT_EQ(speaker.SetSpeakerVolume(0.3F), 0);
    EXPECT_EQ(speaker.SetSpeakerMute(true), 0);
    EXPECT_THAT(server.pactl({"list", "sink-inputs"}).toStdString(), HasSubstr(" 30%"));
    EXPECT_THAT(server.pactl({"get-sink-volume", "speaker"}).toStdString(), HasSubstr(" 100%"));
    EXPECT_EQ(server.pactl({"get-sink-mute", "speaker"}), "Mute: yes");

    float volume = 0;
    bool isMuted = false;
    EXPECT_EQ(speaker.SpeakerVolume(&volume), 0);
    EXPECT_EQ(speaker.SpeakerMute(&isMuted), 0);
    EXPECT_NEAR(volume, 0.3, 0.01);
    EXPECT_TRUE(isMuted);
}

TEST_F(RealCoreSpeaker, FailsWithItsServerAndOpensOnTheNext)
{
    ASSERT_TRUE(openAndStart(speaker));
    server.kill();
    ASSERT_TRUE(waitUntil([&] { return speaker.PlayoutDevices() == 0 && speaker.idleChunkCount() == 0; }));
    EXPECT_FALSE(writer.write(speaker, 1));
    EXPECT_EQ(speaker.SetSpeakerVolume(0.5F), -1);
    EXPECT_EQ(speaker.selectPlayOutDev(0), -1);

    server.start();
    ASSERT_TRUE(waitUntil([&] { return speaker.PlayoutDevices() == 2; }));
    EXPECT_TRUE(openAndStart(speaker) && writer.write(speaker, 16));
    EXPECT_TRUE(waitUntil([&] { return speaker.ownedChunkCount() == 0; }));
}

TEST_F(CoreSpeaker, ConvertsToTheBestFormatThatTheEndpointAccepts)
{
    const struct {
        std::vector<StreamFormat> accepted;
        StreamFormat chosen;
        double amplitude;
    } cases[] = {
        {{{48000, 2}, {48000, 1}}, {48000, 1}, 10000},
        {{{44100, 1}, {48000, 2}}, {48000, 2}, 7071}, // Two channels share the power of one.
        {{{16000, 1}, {44100, 1}}, {44100, 1}, 10000},
        {{{8000, 1}, {96000, 2}}, {96000, 2}, 7071},
    };
    for (const auto& [accepted, chosen, amplitude] : cases) {
        SCOPED_TRACE(chosen.sampleRate);
        system.acceptOnly("speaker", accepted);
        ASSERT_TRUE(openAndStart(speaker));
        ASSERT_EQ(system.playback()->request().format, chosen);
        // Counted in 10 ms chunks whatever the channels: the buffer holds 160 ms.
        EXPECT_GE(speaker.PlayoutDelay(), 160);
        EXPECT_EQ(speaker.idleChunkCount(), 16);
        ASSERT_TRUE(writer.write(speaker, 16));
        EXPECT_EQ(speaker.ownedChunkCount(), 16);

        // The first chunk comes up short when the rate changes, which must leave no hole before the second.
        const Samples written = system.playback()->written();
        ASSERT_EQ(written.size(), chosen.framesIn(160'000) * chosen.channels);
        Samples left;
        for (size_t i = chosen.framesIn(5'000) * chosen.channels; i < written.size(); i += chosen.channels)
            left.push_back(written[i]);
        EXPECT_TRUE(isUnbrokenTone(left, kToneHz, chosen.sampleRate));
        EXPECT_NEAR(amplitudeAt(left, kToneHz, chosen.sampleRate), amplitude, 300);
        speaker.stopPlayer();
    }
}

TEST_F(CoreSpeaker, CountsItsQueueAndMeasuresItsDelay)
{
    ASSERT_EQ(speaker.openPlayer(0), 0);
    system.playback()->setLatencyUs(25'000);
    ASSERT_EQ(speaker.startPlayer(), 0);
    EXPECT_EQ(speaker.PlayoutDelay(), 25 + 10 + 160);

    ASSERT_TRUE(writer.write(speaker, 16));
    EXPECT_FALSE(writer.write(speaker, 1));
    system.playback()->play(5 * 480 + 100);
    EXPECT_EQ(speaker.idleChunkCount(), 5);
    EXPECT_EQ(speaker.ownedChunkCount(), 10);

    ASSERT_TRUE(writer.write(speaker, 1));
    EXPECT_EQ(speaker.PlayoutDelay(), 170 - 52 + 25);
}

TEST_F(CoreSpeaker, TakesNoChunksUnlessItPlaysAndSaysSoOnce)
{
    const auto takesNothing = [&] { return speaker.idleChunkCount() == 0 && !writer.write(speaker, 1); };
    const LogCapture log;
    EXPECT_TRUE(takesNothing() && takesNothing());
    EXPECT_EQ(speaker.ownedChunkCount(), 0);
    EXPECT_EQ(speaker.startPlayer(), -1);

    ASSERT_EQ(speaker.openPlayer(0), 0);
    system.playback()->refuse();
    EXPECT_EQ(speaker.startPlayer(), -1);
    EXPECT_TRUE(takesNothing());

    ASSERT_TRUE(speaker.selectPlayOutDev(0) == 0 && speaker.startPlayer() == 0);
    system.unplug("speaker");
    EXPECT_TRUE(takesNothing() && takesNothing());
    EXPECT_EQ(log.count("0==_ptrClientOut"), 1);
    EXPECT_EQ(log.count("fail to GetCurrentPadding:0x88890004"), 1);
}

TEST_F(CoreSpeaker, OpensTheDefaultOfTheMomentEvenAfterFailing)
{
    system.acceptOnly("speaker", {{22050, 1}});
    EXPECT_EQ(speaker.openPlayer(0), -1);
    EXPECT_EQ(speaker.SetSpeakerVolume(1), -1);

    system.plug(SoundFlow::Render, "headset");
    system.setDefault(SoundFlow::Render, "headset");
    system.fail(ScriptedSoundSystem::Call::OpenPlayback);
    EXPECT_EQ(speaker.openPlayer(0), -1);
    system.fail(ScriptedSoundSystem::Call::OpenPlayback, false);
    ASSERT_TRUE(openAndStart(speaker));
    EXPECT_EQ(speaker.openPlayer(0), -1) << "it is open already";
    EXPECT_TRUE(system.playback("headset")->isRunning());
    EXPECT_EQ(speaker.SetSpeakerVolume(1.5F), -1);

    EXPECT_EQ(speaker.stopPlayer(), 0);
    EXPECT_EQ(system.openStreamCount(), 0) << "a clock or a render client that is left keeps its stream open";
}

TEST_F(CoreSpeaker, AppendsTheDefaultSpeakerToTheList)
{
    const QString longName(100, QChar(u'扬'));
    system.plug(SoundFlow::Render, SoundEndpoint{"long", longName.toStdString(), {}});
    system.plug(SoundFlow::Render, SoundEndpoint{"nameless", "", {}});
    EXPECT_EQ(speaker.PlayoutDevices(), 3);

    std::vector<_ZavAudioOutDevInfo> devices;
    for (const char* id : {"speaker", "long", "nameless"}) {
        system.setDefault(SoundFlow::Render, id);
        EXPECT_EQ(speaker.getDevicesListNames(devices), 0);
        system.unplug(id);
    }
    EXPECT_EQ(speaker.getDevicesListNames(devices), 0);
    EXPECT_THAT(devices, ElementsAre(FieldsAre("Speaker", 0), FieldsAre(longName, 0),
                                     FieldsAre("<Device not available>", 0)));
    EXPECT_EQ(speaker.PlayoutDevices(), 0);
}

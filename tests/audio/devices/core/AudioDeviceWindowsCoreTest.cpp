#include "audio/devices/core/AudioDeviceWindowsCore.h"

#include "audio/devices/CaptureRun.h"
#include "audio/devices/TestSounds.h"
#include "support/HostSettings.h"
#include "support/LogCapture.h"
#include "support/Sandbox.h"
#include "support/ScriptedSoundSystem.h"

#include <QDateTime>

#include <gmock/gmock.h>

#include <cmath>

using namespace testing;
using Call = ScriptedSoundSystem::Call;

namespace {

constexpr int kFrameMs = 20;

int initialize(AudioDeviceGeneric&& device)
{
    return device.Initialize(nullptr, false, kFrameMs);
}

bool openAndStart(AudioDeviceGeneric& device, CaptureSink* owner = nullptr)
{
    return device.Initialize(owner, false, kFrameMs) == 0 && device.Start(false);
}

class CoreMicrophone : public Test {
protected:
    ScriptedSoundSystem system;
};

class RealCoreMicrophone : public Test {
protected:
    SoundServer server;
};

} // namespace

TEST_F(RealCoreMicrophone, HearsAToneInChunksWithoutGaps)
{
    AudioDeviceWindowsCore microphone(0, false);
    CaptureRun run(microphone);
    ASSERT_TRUE(run.start());
    ASSERT_EQ(microphone.format(), (SoundFormat{48000, 2}));
    run.runLoop();
    ASSERT_TRUE(run.waitForChunks(1));

    // Short enough for the player's buffer, so that any gap is the microphone's.
    const Samples played = tone(437, 48000, 0.4);
    const SoundPlayback playback("room", played, 48000);
    ASSERT_TRUE(waitUntil([&] { return trimSilence(run.heard()).size() >= trimSilence(played).size(); }));

    EXPECT_TRUE(std::ranges::equal(trimSilence(run.heard()), trimSilence(played)));
    EXPECT_THAT(run.chunks(), Each(FieldsAre(SizeIs(960), 0, 0)));
}

TEST_F(RealCoreMicrophone, HearsSpeechThroughTheDspAndLittleOfItsEcho)
{
    const Samples spoken = speech("Good morning, everybody. Today we are going to look at fractions, and at "
                                  "why a half is more than a third. Please open your books at page twelve.",
                                  16000);
    server.plugMicrophone("speaker");
    server.pactl({"set-default-sink", "room"});
    const int64_t startUs = QDateTime::currentMSecsSinceEpoch() * 1000;

    // With "room" for its speaker, what "speaker" plays is a voice to it.
    AudioDeviceWindowsCore hearsVoice(0, true);
    CaptureRun voiceRun(hearsVoice);
    ASSERT_TRUE(voiceRun.start() && hearsVoice.isBuiltInAecUsed());
    voiceRun.runLoop();

    server.pactl({"set-default-sink", "speaker"});
    ASSERT_TRUE(waitUntil(
        [] { return SoundSystem::instance().defaultEndpoint(SoundFlow::Render)->id == "speaker"; }));
    AudioDeviceWindowsCore hearsEcho(0, true);
    CaptureRun run(hearsEcho);
    ASSERT_TRUE(run.start());
    run.runLoop();

    const SoundPlayback playback("speaker", spoken, 16000);
    ASSERT_TRUE(waitUntil([&] { return playback.hasEnded(); }, 60s));
    const size_t settled = spoken.size() - 4 * 16000;
    const Samples voice = voiceRun.heard();
    const Samples echo = run.heard();
    ASSERT_GT(std::min(voice.size(), echo.size()), settled);

    EXPECT_NEAR(20 * std::log10(rms(trimSilence(voice)) / rms(trimSilence(spoken))), 0, 3);
    EXPECT_LE(rms(std::span(echo).last(settled)),
              rms(std::span(voice).last(settled)) * std::pow(10, -25 / 20.0));
    const int64_t endUs = (QDateTime::currentMSecsSinceEpoch() + 1000) * 1000;
    EXPECT_THAT(run.chunks(), Each(FieldsAre(SizeIs(160), 0, AllOf(Ge(startUs), Le(endUs)))));
}

TEST_F(RealCoreMicrophone, VolumeAndMuteAreTheServers)
{
    AudioDeviceWindowsCore microphone(0, false);
    EXPECT_EQ(microphone.SetMicphoneVolume(0.4F), 0);
    EXPECT_EQ(microphone.SetMicrophoneMute(true), 0);
    EXPECT_THAT(server.pactl({"get-source-volume", "mic"}).toStdString(), HasSubstr(" 40%"));
    EXPECT_EQ(server.pactl({"get-source-mute", "mic"}), "Mute: yes");

    server.pactl({"set-source-volume", "mic", "70%"});
    float volume = 0;
    bool isMuted = false;
    EXPECT_EQ(microphone.GetMicphoneVolume(&volume), 0);
    EXPECT_EQ(microphone.MicrophoneMute(&isMuted), 0);
    EXPECT_NEAR(volume, 0.7, 0.01);
    EXPECT_TRUE(isMuted);
}

TEST_F(RealCoreMicrophone, AKilledServerHangsNothing)
{
    AudioDeviceWindowsCore plain(0, false);
    AudioDeviceWindowsCore cancelling(0, true);
    CaptureRun plainRun(plain);
    CaptureRun cancellingRun(cancelling);
    for (CaptureRun* const run : {&plainRun, &cancellingRun}) {
        ASSERT_TRUE(run->start());
        run->runLoop();
        ASSERT_TRUE(run->waitForChunks(5));
    }

    server.kill();
    EXPECT_TRUE(waitUntil([&] { return cancelling.hasLoopEnded(); }));
    EXPECT_EQ(plain.SetMicphoneVolume(0.5F), -1);
    EXPECT_FALSE(plain.hasLoopEnded());
    plain.Stop();
    EXPECT_TRUE(waitUntil([&] { return plain.hasLoopEnded(); }));
    EXPECT_TRUE(waitUntil([&] { return initialize(AudioDeviceWindowsCore(0, false)) == -1; }));
}

TEST_F(CoreMicrophone, ListsNamedMicrophonesByTheirPositions)
{
    system.plug(SoundFlow::Capture, SoundEndpoint{"nameless", "", {}});
    system.plug(SoundFlow::Capture, SoundEndpoint{"Usb", "麦克风", {}});
    system.plug(SoundFlow::Capture, SoundEndpoint{"long", std::string(200, 'n'), {}});

    ASSERT_TRUE(AudioDeviceWindowsCore::CoreAudioIsSupported());
    std::vector<_ZavAudioInDevInfo> devices(1);
    EXPECT_EQ(AudioDeviceWindowsCore::listAudioInDevices(devices), 0);
    EXPECT_THAT(devices, ElementsAre(FieldsAre("Microphone", "mic", 0), FieldsAre("麦克风", "Usb", 2),
                                     FieldsAre(QString(127, 'n'), "long", 3)));

    int index = -7;
    EXPECT_FALSE(AudioDeviceWindowsCore::getDeviceIndexById("usb", &index));
    EXPECT_EQ(index, -7);
    EXPECT_TRUE(AudioDeviceWindowsCore::getDeviceIndexById("Usb", &index));
    EXPECT_EQ(index, 2);

    EXPECT_EQ(initialize(AudioDeviceWindowsCore(L"麦克风", false)), 0);
    EXPECT_TRUE(system.capture("Usb"));
}

TEST_F(CoreMicrophone, TakesTheBestFormatThatTheEndpointAccepts)
{
    const struct {
        const char* channelSetting;
        std::vector<StreamFormat> accepted;
        std::optional<SoundFormat> chosen;
    } cases[] = {
        {"", {{44100, 1}, {96000, 2}}, SoundFormat{44100, 1}},
        {"2", {{44100, 1}, {96000, 2}}, SoundFormat{96000, 2}},
        {"", {{48000, 2, SampleType::Float32}}, std::nullopt},
    };
    for (const auto& [channelSetting, accepted, chosen] : cases) {
        setHostSetting("ZAVCamera/AUDIO_CAPTURE_CHANNELS", channelSetting);
        system.acceptOnly("mic", accepted);
        AudioDeviceWindowsCore microphone(0, false);
        const bool isOpen = microphone.Initialize(nullptr, false, kFrameMs) == 0;
        EXPECT_EQ(isOpen ? std::optional(microphone.format()) : std::nullopt, chosen);
    }
}

TEST_F(CoreMicrophone, CutsABacklogOfOddPacketsIntoChunksAndDropsSilentOnes)
{
    system.acceptOnly("mic", {{44100, 1}});
    AudioDeviceWindowsCore microphone(0, false);
    CaptureRun run(microphone);
    ASSERT_TRUE(run.start());

    // The loop wakes once for all of these.
    system.capture()->capture(counting(100));
    system.capture()->capture(Samples(441, -1), {.isSilent = true});
    system.capture()->capture(counting(1300, 101));
    run.runLoop();
    ASSERT_TRUE(run.waitForChunks(3));
    system.capture()->capture(counting(364, 1401));
    ASSERT_TRUE(run.waitForChunks(4));

    EXPECT_EQ(run.heard(), counting(4 * 441));
    EXPECT_THAT(run.chunks(), Each(FieldsAre(SizeIs(441), 0, 0)));
}

TEST_F(CoreMicrophone, ShutsDownFromEveryState)
{
    const std::vector<std::function<void(AudioDeviceWindowsCore&)>> histories{
        [](auto& microphone) { EXPECT_FALSE(microphone.Start(false) || microphone.Dowork(false)); },
        [&](auto& microphone) {
            system.fail(Call::OpenCapture);
            EXPECT_EQ(microphone.Initialize(nullptr, false, kFrameMs), -1);
            system.fail(Call::OpenCapture, false);
        },
        [&](auto& microphone) { EXPECT_TRUE(openAndStart(microphone)); },
        [&](auto& microphone) {
            EXPECT_EQ(microphone.Initialize(nullptr, false, kFrameMs), 0);
            system.capture()->refuse();
            EXPECT_FALSE(microphone.Start(false));
        },
        [&](auto& microphone) {
            microphone.Stop();
            EXPECT_TRUE(openAndStart(microphone) && microphone.Dowork(false) && microphone.hasLoopEnded());
        },
    };
    for (const auto& history : histories) {
        AudioDeviceWindowsCore microphone(0, false);
        history(microphone);
        microphone.Stop();
        microphone.Terminate();
        EXPECT_EQ(system.openStreamCount(), 0);
        EXPECT_FALSE(microphone.Dowork(false));
    }
}

TEST_F(CoreMicrophone, TerminateWaitsForTheChunkThatIsBeingHandled)
{
    struct SlowSink final : CaptureSink {
        void on_record_data(std::span<const int16_t>, int, int64_t) override
        {
            hasBegun = true;
            std::this_thread::sleep_for(100ms);
            hasFinished = true;
        }
        std::atomic<bool> hasBegun = false;
        std::atomic<bool> hasFinished = false;
    } slowSink;

    AudioDeviceWindowsCore microphone(0, false);
    ASSERT_TRUE(openAndStart(microphone, &slowSink));
    const std::jthread loop([&] { microphone.Dowork(false); });
    system.capture()->capture(Samples(960));
    EXPECT_TRUE(waitUntil([&] { return slowSink.hasBegun.load(); }));
    microphone.Stop();
    microphone.Terminate();
    EXPECT_TRUE(slowSink.hasFinished);
}

TEST_F(CoreMicrophone, VolumesKeepToTheirRanges)
{
    AudioDeviceWindowsCore microphone(0, false);
    uint32_t steps = 0;
    EXPECT_EQ(microphone.SetMicrophoneVolume(128), 0);
    for (const float outside : {1.5F, -0.1F, NAN})
        EXPECT_EQ(microphone.SetMicphoneVolume(outside), -1);
    EXPECT_EQ(microphone.SetMicrophoneVolume(256), -1);
    EXPECT_EQ(microphone.MicrophoneVolume(&steps), 0);
    EXPECT_THAT(steps, AnyOf(127, 128));

    system.fail(Call::GetVolume);
    const LogCapture log;
    bool isAvailable = true;
    EXPECT_EQ(microphone.MicrophoneMuteIsAvailable(&isAvailable), 0);
    EXPECT_FALSE(isAvailable);
    EXPECT_EQ(microphone.MicrophoneVolume(&steps), -1);
    EXPECT_TRUE(log.contains("micphone Core Audio method failed (hr=0x80004005)"));
}

TEST_F(CoreMicrophone, WithoutAnEndpointEverythingFails)
{
    for (const int index : {-1, 1}) {
        AudioDeviceWindowsCore microphone(index, true);
        float volume = 0;
        EXPECT_EQ(microphone.Initialize(nullptr, false, kFrameMs), -1);
        EXPECT_EQ(microphone.GetMicphoneVolume(&volume), -1);
        EXPECT_EQ(microphone.SetMicrophoneMute(true), -1);
    }
}

TEST_F(CoreMicrophone, TheDspIsPairedWithTheDefaultSpeakerAndFollowsIt)
{
    system.plug(SoundFlow::Capture, "boom");
    system.plug(SoundFlow::Render, "monitor");
    system.plug(SoundFlow::Render, "headset");
    system.setDefault(SoundFlow::Render, "headset");

    AudioDeviceWindowsCore microphone(1, true);
    ASSERT_TRUE(openAndStart(microphone) && microphone.isBuiltInAecUsed());
    EXPECT_EQ(microphone.format(), kVoiceFormat);
    ASSERT_TRUE(system.capture("boom") && system.loopback("headset"));

    system.setDefault(SoundFlow::Render, "monitor");
    microphone.ResetBuildInAec();
    EXPECT_FALSE(system.loopback("headset")->isOpen());
    EXPECT_TRUE(system.loopback("monitor"));
}

TEST_F(CoreMicrophone, WithoutASpeakerForTheDspItCapturesPlainly)
{
    system.unplug("speaker");
    AudioDeviceWindowsCore microphone(0, true);
    CaptureRun run(microphone);
    ASSERT_TRUE(run.start());
    EXPECT_FALSE(microphone.isBuiltInAecUsed());

    run.runLoop();
    system.capture()->capture(counting(960));
    ASSERT_TRUE(run.waitForChunks(1));
    EXPECT_EQ(run.chunks()[0].samples, counting(960));
}

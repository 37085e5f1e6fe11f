/*
 * Tests the whole of playout through the manager: mixer inputs are read on the playout thread,
 * mixed, written to the speaker and handed on to echo cancellers and recordings. The manager,
 * process and mixer are single instances shared by all tests, so each test must stop playout and
 * take its own inputs out again. Most tests put an endless tone in and listen at the sound
 * server's end for it.
 */
#include "Mixing.h"
#include "ZavExternalMediaManager.h"
#include "audio/engine/base/BasicAudioPlayer.h"
#include "audio/engine/mix/ZavAudioProcess.h"
#include "core/Clock.h"
#include "support/HostSettings.h"
#include "support/LogCapture.h"
#include "support/Sandbox.h"
#include "support/ScriptedSoundSystem.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QThread>

#include <gmock/gmock.h>

#include <thread>

using namespace testing;

namespace {

using Manager = ZavExternalMediaManager;

Manager& manager()
{
    return *Manager::instance();
}

ZavAudioProcess& process()
{
    return *ZavAudioProcess::instance();
}

/// An endless tone in the mixer, and an echo canceller that listens to it.
struct Hum final : MixerInput, FarEndListener {
    Hum()
    {
        // Registered in the body, when all members exist, because the playout thread may call at
        // once. The destructor takes both out before any member goes.
        ZavAudioMixer::instance()->add_player(this);
        process().AddPlayerObject(this);
    }
    ~Hum()
    {
        process().ErasePlayerObject(this);
        ZavAudioMixer::instance()->remove_player(this);
    }

    bool read_frame(PlayoutChunk& chunk) override
    {
        std::ranges::copy(sound, chunk.begin());
        ++reads;
        return true;
    }
    void set_delay_ms(int ms) override { delayMs = ms; }

    int add_far_end_audio(std::span<const int16_t> samples, int delay) override
    {
        // Counts only whole 10 ms chunks at 16000 Hz that carry the tone. A tone of amplitude
        // 10000 has an rms of about 7071, so 6000 leaves some room.
        farEnds += samples.size() == 160 && rms(samples) > 6000;
        renderDelayMs = delay;
        return 0;
    }

    // 480 samples hold exactly ten periods, so repeating the chunk gives a tone without a seam.
    const Samples sound = tone(1000, 48000, 0.01);
    std::atomic<int> reads = 0;
    std::atomic<int> delayMs = 0;
    std::atomic<int> farEnds = 0;
    std::atomic<int> renderDelayMs = 0;
};

/// Whether a fifth of a second of the tone comes out of `sink` from now on.
bool isHeardOn(const QString& sink)
{
    // A new probe for each call, so sound from before the call cannot pass for sound now.
    const SoundProbe probe(sink + ".monitor", 8000);
    return waitUntil([&] {
        const Samples heard = probe.heard();
        return heard.size() > 1600 && amplitudeAt(std::span(heard).last(1600), 1000, 8000) > 8000;
    });
}

struct Playout : Test {
    // The body runs before the members are destroyed, so playout stops while the server is still
    // there.
    ~Playout() override { manager().stopPlayerAudio(); }

    SoundServer server;
    QObject host; ///< The context of the test's connections.
};

/// For each value of "ZAVCamera/USE_CS".
struct EachSpeaker : Playout, WithParamInterface<const char*> {
    EachSpeaker()
    {
        setHostSetting("ZAVCamera/USE_CS", GetParam());
        // With `host` as context the slots run on the test's thread, so plain counters will do,
        // and the connections end with the test although the manager lives on.
        QObject::connect(&manager(), &Manager::AudioOutputChangedSig, &host, [this] { ++outputChanges; });
        QObject::connect(&manager(), &Manager::AudioInputChangedSig, &host, [this] { ++inputChanges; });
    }

    int outputChanges = 0;
    int inputChanges = 0;
};

INSTANTIATE_TEST_SUITE_P(, EachSpeaker, Values("0", "1"),
                         [](const auto& info) { return info.index == 0 ? "Wave" : "Core"; });

} // namespace

TEST_P(EachSpeaker, PlaysAFileWhole)
{
    const QTemporaryDir directory;
    const QString path = directory.filePath("a.mp3");
    outputOf("ffmpeg", {"-f", "lavfi", "-i", "sine=1000:r=22050:d=1.5", path});
    const SoundProbe probe("speaker.monitor", 48000);
    manager().startPlayerAudio();

    const AudioPlayerPtr<> player(CreateAudioPlayer(AUDIO_FILE, path));
    int finishes = 0;
    // No context object here, so the handler runs on the emitting thread and can check that it is
    // the host's.
    QObject::connect(player.get(), &AudioPlayer::playFileFinished, [&] {
        EXPECT_EQ(QThread::currentThread(), host.thread());
        ++finishes;
    });

    // Counted in loud samples, so that a gap on a busy machine does not matter. They are 92 % of the tone's.
    const auto heardMs = [&] {
        return std::ranges::count_if(probe.heard(), [](int sample) { return std::abs(sample) > 400; }) /
               48.0 / 0.93;
    };
    EXPECT_TRUE(waitUntil([&] { return finishes > 0 && heardMs() > 1440; })) << heardMs();
    // Leaves time for a second finish or a repeated piece of the file to show up before the upper
    // bounds are checked.
    runEventsFor(300ms);
    EXPECT_LT(heardMs(), 1600);
    EXPECT_EQ(finishes, 1);
}

TEST_P(EachSpeaker, FollowsTheDefaultSpeakerAndSignalsEachChange)
{
    std::atomic<int> reopens = 0;
    QObject::connect(&process(), &ZavAudioProcess::speakerChanged, &host, [&] { ++reopens; });
    const Hum hum;
    manager().startPlayerAudio();
    ASSERT_TRUE(isHeardOn("speaker"));

    server.plugSpeaker("headset");
    EXPECT_TRUE(waitUntil([&] { return inputChanges > 0; }));
    // A new speaker that is not the default is no change of output, though it does change the list
    // of inputs.
    EXPECT_EQ(outputChanges, 0);

    server.pactl({"set-default-sink", "headset"});
    ASSERT_TRUE(waitUntil([&] { return reopens > 0; }));
    EXPECT_TRUE(isHeardOn("headset"));
    EXPECT_EQ(outputChanges, 1);

    // The size passed in is the room offered; the list comes back cut to what was found, here just
    // the default speaker.
    std::vector<_ZavAudioOutDevInfo> speakers(2);
    manager().listAudioOutDevices(speakers);
    EXPECT_THAT(speakers, ElementsAre(Field(&_ZavAudioOutDevInfo::name, "headset")));
}

TEST_P(EachSpeaker, IsHeardAgainWhenTheSoundServerComesBack)
{
    const Hum hum;
    manager().startPlayerAudio();
    ASSERT_TRUE(isHeardOn("speaker"));

    server.kill();
    EXPECT_TRUE(waitUntil([&] { return outputChanges > 0; }));
    server.start();
    // Nothing restarts playout here, so it has to find the returned server by itself.
    EXPECT_TRUE(isHeardOn("speaker"));
}

TEST_P(EachSpeaker, SetsAndReadsTheVolume)
{
    float volume = 0;
    EXPECT_EQ(manager().set_audio_output_volume(0.25F), 0);
    EXPECT_EQ(manager().get_audio_output_volume(volume), 0);
    EXPECT_NEAR(volume, 0.25, 0.01);
}

TEST_F(Playout, DropsSoundQuietlyUntilTheFirstSpeakerComes)
{
    server.pactl({"unload-module", "module-null-sink"});
    const Hum hum;
    manager().startPlayerAudio();
    EXPECT_EQ(manager().set_audio_output_volume(1), -1);
    {
        const LogCapture log;
        // More than 600 reads are over 6 s of sound. The mixer must go on being read without a
        // speaker, and fewer than 20 log lines rule out a complaint for each chunk.
        ASSERT_TRUE(waitUntil([&] { return hum.reads > 600; }));
        EXPECT_THAT(log.lines(), SizeIs(Lt(20)));
        EXPECT_EQ(hum.farEnds, 0);
    }
    server.plugSpeaker("late");
    EXPECT_TRUE(isHeardOn("late"));
}

TEST_F(Playout, CancellersAndRecordingsCarryOnAcrossAStopWhoeverCameFirst)
{
    // Makes the single instances on a thread that ends. The manager must belong to the host's
    // thread all the same, or its queued signals would never be delivered.
    std::thread([] {
        process().aec_enabled();
        manager().set_audio_output_volume(1);
    }).join();
    EXPECT_EQ(manager().thread(), host.thread());

    const Hum hum;
    // The listener and the recording are attached before the first start and stay through both
    // rounds, so each start has to pick them up again.
    AudioSelfCapture capture(process());
    const int64_t beforeUs = Clock::nowUs();
    capture.Start(false);

    for (const bool waveOut : {true, false}) {
        const LogCapture log;
        const int farEnds = hum.farEnds;
        const int captured = capture.queuedCount();
        // Sent while stopped, so it must be forgotten. The other delays move in steps of 100, so a
        // trace of this 1 shows in the remainder.
        manager().setAudioPlayerDelay(hum.delayMs + 1);
        manager().startPlayerAudio();
        // Playout already runs by now. The second start must change nothing, as the single "now
        // starting" line shows.
        manager().startAudioProcess();
        EXPECT_TRUE(waitUntil([&] { return hum.farEnds > farEnds + 40 && hum.renderDelayMs > 50; }));
        EXPECT_GT(capture.queuedCount(), captured + 40);
        EXPECT_EQ(hum.delayMs % 100, 0) << "a delay that was set while stopped took effect";

        const int delayMs = hum.delayMs + 100;
        manager().setAudioPlayerDelay(delayMs);
        EXPECT_TRUE(waitUntil([&] { return hum.delayMs == delayMs; }));

        manager().stopPlayerAudio();
        // Asked right after the stop, so the stream must be closed by the time the call returns.
        EXPECT_EQ(server.pactl({"list", "short", "sink-inputs"}), "");
        EXPECT_EQ(log.count("ZavAudioProcess is now starting"), 1);
        EXPECT_EQ(log.contains("AudioDeviceWaveSpeaker"), waveOut);
        // Takes effect at the next start, so the first round plays through waveOut and the second
        // through Core Audio.
        setHostSetting("ZAVCamera/USE_CS", "1");
    }

    PlayoutChunk chunk;
    int64_t timestampUs = 0;
    capture.readData(chunk, &timestampUs, 0);
    // With one input the mix has to be that input, sample for sample.
    EXPECT_THAT(chunk, ElementsAreArray(hum.sound));
    // The 1000 µs of slack allow for times that are kept in whole ms.
    EXPECT_THAT(timestampUs, AllOf(Gt(beforeUs - 1000), Lt(Clock::nowUs())));
}

TEST_F(Playout, MayBeRestartedFromItsOwnSignal)
{
    const Hum hum;
    std::atomic<bool> restarted = false;
    const auto restart = [&] {
        manager().stopPlayerAudio();
        manager().startPlayerAudio();
        restarted = true;
    };
    // Direct, so the restart runs inside the signal, on the thread that emits it. A stop that
    // waited for that same thread would hang.
    QObject::connect(&manager(), &Manager::AudioOutputChangedSig, &host, restart, Qt::DirectConnection);
    manager().startPlayerAudio();

    server.pactl({"set-default-sink", "room"});
    EXPECT_TRUE(waitUntil([&] { return restarted.load(); }));
    EXPECT_TRUE(isHeardOn("room"));
    // Stops before the locals go, because the connected lambda refers to `restarted`.
    manager().stopPlayerAudio();
}

TEST_F(Playout, SurvivesStopsUnderOtherThreadsCalls)
{
    const Hum hum;
    // Asks for the volume and starts and drops a recording about every ms, so that some calls fall
    // into the middle of a start or stop.
    const std::jthread meddler([](const std::stop_token& stop) {
        for (float volume = 0; !stop.stop_requested(); QThread::msleep(1)) {
            manager().get_audio_output_volume(volume);
            AudioSelfCapture(process()).Start(false);
        }
    });
    for (int i = 0; i < 20; ++i) {
        manager().startPlayerAudio();
        // Waits from 0 to 19 ms, so the stops hit playout at different stages of starting up.
        QThread::msleep(i);
        manager().stopPlayerAudio();
    }
    manager().startPlayerAudio();
    EXPECT_TRUE(isHeardOn("speaker"));
}

TEST_F(Playout, DoesNotRunWithoutEchoCancellation)
{
    setHostSetting("ZAVCamera/AEC_ENABLED", "0");
    const Hum hum;
    manager().startPlayerAudio();
    // Even an explicit start of the mixer must not get round the setting.
    manager().startAudioMixer();
    runEventsFor(200ms);
    EXPECT_EQ(hum.reads, 0);
}

TEST(PlayoutRecovery, ReopensASpeakerThatWasBusyAndOneThatStalls)
{
    ScriptedSoundSystem system;
    // Fails the open only during the start, like a speaker in use by another program. Playout must
    // then retry unasked.
    system.fail(ScriptedSoundSystem::Call::OpenPlayback);
    const Hum hum;
    manager().startPlayerAudio();
    system.fail(ScriptedSoundSystem::Call::OpenPlayback, false);

    EXPECT_TRUE(waitUntil([&] { return system.playback() && rms(system.playback()->written()) > 6000; }));
    const auto stalled = system.playback();
    // A stream that takes no more sound has to be replaced by a new one, not waited for.
    EXPECT_TRUE(waitUntil([&] { return system.playback() != stalled; }));

    manager().stopPlayerAudio();
    EXPECT_EQ(system.openStreamCount(), 0);
}

TEST(PlayoutDeathTest, AHostMayExitWithoutStoppingAnything)
{
    const auto exitWhilePlaying = [] {
        static const SoundServer server;
        // Never deleted, and std::exit() does not unwind the stack, so playout is still running
        // when the process begins to tear down its statics. EXPECT_EXIT runs this in a child
        // process, which also has to log the end of the thread.
        const auto* const hum = new Hum;
        manager().startPlayerAudio();
        [[maybe_unused]] static AudioPlayer* volatile const player =
            CreateAudioPlayer(AUDIO_FILE, "/dev/zero");
        std::exit(waitUntil([&] { return hum->farEnds > 20; }) ? 0 : 1);
    };
    EXPECT_EXIT(exitWhilePlaying(), ExitedWithCode(0), "exit audio process thread");
}

TEST_F(Playout, ListsMicrophonesAndCameras)
{
    // waveIn numbers the default microphone first; Core Audio keeps the system's order.
    server.pactl({"load-module", "module-remap-source", "master=speaker.monitor", "source_name=second",
                  "source_properties=device.description=Second"});
    server.pactl({"set-default-source", "second"});
    const auto microphone = [](const char* name, int index) {
        return AllOf(Field(&_ZavAudioInDevInfo::name, name), Field(&_ZavAudioInDevInfo::index, index));
    };
    for (const auto& [coreAudio, first, second] :
         {std::tuple{"0", "Second", "Microphone"}, std::tuple{"1", "Microphone", "Second"}}) {
        setHostSetting("ZAVCamera/CA_ENABLED", coreAudio);
        // Room for three, of which two must be left.
        std::vector<_ZavAudioInDevInfo> microphones(3);
        manager().listAudioInDevices(microphones);
        EXPECT_THAT(microphones, ElementsAre(microphone(first, 0), microphone(second, 1))) << coreAudio;
        EXPECT_EQ(process().core_audio_enabled(), coreAudio[0] - '0');
        manager().startPlayerAudio();
        manager().stopPlayerAudio();
    }

    qputenv("ZAV_VIRTUAL_CAMERA", "pattern");
    std::vector<ZavAVDeviceInfo> cameras;
    EXPECT_EQ(manager().listVideoDevices(cameras), 0);
    // The machine may have cameras of its own, so the virtual one need only be among those listed.
    EXPECT_THAT(cameras, Contains(FieldsAre("@device_virtual", "virtual")));
}

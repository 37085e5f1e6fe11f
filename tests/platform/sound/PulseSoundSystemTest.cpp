/*
 * Runs PulseSoundSystem against a sound server that the fixture starts, and compares sound sent
 * with sound received, sample by sample. For playback, a test writes to a stream and a SoundProbe
 * listens to the speaker's monitor; for capture, a SoundPlayback plays into "room" and the
 * microphone stream hears it. Other tests change, kill or freeze the server and watch streams,
 * volumes and device events follow. Much of this happens asynchronously, hence the polling with
 * waitUntil().
 */
#include "platform/sound/pulse/PulseSoundSystem.h"

#include "platform/ThreadPriority.h"
#include "platform/sound/SteadyTime.h"
#include "support/Sandbox.h"
#include "support/Sound.h"
#include "support/Wait.h"

#include <gmock/gmock.h>

using namespace testing;

namespace {

constexpr StreamFormat kMono{48000, 1};
constexpr int kChunkFrames = 480;
// 7680 frames, or 160 ms; a chunk is 10 ms.
constexpr int kQueueFrames = 16 * kChunkFrames;

/// Never silent, and shows every frame that is lost or put in.
Samples ramp(size_t frames)
{
    Samples samples(frames);
    // Values run from 1000 to 10972 and then repeat. The period of 9973 is not a multiple of a
    // chunk, so a lost or doubled chunk shifts the values instead of landing on equal ones.
    for (size_t i = 0; i < frames; ++i)
        samples[i] = int16_t(1000 + i % 9973);
    return samples;
}

Samples withoutSilence(Samples samples)
{
    // Takes out zeros inside the sound as well as around it, so a comparison of the result proves
    // order and completeness but says nothing about gaps.
    std::erase(samples, 0);
    return samples;
}

bool write(PlaybackStream& stream, std::span<const int16_t> samples)
{
    return stream.write(std::as_bytes(samples));
}

bool hasPlayedAll(const PlaybackStream& stream)
{
    const PlaybackPosition position = stream.position();
    return position.played == position.written;
}

class EventLog : public SoundListener {
public:
    explicit EventLog(SoundSystem& system)
        : m_system(system)
    {
        // Registered in the body, once the mutex and the list exist, since an event may come from
        // another thread right away.
        m_system.addListener(this);
    }
    ~EventLog() { m_system.removeListener(this); }

    /// Waits for these, in any order, and forgets all that has come.
    void expect(const std::vector<std::string>& wanted)
    {
        std::vector<std::string> events;
        EXPECT_TRUE(waitUntil([&] {
            const std::lock_guard lock(m_mutex);
            // Events are gathered over several polls, because the wanted ones may arrive apart.
            // Others may be among them, and those are dropped with this local list.
            events.insert(events.end(), m_events.begin(), m_events.end());
            m_events.clear();
            return Value(events, IsSupersetOf(wanted));
        })) << PrintToString(events);
    }

private:
    void onSoundEvent(const SoundEvent& event) override
    {
        // The order must follow the numeric values of the event kinds; at() throws for a value
        // beyond these three. An event without an endpoint ends in a space, as in "default out ".
        const std::array<std::string, 3> kinds{"added ", "removed ", "default "};
        const std::lock_guard lock(m_mutex);
        m_events.push_back(kinds.at(event.kind) + (event.flow == SoundFlow::Render ? "out " : "in ") +
                           event.endpointId);
    }

    SoundSystem& m_system;
    std::mutex m_mutex;
    std::vector<std::string> m_events;
};

class PulseSound : public Test {
protected:
    std::unique_ptr<PlaybackStream> openSpeaker()
    {
        return system.openPlayback({"speaker", kMono, kQueueFrames, {}});
    }

    std::unique_ptr<CaptureStream> openMicrophone(std::function<void()> onProgress = {})
    {
        // Room for 30 seconds, so that a test that reads late loses no frames.
        return system.openCapture({"mic", kMono, 30 * kMono.sampleRate, std::move(onProgress)});
    }

    std::string defaultId(SoundFlow flow) const
    {
        // An empty id means that there is no default device.
        return system.defaultEndpoint(flow).value_or(SoundEndpoint{}).id;
    }

    // Declared before the system, so the server is up when the system is constructed and still
    // there when it is destroyed.
    SoundServer server;
    PulseSoundSystem system;
};

} // namespace

TEST_F(PulseSound, ListsDevicesWithoutMonitorsAndFollowsTheirChanges)
{
    EXPECT_THAT(system.endpoints(SoundFlow::Render),
                ElementsAre(FieldsAre("speaker", "Speaker", StreamFormat{48000, 2, SampleType::Float32}),
                            Field(&SoundEndpoint::id, "room")));
    EXPECT_THAT(system.endpoints(SoundFlow::Capture), ElementsAre(FieldsAre("mic", "Microphone", _)));
    EXPECT_EQ(defaultId(SoundFlow::Render), "speaker");
    EXPECT_FALSE(system.openCapture({"speaker.monitor", kMono, kQueueFrames, {}}));

    EventLog log(system);
    // The server's default source is now a monitor. Monitors are not offered as capture devices,
    // so the default must still be "mic" at the end.
    server.pactl({"set-default-source", "room.monitor"});
    server.plugSpeaker("headset");
    server.pactl({"set-default-sink", "headset"});
    log.expect({"added out headset", "default out headset"});
    EXPECT_EQ(defaultId(SoundFlow::Render), "headset");
    EXPECT_EQ(defaultId(SoundFlow::Capture), "mic");
}

TEST_F(PulseSound, CapturesEveryFrameWithItsTime)
{
    const auto microphone = openMicrophone();
    ASSERT_TRUE(microphone && microphone->start());
    // Playing before the microphone delivers would lose the start of the sound.
    ASSERT_TRUE(waitUntil([&] { return microphone->available() > 0; }));

    const int64_t startUs = steadyTimeUs();
    const Samples sound = ramp(kMono.sampleRate);
    const SoundPlayback playback("room", sound, kMono.sampleRate);
    Samples heard;
    ASSERT_TRUE(waitUntil([&] {
        Samples chunk(kChunkFrames);
        while (microphone->available() >= kChunkFrames) {
            const CapturedBlock block = microphone->read(std::as_writable_bytes(std::span(chunk)));
            // Positions count every frame since the start, so a dropped frame would put them ahead
            // of what has been read.
            EXPECT_EQ(block.position, heard.size());
            EXPECT_LE(block.timeUs, steadyTimeUs());
            // A sink renders a little ahead of the clock.
            EXPECT_TRUE(chunk[0] == 0 || block.timeUs > startUs - 100'000);
            heard.insert(heard.end(), chunk.begin(), chunk.end());
        }
        return withoutSilence(heard).size() >= sound.size();
    }));
    EXPECT_TRUE(withoutSilence(heard) == sound);
}

TEST_F(PulseSound, PlaysWithoutGapsForAWriterThatPollsAShortQueue)
{
    favourThisThread();
    const Samples sound = ramp(kMono.sampleRate);
    const auto playsWithoutGaps = [&] {
        const SoundProbe probe("speaker.monitor", kMono.sampleRate);
        const auto speaker = openSpeaker();
        std::span<const int16_t> rest = sound;
        EXPECT_TRUE(waitUntil([&] {
            // A refused chunk stays in rest and is offered again in the next round. The sleep
            // lasts about one chunk, against a queue of sixteen.
            while (!rest.empty() && write(*speaker, rest.first(kChunkFrames)))
                rest = rest.subspan(kChunkFrames);
            speaker->start();
            std::this_thread::sleep_for(10ms);
            return rest.empty();
        }));
        EXPECT_TRUE(waitUntil([&] { return withoutSilence(probe.heard()) == sound; }));
        // The wait above ignores gaps, as withoutSilence() removes them. Here silence between the
        // first and the last sample still counts and makes the recording longer than the sound.
        return trimSilence(probe.heard()).size() == sound.size();
    };
    // No queue helps a writer that a busy machine holds up for longer than it lasts.
    // A fault spoils every take.
    EXPECT_TRUE(waitUntil(playsWithoutGaps, 90s));
}

TEST_F(PulseSound, AnUnderrunLosesNoSoundAndDoesNotMoveThePosition)
{
    const SoundProbe probe("speaker.monitor", kMono.sampleRate);
    const auto speaker = openSpeaker();
    const Samples sound = ramp(2 * kQueueFrames);
    ASSERT_TRUE(write(*speaker, std::span(sound).first(kQueueFrames)));
    EXPECT_FALSE(write(*speaker, std::span(sound).first(1))) << "the queue is full";
    ASSERT_TRUE(speaker->start());
    ASSERT_TRUE(waitUntil([&] { return hasPlayedAll(*speaker); }));
    // Leaves the stream running dry for longer than the whole queue lasts.
    runEventsFor(400ms);

    const int64_t resumedUs = steadyTimeUs();
    ASSERT_TRUE(write(*speaker, std::span(sound).last(kQueueFrames)));
    ASSERT_TRUE(waitUntil([&] { return hasPlayedAll(*speaker); }));
    // The second half lasts 160 ms. Had the position run on through the 400 ms of silence, these
    // frames would count as played almost at once, so at least 40 ms must pass.
    EXPECT_GT(steadyTimeUs() - resumedUs, kMono.durationUsOf(kQueueFrames) / 4) << "the silence was counted";
    EXPECT_TRUE(waitUntil([&] { return withoutSilence(probe.heard()) == sound; }));
}

TEST_F(PulseSound, DiscardedSoundIsNotPlayed)
{
    const SoundProbe probe("speaker.monitor", kMono.sampleRate);
    const auto speaker = openSpeaker();
    // 77 is neither silence nor a value of ramp(), so any of it that got through would spoil the
    // comparison.
    ASSERT_TRUE(write(*speaker, Samples(kQueueFrames, 77)));
    speaker->discard();

    const Samples sound = ramp(kQueueFrames);
    ASSERT_TRUE(write(*speaker, sound) && speaker->start());
    // The position must also leave out the discarded frames, or played would never catch up with
    // written.
    EXPECT_TRUE(waitUntil([&] { return withoutSilence(probe.heard()) == sound && hasPlayedAll(*speaker); }));
}

TEST_F(PulseSound, VolumesAreTheServersOwn)
{
    const struct {
        VolumeOf what;
        QString id, kind;
    } devices[] = {{VolumeOf::Speaker, "speaker", "sink"}, {VolumeOf::Microphone, "mic", "source"}};
    for (const auto& device : devices) {
        const std::string id = device.id.toStdString();
        EXPECT_TRUE(system.setLevel(device.what, id, 0.25F) && system.setMuted(device.what, id, true));
        // The space before the number keeps 125% from matching.
        EXPECT_TRUE(server.pactl({"get-" + device.kind + "-volume", device.id}).contains(" 25%"));
        EXPECT_EQ(server.pactl({"get-" + device.kind + "-mute", device.id}), "Mute: yes");

        server.pactl({"set-" + device.kind + "-volume", device.id, "150%"});
        // The server allows more than full volume; it is reported as 1.0, while setting a level
        // above 1.0 is refused.
        EXPECT_THAT(system.volume(device.what, id), Optional(FieldsAre(1.0F, true)));
        EXPECT_FALSE(system.setLevel(device.what, id, 1.5F));
        EXPECT_FALSE(system.volume(device.what, "nothing"));
    }
}

TEST_F(PulseSound, TheApplicationsVolumeHoldsForItsPresentAndLaterStreams)
{
    const auto streamsAt = [&](const char* text) {
        return server.pactl({"list", "sink-inputs"}).count(text);
    };
    // Set before any stream exists, so the level has to be remembered and applied when one opens.
    ASSERT_TRUE(system.setLevel(VolumeOf::Application, "speaker", 0.5F));
    const auto first = openSpeaker();
    const auto elsewhere = system.openPlayback({"room", kMono, kQueueFrames, {}});
    // Just one of the two streams: the level belongs to the speaker, and the stream in "room"
    // keeps its own.
    EXPECT_EQ(streamsAt(" 50%"), 1);

    ASSERT_TRUE(system.setMuted(VolumeOf::Application, "speaker", true));
    const auto second = openSpeaker();
    EXPECT_EQ(streamsAt("Mute: yes"), 2);
    EXPECT_THAT(system.volume(VolumeOf::Application, "speaker"), Optional(FieldsAre(0.5F, true)));
    // The application's level and mute leave those of the device itself untouched.
    EXPECT_THAT(system.volume(VolumeOf::Speaker, "speaker"), Optional(FieldsAre(1.0F, false)));
}

TEST_F(PulseSound, AnUnpluggedMicrophoneIsLostRatherThanMoved)
{
    std::atomic<int> progress = 0;
    EventLog log(system);
    // Stopped, so that only its loss can be told.
    const auto microphone = openMicrophone([&] { ++progress; });
    ASSERT_TRUE(microphone);

    // The microphone goes and another comes back under the same id. The open stream must stay lost
    // all the same, and not attach itself to the newcomer.
    server.plugMicrophone("speaker");
    log.expect({"removed in mic", "added in mic"});
    EXPECT_TRUE(waitUntil([&] { return progress == 1; }));
    EXPECT_TRUE(microphone->isLost());
    EXPECT_FALSE(microphone->start());
}

TEST_F(PulseSound, ADeadServerTakesItsDevicesAlongAndANewOneBringsThem)
{
    EventLog log(system);
    const auto speaker = openSpeaker();
    ASSERT_TRUE(speaker && speaker->start());

    server.kill();
    // The last event has an empty id: no default is left.
    log.expect({"removed out speaker", "removed in mic", "default out "});
    EXPECT_TRUE(speaker->isLost());
    EXPECT_FALSE(write(*speaker, ramp(kChunkFrames)));
    EXPECT_FALSE(openSpeaker());
    EXPECT_FALSE(system.volume(VolumeOf::Speaker, "speaker"));
    // A system constructed without a server comes up with no devices instead of failing.
    EXPECT_EQ(PulseSoundSystem().endpointCount(SoundFlow::Render), 0);

    server.start();
    log.expect({"added out speaker", "added in mic", "default out speaker"});
    // The return of the server does not revive an old stream; a new one has to be opened.
    EXPECT_TRUE(speaker->isLost());
    EXPECT_TRUE(openSpeaker());
}

TEST_F(PulseSound, AFrozenServerFailsCallsUntilItThaws)
{
    auto microphone = openMicrophone();
    ASSERT_TRUE(microphone && microphone->start());

    server.freeze();
    // A frozen server does not answer, so each call up to the thaw, including the stream's
    // destruction, has to give up by itself for the test to go on.
    EXPECT_FALSE(openSpeaker());
    EXPECT_FALSE(system.volume(VolumeOf::Speaker, "speaker"));
    microphone.reset();
    PulseSoundSystem latecomer;
    EXPECT_EQ(latecomer.endpointCount(SoundFlow::Render), 0);

    server.thaw();
    EXPECT_TRUE(waitUntil([&] { return system.volume(VolumeOf::Speaker, "speaker").has_value(); }));
    // The latecomer was constructed during the freeze and must find both speakers without being
    // told to try again.
    EXPECT_TRUE(waitUntil([&] { return latecomer.endpointCount(SoundFlow::Render) == 2; }));
    // The server may still carry out the request of the failed openSpeaker() after the thaw. No
    // one holds that stream any more, so it has to be removed.
    EXPECT_TRUE(waitUntil([&] {
        return server.pactl({"list", "short", "sink-inputs"}).isEmpty();
    })) << "the stream that came too late was left behind";
}

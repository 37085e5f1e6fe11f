/*
 * Checks the voice capture DSP by how far it lowers a speaker's echo in the microphone's sound.
 * Two tests run it on a sound server in real time; the others use ScriptedDsp, which hands it both
 * streams in chunks, with chosen time stamps and faults. Either way the DSP needs a successful
 * start, and then repeated calls of drain, which pull what is ready into Dsp::output. Echo is
 * measured only after the first four seconds, because the DSP has to adapt to the room.
 */
#include "platform/win32.h"

#include "support/Sandbox.h"
#include "support/ScriptedSoundSystem.h"
#include "support/Sound.h"
#include "support/Wait.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

constexpr int kRate = 16000;
constexpr int kChunkFrames = 160;
constexpr int kSettlingFrames = 4 * kRate;

Samples lecture()
{
    return speech(
        "Good morning, everybody. Today we are going to look at fractions, and at why a half is more "
        "than a third. Please open your books, and read the first exercise on page twelve aloud.",
        kRate);
}

double decibelsBelow(std::span<const int16_t> loud, std::span<const int16_t> quiet)
{
    // The floor of 0.01 keeps a silent second sound from dividing by zero. An rms of 1000 against
    // 100 gives 20 dB.
    return 20 * std::log10(rms(loud) / std::max(rms(quiet), 0.01));
}

// Takes one chunk of 10 ms, 160 frames or 320 bytes, from a call of ProcessOutput. Lengths are in
// bytes, and a length still 0 after the call means that nothing was written.
class ChunkBuffer : public ComObject<IMediaBuffer> {
public:
    HRESULT SetLength(DWORD newLength) override
    {
        length = newLength;
        return S_OK;
    }

    HRESULT GetMaxLength(DWORD* maxLength) override
    {
        *maxLength = sizeof samples;
        return S_OK;
    }

    HRESULT GetBufferAndLength(BYTE** data, DWORD* currentLength) override
    {
        *data = reinterpret_cast<BYTE*>(samples.data());
        *currentLength = length;
        return S_OK;
    }

    std::array<int16_t, kChunkFrames> samples{};
    DWORD length = 0;
};

/// The DSP as the engine sets it up, on the default devices, and all that it has given out.
class Dsp {
public:
    Dsp()
    {
        EXPECT_EQ(CoCreateInstance(CLSID_CWMAudioAEC, nullptr, CLSCTX_ALL, IID_PPV_ARGS(object.put())), S_OK);
        PROPVARIANT on;
        on.vt = VT_BOOL;
        on.boolVal = VARIANT_TRUE;
        EXPECT_EQ(set(MFPKEY_WMAAECMA_FEATURE_MODE, on), S_OK);
        EXPECT_EQ(set(MFPKEY_WMAAECMA_FEATR_NS, 0), S_OK);
    }

    HRESULT set(REFPROPERTYKEY key, const PROPVARIANT& value) const
    {
        ComPtr<IPropertyStore> properties;
        object->QueryInterface(IID_PPV_ARGS(properties.put()));
        return properties->SetValue(key, value);
    }

    HRESULT set(REFPROPERTYKEY key, LONG number) const
    {
        PROPVARIANT value;
        value.vt = VT_I4;
        value.lVal = number;
        return set(key, value);
    }

    // The format is taken by value because the media type points to it during SetOutputType. A
    // refused format is returned at once, without allocating anything.
    HRESULT start(WAVEFORMATEX format = pcmWaveFormat(kRate, 1)) const
    {
        const DMO_MEDIA_TYPE type{MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, sizeof format,
                                  reinterpret_cast<BYTE*>(&format)};
        const HRESULT result = object->SetOutputType(0, &type, 0);
        return FAILED(result) ? result : object->AllocateStreamingResources();
    }

    // Appends chunks to `output` until the DSP no longer flags more as waiting, and returns the
    // last result: S_FALSE when there was nothing to give, or the error. The buffer is new in each
    // round, so an old length cannot pass for new sound. The wrapper's status starts at zero, so a
    // failing call that sets no flag ends the loop too.
    HRESULT drain()
    {
        for (;;) {
            ChunkBuffer buffer;
            DMO_OUTPUT_DATA_BUFFER wrapper{&buffer};
            DWORD status = 0;
            const HRESULT result = object->ProcessOutput(0, 1, &wrapper, &status);
            if (buffer.length > 0)
                output.insert(output.end(), buffer.samples.begin(), buffer.samples.end());
            if (!(wrapper.dwStatus & DMO_OUTPUT_DATA_BUFFERF_INCOMPLETE))
                return result;
        }
    }

    ComPtr<IMediaObject> object;
    Samples output;
};

/// Between a speaker and the microphone.
struct Room {
    const char* name;
    int echoDelayMs = 0;
    /// The share of that delay which the speaker owns up to.
    int latencyMs = 0;
    /// How far the speaker's time stamps waver to either side.
    int jitterMs = 0;
    /// Chunks of the speaker's sound that go missing after a second.
    int lostChunks = 0;
    /// The speaker's sound comes in bursts of this many chunks.
    int burstChunks = 1;
};

class ScriptedDsp : public testing::Test {
protected:
    /// Returns by how many decibels the echo is down once the DSP has settled.
    double playThrough(const Room& room, const std::string& speakerId = "speaker")
    {
        const Samples played = lecture();
        Samples echo(played.size());
        // In frames: 80 ms are 80 * 16000 / 1000 = 1280.
        const size_t delay = room.echoDelayMs * kRate / 1000;
        // The echo is the sound at half its strength plus a weaker, inverted reflection 100 frames
        // later. Starting at delay + 100 keeps both indexes from going below zero.
        for (size_t i = delay + 100; i < echo.size(); ++i)
            echo[i] = int16_t(0.5 * played[i - delay] - 0.2 * played[i - delay - 100]);

        const auto chunkOf = [](const Samples& sound, int index) {
            return Samples(sound.begin() + index * kChunkFrames, sound.begin() + (index + 1) * kChunkFrames);
        };
        system.loopback(speakerId)->setLatencyUs(room.latencyMs * 1000);
        dsp.output.clear();
        const int chunks = int(played.size()) / kChunkFrames;
        // `now` counts the microphone's chunks and `next` the speaker's, which may lag behind when
        // they come in bursts.
        for (int now = 0, next = 0; now < chunks; ++now) {
            system.capture()->capture(chunkOf(echo, now), {.timeUs = startUs + now * 10'000});
            // With bursts of 15, chunk 0 goes out at once, then nothing until `now` is 15, when
            // chunks 1 to 15 follow together. With 1, one chunk goes out per round.
            for (; now % room.burstChunks == 0 && next <= now; ++next) {
                // The middle term runs through -1, 0 and 1, for five chunks each. A jitter of 15
                // thus shifts the stamps by -15000, 0 or 15000 microseconds.
                const int64_t timeUs = startUs + next * 10'000 + (next / 5 % 3 - 1) * room.jitterMs * 1000;
                // With 12 lost chunks, 100 to 111 are skipped. `next` still advances, so the later
                // stamps show a gap of 120 ms instead of closing up.
                if (next < 100 || next >= 100 + room.lostChunks)
                    system.loopback(speakerId)->capture(chunkOf(played, next), {.timeUs = timeUs});
            }
            EXPECT_TRUE(SUCCEEDED(dsp.drain()));
        }
        // Lets a second call go on where this one ended, so that time never runs backwards for the
        // same DSP.
        startUs += chunks * 10'000;
        EXPECT_NEAR(dsp.output.size(), played.size(), kRate / 4.0);
        return decibelsBelow(std::span(echo).subspan(kSettlingFrames),
                             std::span(dsp.output).subspan(kSettlingFrames));
    }

    // Declared before `dsp`, so that it is in place when the DSP is created and still there when
    // the DSP is released.
    ScriptedSoundSystem system;
    Dsp dsp;
    int64_t startUs = 1'000'000;
};

} // namespace

TEST(VoiceCaptureDsp, TakesTheEchoOffARealSpeaker)
{
    const SoundServer server;
    server.plugMicrophone("speaker");
    const Samples played = lecture();
    Dsp dsp;
    ASSERT_EQ(dsp.start(), S_OK);

    const SoundProbe microphone("mic", kRate);
    const SoundPlayback playback("speaker", played, kRate);
    // The wait itself drives the DSP, as its condition drains it each time. A failure ends the
    // wait early, and the checks below then find too little sound.
    ASSERT_TRUE(waitUntil([&] { return FAILED(dsp.drain()) || playback.hasEnded(); }, 60s));

    const Samples echo = microphone.heard();
    // The probe and the DSP need not have begun together, so both sounds are compared from their
    // ends. Leaving out four seconds' worth of frames skips the settling time.
    const size_t settledFrames = played.size() - kSettlingFrames;
    // last() must not be asked for more frames than there are.
    ASSERT_GT(std::min(echo.size(), dsp.output.size()), settledFrames);
    const double removed =
        decibelsBelow(std::span(echo).last(settledFrames), std::span(dsp.output).last(settledFrames));
    EXPECT_GE(removed, 25);
}

TEST(VoiceCaptureDsp, LetsAVoiceInTheRoomThrough)
{
    const SoundServer server;
    const Samples spoken = speech("May I ask a question about this?", kRate);
    Dsp dsp;
    ASSERT_EQ(dsp.start(), S_OK);

    const SoundPlayback playback("room", spoken, kRate);
    ASSERT_TRUE(waitUntil([&] {
        return FAILED(dsp.drain()) || trimSilence(dsp.output).size() > trimSilence(spoken).size() * 9 / 10;
    }));
    EXPECT_NEAR(decibelsBelow(trimSilence(spoken), trimSilence(dsp.output)), 0, 3);
}

TEST_F(ScriptedDsp, KeepsTheSpeakerInStepWithTheMicrophone)
{
    const Room rooms[] = {
        {.name = "no delay"},
        {.name = "a large hall", .echoDelayMs = 80},
        {.name = "a wireless speaker", .echoDelayMs = 260, .latencyMs = 250},
        {.name = "wavering time stamps", .echoDelayMs = 20, .jitterMs = 15},
        {.name = "lost sound", .echoDelayMs = 20, .lostChunks = 12},
        {.name = "bursts", .echoDelayMs = 20, .burstChunks = 15},
    };
    for (const Room& room : rooms) {
        // A new DSP for each room, so that none gains from what was learnt in the room before.
        dsp = {};
        ASSERT_EQ(dsp.start(), S_OK);
        const double removed = playThrough(room);
        EXPECT_GE(removed, 25) << room.name;
    }
}

TEST_F(ScriptedDsp, ChangesOverToAnotherSpeakerButStaysWithItsMicrophone)
{
    system.plug(SoundFlow::Render, "headset");
    system.plug(SoundFlow::Capture, "other");
    ASSERT_EQ(dsp.start(), S_OK);
    playThrough({"speaker"});

    // The high word chooses the speaker and the low word the microphone. Speaker 2 does not exist,
    // as there are just 0 and 1.
    EXPECT_EQ(dsp.set(MFPKEY_WMAAECMA_DEVICE_INDEXES, 2 << 16), E_NOTFOUND);
    ASSERT_EQ(dsp.set(MFPKEY_WMAAECMA_DEVICE_INDEXES, 1 << 16 | 1), S_OK);
    EXPECT_FALSE(system.loopback("speaker")->isOpen());
    // The low word asked for microphone 1, but a running DSP keeps the one that it has.
    EXPECT_FALSE(system.capture("other"));
    EXPECT_GE(playThrough({"headset", 60}, "headset"), 25);
}

TEST_F(ScriptedDsp, OutlivesItsSpeakerButNotItsMicrophone)
{
    ASSERT_EQ(dsp.start(), S_OK);
    EXPECT_EQ(dsp.drain(), S_FALSE);
    const Samples second = tone(440, kRate, 1);

    system.capture()->capture(second);
    dsp.drain();
    EXPECT_EQ(dsp.output.size(), second.size()) << "a speaker that gives nothing holds the microphone up";

    system.unplug("speaker");
    system.capture()->capture(second);
    dsp.drain();
    EXPECT_NEAR(amplitudeAt(std::span(dsp.output).last(kRate), 440, kRate), 10000, 1000);

    system.unplug("mic");
    EXPECT_EQ(dsp.drain(), AUDCLNT_E_DEVICE_INVALIDATED);
}

TEST_F(ScriptedDsp, RefusesWhatItCannotDo)
{
    EXPECT_EQ(dsp.object->AllocateStreamingResources(), DMO_E_TYPE_NOT_SET);
    EXPECT_EQ(dsp.start(pcmWaveFormat(48000, 1)), DMO_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(dsp.set(MFPKEY_WMAAECMA_SYSTEM_MODE, 2), E_NOTIMPL);
    // This overload sends the 1 as VT_I4, whereas the constructor turns the same property on with
    // a VT_BOOL.
    EXPECT_EQ(dsp.set(MFPKEY_WMAAECMA_FEATURE_MODE, 1), E_INVALIDARG);

    system.fail(ScriptedSoundSystem::Call::OpenLoopback);
    EXPECT_TRUE(FAILED(dsp.start()));
    // A start that fails halfway must not leave the microphone's stream open.
    EXPECT_EQ(system.openStreamCount(), 0);
}

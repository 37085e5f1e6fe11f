/*
 * Checks the resampler's output by measuring tones, and its refusals by the warnings they log.
 */
#include "audio/engine/base/ZavResampler.h"

#include "audio/devices/SoundFormat.h"
#include "support/LogCapture.h"
#include "support/Sound.h"

#include <gmock/gmock.h>

TEST(ZavResampler, GivesEveryChunkOfTheLeftChannelWithoutASeam)
{
    for (const int rate : kPreferredSampleRates) {
        SCOPED_TRACE(rate);
        const SoundFormat format{rate, 2};
        // The channels carry different tones, so the output tells which one it came from: 500 Hz
        // must stay at full height and 1500 Hz must vanish.
        const Samples left = tone(500, rate, 0.5);
        const Samples right = tone(1500, rate, 0.5);
        Samples stereo;
        for (size_t i = 0; i < left.size(); ++i)
            stereo.insert(stereo.end(), {left[i], right[i]});

        // One resampler serves all chunks of a rate, because the seams between chunks are what is
        // tested. A fresh one for each chunk would lose what it remembers of the last.
        ZavResampler resampler(rate, 16000, 2, 1);
        Samples mono;
        for (size_t at = 0; at < stereo.size(); at += format.chunkSamples()) {
            VoiceChunk chunk;
            ASSERT_TRUE(resampler.resample(std::span(stereo).subspan(at, format.chunkSamples()), chunk));
            mono.insert(mono.end(), chunk.begin(), chunk.end());
        }

        // The tone's period is 32 samples, so a sample that is lost or repeated shows as a difference.
        const auto settled = std::span(mono).subspan(800);
        EXPECT_NEAR(amplitudeAt(settled, 500, 16000), 10000, 50);
        EXPECT_LT(amplitudeAt(settled, 1500, 16000), 5);
        for (size_t i = 32; i < settled.size(); ++i)
            ASSERT_NEAR(settled[i], settled[i - 32], 5) << i;
    }
}

TEST(ZavResampler, FailsOnTooLittleInputAndOnFormatsThatItRefused)
{
    const struct {
        int inRate, inChannels, outChannels;
        const char* warning;
    } cases[] = {
        {48000, 1, 1, "failt to resample"},
        {16000, 1, 2, "zav resampler::do not support this case"},
        {0, 1, 1, "zav resampler::do not support this case"},
        {16000, 3, 1, "in channels is not right"},
        {16000, 0, 1, "init resampler firstly"},
    };
    for (const auto& c : cases) {
        // Captures from before the constructor runs, since a format may be refused there or only
        // when resampling. Either way resample() has to return false.
        const LogCapture log;
        PlayoutChunk out;
        EXPECT_FALSE(ZavResampler(c.inRate, 48000, c.inChannels, c.outChannels).resample(VoiceChunk{}, out));
        EXPECT_TRUE(log.contains(c.warning)) << c.warning;
    }
}

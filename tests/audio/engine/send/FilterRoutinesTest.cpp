/*
 * Runs the send path's sample routines on small inputs and compares the results with worked
 * values: the two filter sections, the soft clipper and the volume filter. All of them overwrite
 * the samples they are given, so each test looks at its own buffer afterwards. No sound server or
 * player is involved.
 */
#include "audio/engine/send/Biquad.h"
#include "audio/engine/send/VolumeFilter.h"

#include "support/Sound.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

TEST(Biquad, PassesItsBandAndIsThreeDecibelsDownAtTheCutOff)
{
    const struct {
        decltype(&BiquadHighPassInit) init;
        double hz;
        double gain;
    } cases[] = {
        {BiquadHighPassInit, 50, 0.01}, {BiquadHighPassInit, 500, 0.707}, {BiquadHighPassInit, 5000, 1},
        {BiquadLowPassInit, 50, 1},     {BiquadLowPassInit, 500, 0.707},  {BiquadLowPassInit, 5000, 0.004},
    };
    BiquadState state;
    for (const auto& row : cases) {
        const Samples input = tone(row.hz, 16000, 0.4);
        std::vector<float> samples(input.begin(), input.end());
        row.init(state, 500, 16000);
        // State carries over between these blocks of ten. The 6400 samples divide evenly, so
        // subspan never reaches past the end.
        for (size_t start = 0; start < samples.size(); start += 10)
            BiquadProcess(state, std::span(samples).subspan(start, 10));

        // Skips the first 0.2 s, while the filter still settles.
        const Samples settled(samples.begin() + 3200, samples.end());
        EXPECT_NEAR(rms(settled) / rms(input), row.gain, 0.003) << row.hz;
    }
}

TEST(SoftClip, BendsTowardsFullScale)
{
    // The expected values fit x * (2 - |x|): 0.5 * 1.5 = 0.75, and 1 stays 1.
    float samples[] = {0, 0.5, -0.5, 1};
    SoftClip(samples);
    EXPECT_THAT(samples, ElementsAre(0, 0.75, -0.75, 1));
}

TEST(VolumeFilter, ScalesFramesInPlaceAndRefusesWhatDoesNotFit)
{
    VolumeFilter filter;
    Samples frame;
    const auto apply = [&](Samples samples) {
        frame = std::move(samples);
        return filter.filter({reinterpret_cast<uint8_t*>(frame.data()), frame.size() * sizeof(int16_t)});
    };
    EXPECT_FALSE(apply({1, 2, 3, 4}));
    EXPECT_EQ(filter.volume(), -1);

    ASSERT_TRUE(filter.InitFilter(0.5, 48000, 2, AV_SAMPLE_FMT_S16, 2));
    EXPECT_TRUE(apply({1000, -2000, 30000, 0}));
    EXPECT_THAT(frame, ElementsAre(500, -1000, 15000, 0));
    EXPECT_TRUE(apply({2, 4, 6, 8}));
    EXPECT_THAT(frame, ElementsAre(1, 2, 3, 4));
    EXPECT_FALSE(apply(Samples(4000)));

    ASSERT_TRUE(filter.InitFilter(2, 16000, 1, AV_SAMPLE_FMT_S16, 2));
    EXPECT_TRUE(apply({100, 30000}));
    // 30000 * 2 = 60000 is held at 32767 instead of wrapping round.
    EXPECT_THAT(frame, ElementsAre(200, 32767));
    EXPECT_EQ(filter.volume(), 2);

    EXPECT_FALSE(filter.InitFilter(1, 16000, 1, AV_SAMPLE_FMT_S16, 0));
    EXPECT_FALSE(filter.InitFilter(1, 0, 1, AV_SAMPLE_FMT_S16, 2));
    // A failed InitFilter also ends the earlier setup, so frames are refused again.
    EXPECT_FALSE(apply({1, 2}));
}

} // namespace

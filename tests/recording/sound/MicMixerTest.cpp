#include "recording/sound/MicMixer.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

constexpr int64_t kNowUs = 1'000'000;

} // namespace

TEST(MicMixer, PairsChunksThatLieWithin50Ms)
{
    const struct {
        int64_t micAgeUs;
        int16_t mixed;
        int left;
        uint64_t stale;
    } cases[] = {
        {0, 11, 1, 0}, {50'999, 11, 1, 0}, {51'000, 1, 0, 1}, {-50'999, 11, 1, 0}, {-51'000, 1, 1, 0}};

    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.micAgeUs);
        MicMixer mixer;
        mixer.add({{10}, kNowUs - expected.micAgeUs});
        SoundChunk sound{{1}, kNowUs};
        EXPECT_TRUE(mixer.mixInto(sound));

        EXPECT_THAT(sound.samples, ElementsAre(expected.mixed));
        EXPECT_EQ(mixer.counters().left, expected.left);
        EXPECT_EQ(mixer.counters().stale, expected.stale);
    }
}

TEST(MicMixer, SkipsStaleChunksUsesEachOnceAndSaturates)
{
    MicMixer mixer;
    mixer.add({{7, 7, 7}, kNowUs - 300'000});
    mixer.add({{30000, -30000, 5}, kNowUs});

    SoundChunk first{{30000, -30000, 1}, kNowUs};
    SoundChunk second{{1, 1, 1}, kNowUs + 10'000};
    EXPECT_TRUE(mixer.mixInto(first));
    EXPECT_TRUE(mixer.mixInto(second));

    EXPECT_THAT(first.samples, ElementsAre(32767, -32768, 6));
    EXPECT_THAT(second.samples, ElementsAre(1, 1, 1));
    EXPECT_EQ(mixer.counters().used, 1);
    EXPECT_EQ(mixer.counters().oldestStaleMs, 300);
}

TEST(MicMixer, ComplainsOnceAfter3000StaleChunksInARow)
{
    MicMixer mixer;
    SoundChunk sound{{0}, kNowUs};
    const auto mixAfterStale = [&](int count) {
        for (int i = 0; i < count; ++i)
            mixer.add({{0}, 0});
        return mixer.mixInto(sound);
    };

    EXPECT_TRUE(mixAfterStale(1));
    mixer.add(sound);
    EXPECT_TRUE(mixAfterStale(0)) << "a pairing starts the count again";
    EXPECT_TRUE(mixAfterStale(3000));
    EXPECT_FALSE(mixAfterStale(1));
    EXPECT_TRUE(mixAfterStale(1));
}

TEST(MicMixer, DropsItsOldestChunksWhileTheMicrophoneRunsAheadAndComplainsInTime)
{
    MicMixer mixer;
    int64_t micUs = kNowUs + 1'000'000;
    const auto addAhead = [&](size_t count) {
        for (size_t i = 0; i < count; ++i, micUs += 10'000)
            mixer.add({{1}, micUs});
    };
    SoundChunk sound{{0}, kNowUs};

    addAhead(MicMixer::kMaxQueuedChunks);
    EXPECT_TRUE(mixer.mixInto(sound));
    EXPECT_EQ(mixer.counters().stale, 0);

    addAhead(3000);
    EXPECT_TRUE(mixer.mixInto(sound));
    addAhead(1);
    EXPECT_FALSE(mixer.mixInto(sound));
    EXPECT_EQ(mixer.counters().stale, 3001);
    EXPECT_EQ(mixer.counters().left, MicMixer::kMaxQueuedChunks);
    EXPECT_THAT(sound.samples, ElementsAre(0));
}

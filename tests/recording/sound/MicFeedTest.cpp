#include "recording/sound/MicFeed.h"

#include "audio/engine/mix/ZavAudioProcess.h"

#include <gmock/gmock.h>

namespace {

constexpr int kRecordRate = 44100;
constexpr int64_t kNowUs = 5'000'000;

void push(SoundFormat format, int64_t timestampUs, bool reset = false)
{
    const std::vector<int16_t> chunk(format.chunkSamples(), 1000);
    ZavAudioProcess::instance()->pushMicData(format, chunk, timestampUs, reset);
}

} // namespace

TEST(MicFeed, ForgetsWhatItKeptWhenTheMicrophoneIsReopenedOrChangesFormat)
{
    MicFeed feed(true, [] { ADD_FAILURE(); });
    feed.listen(kRecordRate);
    const auto keptChunks = [&] {
        SoundChunk earlier{std::vector<int16_t>(441), kNowUs - 1'000'000};
        feed.mixInto(earlier);
        return feed.counters().mixer.left;
    };

    push(kVoiceFormat, kNowUs);
    push(kVoiceFormat, kNowUs);
    EXPECT_EQ(keptChunks(), 2);
    push(kVoiceFormat, kNowUs, true);
    EXPECT_EQ(keptChunks(), 1);
    push({48000, 2}, kNowUs);
    EXPECT_EQ(keptChunks(), 1);

    SoundChunk sound{std::vector<int16_t>(441), kNowUs};
    feed.mixInto(sound);
    EXPECT_NEAR(sound.samples.back(), 1000, 20);
}

TEST(MicFeed, ReportsAMicrophoneThatCannotBeResampled)
{
    int reports = 0;
    MicFeed feed(true, [&] { ++reports; });
    feed.listen(kRecordRate);
    for (int i = 0; i < 201; ++i)
        push({16000, 3}, kNowUs);
    EXPECT_EQ(reports, 1);
}

TEST(MicFeed, KeepsTheVoiceGateOpenUntilTheLastMicrophoneRecordingEnds)
{
    MicFeed older(true, {});
    MicFeed newer(true, {});
    older.listenAlone(kRecordRate, [](const SoundChunk&) {});
    newer.listenAlone(kRecordRate, [](const SoundChunk&) {});

    older.stopListening();
    EXPECT_TRUE(ZavAudioProcess::instance()->isMicRecordActive());
    newer.stopListening();
    EXPECT_FALSE(ZavAudioProcess::instance()->isMicRecordActive());
}

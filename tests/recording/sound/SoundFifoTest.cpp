/*
 * Sends a counting ramp through the fifo in five chunks and checks that it comes back whole and in
 * order, in frames with the right timestamps.
 */
#include "recording/sound/SoundFifo.h"

#include "recording/sound/RecordingEncoder.h"

#include <gmock/gmock.h>

#include <numeric>
#include <span>

TEST(SoundFifo, CutsChunksIntoStampedFramesAndLosesNoSample)
{
    RecordingEncoder encoder(AV_CODEC_ID_AAC);
    ASSERT_TRUE(encoder.open(false));
    SoundFifo fifo;
    ASSERT_TRUE(fifo.open(encoder.format()));

    int16_t nextIn = 0;
    for (const int64_t timestampUs : {100'000, 110'000, 120'000, 130'000, 500'000}) {
        SoundChunk chunk{std::vector<int16_t>(441), timestampUs};
        std::iota(chunk.samples.begin(), chunk.samples.end(), nextIn);
        nextIn += 441;
        fifo.write(chunk);
    }

    int nextOut = 0;
    // 441 samples per 10'000 µs make 44,100 a second, so the second frame starts 1024 samples, or
    // 23'220 µs, after the first. The third starts at sample 2048, 284 samples into the fifth
    // chunk: 500'000 + 6'440.
    for (const auto& [samples, pts] : {std::pair{1024, 100'000}, {1024, 123'220}, {157, 506'440}}) {
        AVFrame& frame = encoder.frame();
        fifo.read(frame);
        ASSERT_EQ(frame.nb_samples, samples);
        EXPECT_EQ(frame.pts, pts);
        for (const float sample : std::span(reinterpret_cast<const float*>(frame.data[0]), samples))
            ASSERT_EQ(sample * 32768, nextOut++);
    }
    EXPECT_EQ(fifo.size(), 0);
}

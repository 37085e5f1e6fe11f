/*
 * Checks a ring of samples that a writer fills and a reader drains, and the time of the reader's
 * last call, which counts even when it gets nothing.
 */
#include "audio/engine/ownplayout/PlayoutHandOver.h"

#include <gmock/gmock.h>

#include <vector>

namespace {

std::vector<int16_t> takeAll(PlayoutHandOver& handOver, int64_t nowMs)
{
    // Larger than the ring, then cut to what came.
    std::vector<int16_t> out(16);
    out.resize(handOver.take(out, nowMs));
    return out;
}

} // namespace

TEST(PlayoutHandOver, KeepsTheNewestOfWhatDoesNotFitAcrossTheEndOfItsRing)
{
    PlayoutHandOver handOver(4, 100);
    EXPECT_EQ(handOver.lastDemandMs(), 100);
    handOver.put(std::vector<int16_t>{1, 2, 3});
    std::vector<int16_t> two(2);
    EXPECT_EQ(handOver.take(two, 110), 2U);
    EXPECT_THAT(two, testing::ElementsAre(1, 2));

    // With 3 still queued these make five, so 3 is dropped.
    handOver.put(std::vector<int16_t>{4, 5, 6, 7});
    EXPECT_EQ(handOver.size(), 4U);
    EXPECT_THAT(takeAll(handOver, 120), testing::ElementsAre(4, 5, 6, 7));

    // Longer than the whole ring: 8 and 9 never get in.
    handOver.put(std::vector<int16_t>{8, 9, 10, 11, 12, 13});
    EXPECT_THAT(takeAll(handOver, 130), testing::ElementsAre(10, 11, 12, 13));
    EXPECT_THAT(takeAll(handOver, 140), testing::IsEmpty());
    EXPECT_EQ(handOver.lastDemandMs(), 140);
}

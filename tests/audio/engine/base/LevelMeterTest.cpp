/*
 * Feeds windows of two blocks: the first block gives no level, the second gives the level of both.
 */
#include "audio/engine/base/LevelMeter.h"

#include <gmock/gmock.h>

TEST(LevelMeter, ReportsEachWindowByItself)
{
    // Loud comes before quiet, so anything carried over from the last window would raise the next
    // level. -32768 has no positive counterpart in 16 bits and must still read as full scale.
    const std::pair<int16_t, float> cases[] = {{-32768, 1.0F}, {3277, 0.5604F}, {100, 0.0F}, {0, 0.0F}};

    LevelMeter meter(2);
    for (const auto& [sample, level] : cases) {
        const std::vector<int16_t> block(320, sample);
        EXPECT_EQ(meter.add(block), std::nullopt);
        EXPECT_NEAR(meter.add(block).value_or(-1), level, 0.001) << sample;
    }
}

/*
 * Pushes numbered samples into a queue of four frames at 1000 frames a second, and checks the
 * count, position, time and flags that each read returns.
 */
#include "platform/sound/CaptureQueue.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::FieldsAre;

TEST(CaptureQueue, KeepsTheNewestFramesWithTheirPositionsAndTimes)
{
    CaptureQueue queue({1000, 1}, 4);
    const auto push = [&](const std::vector<int16_t>& samples) {
        queue.push(reinterpret_cast<const std::byte*>(samples.data()), samples.size() * sizeof(int16_t));
    };
    std::array<int16_t, 3> samples{};
    const auto read = [&](int64_t nowUs) {
        return queue.read(std::as_writable_bytes(std::span(samples)), nowUs);
    };
    // Frame 10 at 110 ms puts frame 0 at 100 ms.
    queue.measure(10, 110'000);

    push({1, 2, 3});
    EXPECT_THAT(read(200'000), FieldsAre(3, 0, 100'000, false, false));

    push({4});
    queue.push(nullptr, sizeof(int16_t));
    push({6});
    EXPECT_THAT(read(102'000), FieldsAre(3, 3, 102'000, false, false)) << "never in the future";
    EXPECT_THAT(samples, ElementsAre(4, 0, 6));

    // Frames 6 to 11 arrive and only four fit, so 6 and 7 are dropped: the read starts at 8, and
    // its last flag marks the gap.
    push({7, 8, 9, 10, 11, 12});
    EXPECT_THAT(read(200'000), FieldsAre(3, 8, 108'000, false, true));
    EXPECT_THAT(samples, ElementsAre(9, 10, 11));
    EXPECT_THAT(read(200'000), FieldsAre(1, 11, 111'000, false, false));
    EXPECT_EQ(queue.available(), 0);
}

#include "video/capture/PictureClock.h"

#include <gmock/gmock.h>

#include <cmath>
#include <random>

namespace {

constexpr int64_t kBootUs = 5'000'000'000;

int64_t atPicture(double number)
{
    return kBootUs + std::llround(number * 1e6 / 15);
}

} // namespace

TEST(PictureClock, StampsAreTimesAndNotCounts)
{
    // When a picture was taken, in pictures, and its stamp.
    const std::vector<std::pair<double, std::optional<int64_t>>> pictures{
        {0, 0}, {1.3, 1}, {1.9, 2}, {2.1, std::nullopt}, {3.55, 3}, {4, 4}, {34.2, 34}, {35, 35}};
    PictureClock clock;
    for (const auto& [time, stamp] : pictures)
        EXPECT_EQ(clock.stamp(atPicture(time), {}), stamp) << time;

    for (int paused = 36; paused < 100; ++paused)
        clock.skipTo(atPicture(paused));
    EXPECT_EQ(clock.stamp(atPicture(100), {}), 36);
}

TEST(PictureClock, StaysWithinAPictureOfTheSoundForAnHour)
{
    for (const double pace : {0.999, 1.0, 1.001}) {
        PictureClock clock;
        std::minstd_rand random(1);
        int64_t last = -1;
        int irregular = 0;
        for (int picture = 0; picture < 15 * 3600; ++picture) {
            const double seconds = picture / 15.0;
            const auto burst = random() % 4;
            const PlayoutClock::Reading sound{static_cast<uint64_t>(seconds * pace * 100) + burst,
                                              static_cast<uint64_t>(seconds * 1000)};
            const auto stamp = clock.stamp(atPicture(picture), sound);
            irregular += stamp != last + 1;
            if (!stamp)
                continue;
            ASSERT_GT(*stamp, std::exchange(last, *stamp));
            ASSERT_NEAR(*stamp, picture * pace, 1.2) << pace;
        }
        EXPECT_LT(irregular, 60) << "0.1 % of an hour is 54 pictures to drop or skip";
    }
}

TEST(PictureClock, IgnoresAClockThatIsStaleOrHasJustStarted)
{
    // Left from a recording whose sound ran 2 s ahead; then restarted, with a first burst of half a second.
    PictureClock clock;
    for (uint64_t picture = 0; picture < 600; ++picture) {
        const uint64_t elapsedMs = (picture - 30) * 1000 / 15;
        const auto sound = picture < 30
                               ? PlayoutClock::Reading{360'200, 3'600'000}
                               : PlayoutClock::Reading{elapsedMs / 10 + (picture > 31) * 50, elapsedMs};
        ASSERT_EQ(clock.stamp(atPicture(picture), sound), picture);
    }
}

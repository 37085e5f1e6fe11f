/*
 * Feeds a LogThrottle with times in milliseconds and checks which occurrences get a line and how
 * many each line stands for. An empty result means that the occurrence is held back and counted
 * towards a later line. As the caller supplies the time, no test has to sleep.
 */
#include "core/LogThrottle.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

TEST(LogThrottle, LogsTheFirstThenOneLineASecondWithWhatItStoodFor)
{
    LogThrottle throttle;
    EXPECT_EQ(throttle.count(10'000), 1U);
    // These 999 calls are held back; with the one at 11'000 they make 1000.
    for (int64_t ms = 10'001; ms < 11'000; ++ms)
        EXPECT_EQ(throttle.count(ms), std::nullopt) << ms;
    EXPECT_EQ(throttle.count(11'000), 1000U);
    EXPECT_EQ(throttle.count(11'500), std::nullopt);
    // After a quiet spell the next occurrence is logged at once.
    EXPECT_EQ(throttle.count(60'000), 2U);
}

TEST(LogThrottle, CountsOneLineWhenThreadsFindItDueTogether)
{
    LogThrottle throttle;
    std::atomic<uint64_t> logged = 0;
    std::atomic<int> lines = 0;
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < 8; ++thread)
        threads.emplace_back([&] {
            for (int index = 0; index < 10'000; ++index)
                if (const auto count = throttle.count(5'000)) {
                    logged += *count;
                    ++lines;
                }
        });
    // Joins the threads, so the totals below are final.
    threads.clear();
    EXPECT_EQ(lines, 1);
    // Other threads may have counted before the one that got the line, so its share can exceed 1.
    EXPECT_GE(logged, 1U);
    // The line that comes next stands for the rest, and for itself.
    EXPECT_EQ(throttle.count(6'000).value_or(0) + logged, 80'001U);
}

TEST(LogThrottle, EndsALineWithTheCountOnlyWhenThereIsMoreThanOneAndNeverWithABlank)
{
    const LogCapture log;
    for (const uint64_t count : {1, 37})
        qWarning().noquote() << "seq =" << 7 << LogThrottle::times(count);
    EXPECT_EQ(log.lines(), QStringList({"seq = 7", "seq = 7 (the last of 37 like it)"}));
}

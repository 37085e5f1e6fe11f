#include "recording/output/WriteLedger.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::Pair;

namespace {

constexpr int kBroken = -32;

struct WriteLedgerTest : testing::Test {
    void addVideo(int count, const WriteResults& results)
    {
        for (int i = 0; i < count; ++i)
            ledger.addVideo(1000, results);
    }

    void addAudio(int count, const WriteResults& results)
    {
        for (int i = 0; i < count; ++i)
            ledger.addAudio(10, results);
    }

    std::vector<std::pair<int, int>> reports;
    WriteLedger ledger{[this](int result, int bytes) { reports.emplace_back(result, bytes); }};
};

} // namespace

TEST_F(WriteLedgerTest, ABrokenPushBesideAFileShowsOnlyInTheReports)
{
    addVideo(1, {0, 0});
    addAudio(215, {0, 0});
    addVideo(100, {0, kBroken});
    addAudio(215 + 214, {0, kBroken});

    EXPECT_THAT(reports, ElementsAre(Pair(0, 2 * (1000 + 2150)), Pair(kBroken, 2 * (100'000 + 2150))));
    EXPECT_EQ(ledger.failure(), std::nullopt);
}

TEST_F(WriteLedgerTest, The32ndVideoFailureInARowEndsTheRecordingDespiteAWorkingPush)
{
    addVideo(31, {kBroken, 0});
    addVideo(1, {0, 0});
    addVideo(31, {kBroken, 0});
    EXPECT_EQ(ledger.failure(), std::nullopt);

    addVideo(2, {kBroken, 0});
    EXPECT_EQ(ledger.failure(), ZavErrorVideoWrite);
    EXPECT_THAT(reports, ElementsAre(Pair(kBroken, 1000)));
}

TEST_F(WriteLedgerTest, The101stAudioFailureEndsTheRecordingWhateverCameBetween)
{
    addAudio(100, {std::nullopt, kBroken});
    addAudio(1, {std::nullopt, 0});
    EXPECT_EQ(ledger.failure(), std::nullopt);

    addAudio(1, {std::nullopt, kBroken});
    EXPECT_EQ(ledger.failure(), ZavErrorAudioWrite);
}

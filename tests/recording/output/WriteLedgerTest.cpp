#include "recording/output/WriteLedger.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::Pair;

namespace {

constexpr int kBroken = -32;

/// A ledger, and what it reports.
struct Books {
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

struct WriteLedgerTest : testing::Test, Books {};

} // namespace

TEST_F(WriteLedgerTest, ReportsEveryOutputAndItsBytes)
{
    addVideo(1, {0, 0});
    addAudio(215, {0, 0});
    addVideo(10, {0, kBroken});
    addAudio(215 + 214, {0, kBroken});

    EXPECT_THAT(reports, ElementsAre(Pair(0, 2 * (1000 + 2150)), Pair(kBroken, 2 * (10'000 + 2150))));
    EXPECT_EQ(ledger.failure(), std::nullopt);
}

TEST(WriteLedger, The32ndVideoFailureInARowOfEitherOutputEndsTheRecording)
{
    const struct {
        const char* broken;
        WriteResults failing;
        WriteResults working;
    } cases[] = {
        {"file beside a push", {kBroken, 0}, {0, 0}},
        {"push beside a file", {0, kBroken}, {0, 0}},
        {"file alone", {kBroken, std::nullopt}, {0, std::nullopt}},
        {"push alone", {std::nullopt, kBroken}, {std::nullopt, 0}},
    };

    for (const auto& [broken, failing, working] : cases) {
        SCOPED_TRACE(broken);
        Books test;
        test.addVideo(31, failing);
        test.addVideo(1, working);
        test.addVideo(31, failing);
        EXPECT_EQ(test.ledger.failure(), std::nullopt);

        test.addVideo(2, failing);
        EXPECT_EQ(test.ledger.failure(), ZavErrorVideoWrite);
        EXPECT_THAT(test.reports, ElementsAre(Pair(kBroken, 1000)));
    }
}

TEST_F(WriteLedgerTest, The101stAudioFailureEndsTheRecordingWhateverCameBetween)
{
    addAudio(100, {std::nullopt, kBroken});
    addAudio(1, {std::nullopt, 0});
    EXPECT_EQ(ledger.failure(), std::nullopt);

    addAudio(1, {std::nullopt, kBroken});
    EXPECT_EQ(ledger.failure(), ZavErrorAudioWrite);
}

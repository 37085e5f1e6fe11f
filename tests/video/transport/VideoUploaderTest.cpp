/*
 * Runs encoded units through the uploaders and compares the slices that SentSlices recorded. Frame
 * numbers start at 2 and advance for every processed frame, sent or not, so withheld frames show
 * up as gaps.
 */
#include "video/transport/VideoUploader.h"

#include "support/Slices.h"
#include "support/Stage.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

constexpr int kSender = 42;

void upload(VideoUploader& uploader, const QByteArray& unit)
{
    VideoPacket vp(*VideoPacket(bytesOf(unit)).packet(), 15);
    // The five-byte key unit serves as a prefix that marks longer key units too.
    vp.packet()->flags = unit.startsWith(keyUnit(5)) ? AV_PKT_FLAG_KEY : 0;
    // The lambda holds vp by reference, so it has to finish before this function returns.
    runOn(uploader, [&] { uploader.process(vp); });
}

std::vector<uint32_t> numbersOf(const QList<QByteArray>& slices)
{
    std::vector<uint32_t> numbers;
    for (const QByteArray& slice : slices)
        numbers.push_back(headerOf(slice).seq);
    return numbers;
}

} // namespace

TEST(VideoUploader, SendsNumberedSlicesInTheWireFormat)
{
    const SentSlices sent;
    const auto uploader = makeWorker<LiveScreenUploader>(kSender, true);

    QList<QByteArray> expected;
    uint32_t seq = 2;
    // Sizes on both sides of multiples of 1200 give 1, 1, 1, 2, 2 and 3 slices.
    for (const int bytes : {5, 1199, 1200, 2399, 2400, 2999}) {
        upload(*uploader, deltaUnit(bytes));
        expected += sliceFrame(seq++, 15, deltaUnit(bytes));
    }
    ASSERT_EQ(sent.screen(kSender), expected);
    // Pins the little-endian layout without relying on sliceFrame: frame 7, 3 slices, index 2,
    // slice size 0x04b0 or 1200.
    EXPECT_EQ(expected.last().left(12).toHex(), "0700000003000200b0045802");
    EXPECT_THAT(sent.webcam(kSender), IsEmpty());
}

TEST(VideoUploader, APauseLeavesAGapInTheNumbers)
{
    const SentSlices sent;
    const auto uploader = makeWorker<LiveWebcamUploader>(kSender, false);
    upload(*uploader, keyUnit());
    EXPECT_FALSE(uploader->isUploading());

    runOn(*uploader, [&] { uploader->resume(); });
    upload(*uploader, deltaUnit());
    EXPECT_TRUE(uploader->isUploading());
    EXPECT_THAT(numbersOf(sent.webcam(kSender)), ElementsAre(3));
}

TEST(VideoUploader, AFailedSendWithholdsAllUntilAKeyFrameGoesOut)
{
    const SentSlices sent([](const QByteArray& slice) { return headerOf(slice).index == 1 ? -5 : 1; });
    const auto uploader = makeWorker<LiveWebcamUploader>(kSender, true);
    upload(*uploader, keyUnit(4000));
    upload(*uploader, deltaUnit());

    runOn(*uploader, [&] { uploader->pause(); });
    upload(*uploader, keyUnit());
    runOn(*uploader, [&] { uploader->resume(); });
    upload(*uploader, deltaUnit());

    upload(*uploader, keyUnit());
    upload(*uploader, deltaUnit());
    // Frame 2 stops at its failed second slice, hence two entries. Delta 3 is withheld, key frame
    // 4 falls in the pause and so doesn't lift the block, and delta 5 is withheld as well. Key
    // frame 6 goes out and lets 7 follow.
    EXPECT_THAT(numbersOf(sent.webcam(kSender)), ElementsAre(2, 2, 6, 7));
}

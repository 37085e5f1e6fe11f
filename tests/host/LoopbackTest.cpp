// The senders' slices, fed back into monitors as a host's network would.

#include "Viewer.h"
#include "ZavLiveScreen.h"
#include "ZavLiveWebcam.h"
#include "support/Pictures.h"
#include "support/Sandbox.h"
#include "support/TestWindow.h"
#include "support/Wait.h"

namespace {

constexpr int kSender = 5;

/// Whether the newest image has this size, and these colours to either side of its middle.
bool shows(const QList<QImage>& images, QSize size, const QColor& left, const QColor& right)
{
    // The size is checked first, because the picture must have switched to the new output before
    // its colours mean anything, and an empty list has no last image.
    if (images.isEmpty() || images.last().size() != size)
        return false;
    const QImage& image = images.last();
    const int middle = size.width() / 2;
    // For a width of 320 this looks at columns 152 and 168, 8 pixels clear of the border where
    // compression may mix the colours, and at the outer corners.
    return hasColour(image, {0, 0}, left) && hasColour(image, {middle - 8, size.height() - 1}, left) &&
           hasColour(image, {middle + 8, 0}, right) && hasColour(image, image.rect().bottomRight(), right);
}

// A frame counts once its last slice is there: of three slices, the one with index 2. A frame
// whose slices are still being sent is not counted.
int framesIn(const QList<QByteArray>& slices)
{
    return static_cast<int>(std::ranges::count_if(
        slices, [](const QByteArray& slice) { return headerOf(slice).index + 1 == headerOf(slice).count; }));
}

void expectFFmpegDecodes(const QList<QByteArray>& slices)
{
    const QTemporaryDir directory;
    QFile file(directory.filePath("sent.h264"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(joinSlices(slices));
    // Closing writes out what is buffered, so the decoder reads the whole stream.
    file.close();
    // Only the number of pictures matters here, so they can be tiny.
    EXPECT_EQ(decodePictures(file.fileName(), {32, 24}).size(), framesIn(slices));
}

/// A display with a window of 320 x 240 at (200, 100): red on the left, blue on the right.
class ScreenLoopback : public testing::Test {
protected:
    ScreenLoopback() { window.addPatch({160, 0, 160, 240}, Qt::blue); }

    // Declared before the window, so that the display exists first and goes last.
    const DisplayServer display;
    TestWindow window{"Lesson", {200, 100, 320, 240}, Qt::red};
};

} // namespace

TEST(WebcamLoopback, ThePeerSeesTheCameraUnmirroredAtEverySize)
{
    const QTemporaryDir directory;
    showOnVirtualCamera(twoColourImage({640, 480}, Qt::red, Qt::green), directory.path());
    WebcamViewer peer;
    const SentSlices sent([](const QByteArray& slice) { return WebcamViewer::feed(slice); });

    QList<QImage> previews;
    ZavLiveWebcam camera("virtual", kSender, 320, 240, true, ZavVideoResolution(0), true, 1.0f);
    QObject::connect(&camera, &ZavLiveWebcam::imageReady, [&](const QImage& image) { previews = {image}; });
    EXPECT_TRUE(waitUntil([&] { return shows(peer.images, {320, 240}, Qt::red, Qt::green); }));
    // The sender's own preview is mirrored, so its colours are the other way round from the
    // peer's.
    EXPECT_TRUE(waitUntil([&] { return shows(previews, {320, 240}, Qt::green, Qt::red); }));

    camera.changeOutput(200, 200);
    EXPECT_TRUE(waitUntil([&] { return shows(peer.images, {200, 200}, Qt::red, Qt::green); }));
    expectFFmpegDecodes(sent.webcam(kSender));
}

TEST_F(ScreenLoopback, ThePeerSeesTheRectangleAsItChanges)
{
    ScreenViewer peer;
    const SentSlices sent([](const QByteArray& slice) { return ScreenViewer::feed(slice); });
    ZavLiveScreen screen(kSender, 200, 100, 320, 240, 1.0f);
    EXPECT_TRUE(waitUntil([&] { return shows(peer.images, {320, 240}, Qt::red, Qt::blue); }));

    window.fill(Qt::yellow);
    // The rectangle now spans x from 100 to 300 while the window starts at 200: its left 100
    // columns show the bare black display, its right 100 the window, yellow by now.
    screen.changeOutput(100, 120, 200, 100);
    EXPECT_TRUE(waitUntil([&] { return shows(peer.images, {200, 100}, Qt::black, Qt::yellow); }));
    expectFFmpegDecodes(sent.screen(kSender));
}

TEST_F(ScreenLoopback, ALateJoinerSeesAStillPictureFromTheNextKeyFrame)
{
    constexpr uint32_t kJoinSeq = 12;
    constexpr uint32_t kKeySeq = 17;
    // Five frames beyond the key frame are fed as well, since the monitor holds frames back until
    // younger ones arrive.
    constexpr uint32_t kReleasingSeq = kKeySeq + 5;

    const SentSlices sent;
    const ZavLiveScreen screen(kSender, 200, 100, 320, 240, 1.0f);
    // The slices are only collected here, as no peer exists yet. More than 22 whole frames must
    // have been sent before the range up to 22 can be replayed.
    ASSERT_TRUE(waitUntil([&] { return framesIn(sent.screen(kSender)) > int(kReleasingSeq); }, 60s));

    // No second key frame comes, so any picture proves that the first was used.
    ScreenViewer peer;
    for (const QByteArray& slice : sent.screen(kSender)) {
        if (const uint32_t seq = headerOf(slice).seq; seq >= kJoinSeq && seq <= kReleasingSeq)
            peer.feed(slice);
    }
    EXPECT_TRUE(waitUntil([&] { return shows(peer.images, {320, 240}, Qt::red, Qt::blue); }));
    // Frames 12 to 16 refer to pictures that the peer never got, so exactly 17 - 12 = 5 are
    // dropped before the key frame.
    EXPECT_EQ(peer.statistic("packet", "noref"), kKeySeq - kJoinSeq);
}

/*
 * Drives an RGBPreviewer on its own thread with pictures of one colour and checks the images it
 * emits. The first test looks at conversion, and at which of several waiting pictures is shown.
 * The second looks at who owns the pixels, by comparing the addresses of images that were dropped
 * with that of one still held.
 */
#include "video/codec/RGBPreviewer.h"

#include "FlatPicture.h"
#include "support/Stage.h"

#include <gmock/gmock.h>

#include <memory>
#include <mutex>
#include <span>

namespace {

/// The greatest error of any component of any pixel.
int worstError(const QImage& image, QRgb colour)
{
    int worst = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (const QRgb pixel : std::span(line, image.width())) {
            // qBlue reads the lowest byte, so the shifts bring blue, green, red and alpha there in
            // turn. As qRgb gives an alpha of 255, an image with a clear alpha byte fails as well.
            for (const int shift : {0, 8, 16, 24})
                worst = std::max(worst, std::abs(qBlue(pixel >> shift) - qBlue(colour >> shift)));
        }
    }
    return worst;
}

} // namespace

TEST(RGBPreviewer, ConvertsEveryPixelOfAnySizeAndFormatIntoAnImageOfItsOwn)
{
    const struct {
        QSize size;
        AVPixelFormat format;
        std::array<uint8_t, 3> planes;
        // The planes are in the format's own order: GBRP with 10, 100, 200 means green 10, blue
        // 100, red 200. A luma of 16 stays 16 in the full range of YUVJ420P, where the limited
        // range of YUV420P would make it black.
        QRgb colour;
    } cases[] = {
        {{64, 48}, AV_PIX_FMT_YUV420P, {81, 90, 240}, qRgb(255, 0, 0)},
        {{64, 48}, AV_PIX_FMT_YUV420P, {41, 240, 110}, qRgb(0, 0, 255)},
        {{64, 48}, AV_PIX_FMT_YUVJ420P, {16, 128, 128}, qRgb(16, 16, 16)},
        {{64, 48}, AV_PIX_FMT_GBRP, {10, 100, 200}, qRgb(200, 10, 100)},
        {{64, 48}, AV_PIX_FMT_GRAY8, {77}, qRgb(77, 77, 77)},
        {{72, 48}, AV_PIX_FMT_YUV420P, {81, 90, 240}, qRgb(255, 0, 0)},
        {{70, 48}, AV_PIX_FMT_YUV420P, {41, 240, 110}, qRgb(0, 0, 255)},
        {{65, 49}, AV_PIX_FMT_YUV444P, {145, 54, 34}, qRgb(0, 255, 0)},
        {{2, 2}, AV_PIX_FMT_YUV420P, {81, 90, 240}, qRgb(255, 0, 0)},
    };
    const auto previewer = makeWorker<RGBPreviewer>();
    const Emitted<QImage> images(previewer.get(), &RGBPreviewer::imageReady);
    for (const auto& c : cases) {
        // All three calls belong in one task, so that the second picture arrives while the first
        // still waits. The empty frame at the end must not displace the picture before it.
        runOn(*previewer, [&] {
            previewer->process(flatPicture({16, 16})); // Overtaken by the next.
            previewer->process(flatPicture(c.size, 0, c.format, c.planes));
            previewer->process(VideoFrame());
        });
    }

    ASSERT_EQ(images.count(), std::ssize(cases));
    for (int index = 0; index < images.count(); ++index) {
        SCOPED_TRACE(index);
        const QImage image = images.all()[index];
        EXPECT_EQ(image.size(), cases[index].size);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_LE(worstError(image, cases[index].colour), 4);
    }
}

TEST(RGBPreviewer, ReusesThePixelsOfImagesThatAreGoneButNeverOfOnesThatAreKept)
{
    const auto previewer = makeWorker<RGBPreviewer>();
    struct Shown {
        std::mutex mutex;
        QImage kept;
        std::vector<const uchar*> droppedPixels;
    };
    // The slot holds a share of this state, which therefore lives as long as the connection does.
    // The slot runs on the previewer's thread, hence the mutex.
    const auto shown = std::make_shared<Shown>();
    QObject::connect(previewer.get(), &RGBPreviewer::imageReady, [shown](const QImage& image) {
        const std::lock_guard lock(shown->mutex);
        // The first image, the red one, shares its pixels with this copy from here on. Of later
        // images only the address is noted, so nothing here holds on to their pixels.
        if (shown->kept.isNull())
            shown->kept = image;
        else
            shown->droppedPixels.push_back(image.constBits());
    });

    const QSize size(64, 48);
    runOn(*previewer, [&] { previewer->process(flatPicture(size, 0, AV_PIX_FMT_YUV420P, {81, 90, 240})); });
    // Each picture gets a task of its own, as pictures that wait together would give a single
    // image.
    for (int picture = 0; picture < 3; ++picture)
        runOn(*previewer, [&] {
            previewer->process(flatPicture(size, 0, AV_PIX_FMT_YUV420P, {41, 240, 110}));
        });

    const std::lock_guard lock(shown->mutex);
    ASSERT_EQ(shown->droppedPixels.size(), 3U);
    EXPECT_LE(worstError(shown->kept, qRgb(255, 0, 0)), 4);
    EXPECT_NE(shown->droppedPixels[0], shown->kept.constBits());
    EXPECT_EQ(shown->droppedPixels[1], shown->droppedPixels[0]);
    EXPECT_EQ(shown->droppedPixels[2], shown->droppedPixels[0]);
}

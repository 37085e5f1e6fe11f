#include "ZavFrontCamera.h"
#include "ZavLiveScreen.h"
#include "ZavLiveWebcam.h"

#include "support/LogCapture.h"
#include "support/Pictures.h"
#include "support/Sandbox.h"
#include "support/Slices.h"
#include "support/Stage.h"
#include "support/TestWindow.h"
#include "support/Wait.h"

#include <QDir>
#include <QTemporaryFile>

#include <gmock/gmock.h>

#include <climits>
#include <cmath>

namespace {

constexpr int kSender = 7;

/// Whether an image has this size, and these colours near its left and right edges.
bool shows(const QImage& image, QSize size, const QColor& left, const QColor& right)
{
    const int middle = size.height() / 2;
    return image.size() == size && hasColour(image, {2, middle}, left) &&
           hasColour(image, {size.width() - 3, middle}, right);
}

bool waitForImage(const Emitted<QImage>& images, QSize size, const QColor& left, const QColor& right)
{
    return waitUntil([&] { return images.count() > 0 && shows(images.last(), size, left, right); });
}

/// The newest picture that a peer would see; null while there is none.
QImage lastSentPicture(QList<QByteArray> slices)
{
    while (!slices.isEmpty() && headerOf(slices.last()).index + 1 != headerOf(slices.last()).count)
        slices.removeLast();
    if (slices.isEmpty())
        return {};

    // From the last sequence parameter set on, the stream has one size.
    const QByteArray stream = joinSlices(slices);
    QTemporaryFile file(QDir::temp().filePath("XXXXXX.h264"));
    file.open();
    file.write(stream.mid(stream.lastIndexOf(QByteArray::fromHex("0000000167"))));
    file.close();
    return decodePictures(file.fileName()).back();
}

/// A camera of 640 x 480 that sees red on the left and blue on the right.
class CameraFacades : public testing::Test {
protected:
    CameraFacades()
    {
        showOnVirtualCamera(twoColourImage({640, 480}, Qt::red, Qt::blue), m_directory.path());
    }

    const QTemporaryDir m_directory;
    const SentSlices m_sent;
};

} // namespace

TEST_F(CameraFacades, TheFrontCameraMirrorsAndCropsToTheCentre)
{
    QImage scene = twoColourImage({640, 480}, Qt::red, Qt::blue);
    for (int pixel = 0; pixel < 100 * 480; ++pixel)
        scene.setPixelColor(pixel % 100, pixel / 100, Qt::green);
    showOnVirtualCamera(scene, m_directory.path());

    ZavFrontCamera camera("virtual", 321, 241);
    const Emitted<QImage> images(&camera, &ZavFrontCamera::imageReady);
    EXPECT_TRUE(waitForImage(images, {320, 240}, Qt::blue, Qt::green));
    camera.changeOutput(100, 200);
    EXPECT_TRUE(waitForImage(images, {100, 200}, Qt::blue, Qt::red));
}

TEST_F(CameraFacades, OnlyThePreviewIsMirrored)
{
    ZavLiveWebcam camera("virtual", kSender, 160, 120, true, ZavResolutionSD, true, 1);
    const Emitted<QImage> images(&camera, &ZavLiveWebcam::imageReady);
    EXPECT_TRUE(camera.doesFlip());
    EXPECT_TRUE(waitForImage(images, {160, 120}, Qt::blue, Qt::red));
    ASSERT_TRUE(waitUntil([&] { return m_sent.webcam(kSender).size() > 5; }));
    EXPECT_TRUE(shows(lastSentPicture(m_sent.webcam(kSender)), {160, 120}, Qt::red, Qt::blue));

    camera.stopFlip();
    EXPECT_TRUE(waitForImage(images, {160, 120}, Qt::red, Qt::blue));
    EXPECT_FALSE(camera.doesFlip());
    camera.startFlip();
    EXPECT_TRUE(waitForImage(images, {160, 120}, Qt::blue, Qt::red));
}

TEST_F(CameraFacades, SlicesAreSentOnlyWhileLive)
{
    ZavLiveWebcam camera("virtual", kSender, 160, 120, false, ZavResolutionHD, false, 1.5);
    const Emitted<QImage> images(&camera, &ZavLiveWebcam::imageReady);
    const auto letPicturesPass = [&] {
        const int enough = images.count() + 5;
        return waitUntil([&] { return images.count() >= enough; });
    };
    ASSERT_TRUE(letPicturesPass());
    EXPECT_FALSE(camera.isOnLive());
    EXPECT_TRUE(m_sent.webcam(kSender).isEmpty());
    EXPECT_EQ(camera.getResolution(), ZavResolutionHD);
    EXPECT_EQ(camera.getBitrateX(), 1.5);

    camera.startLive();
    camera.setBitrateX(0.5);
    ASSERT_TRUE(waitUntil([&] { return !m_sent.webcam(kSender).isEmpty() && camera.getBitrateX() == 0.5; }));
    EXPECT_TRUE(camera.isOnLive());

    camera.stopLive();
    ASSERT_TRUE(waitUntil([&] { return !camera.isOnLive(); }));
    const int slices = m_sent.webcam(kSender).size();
    ASSERT_TRUE(letPicturesPass());
    EXPECT_EQ(m_sent.webcam(kSender).size(), slices);
}

TEST_F(CameraFacades, TheOutputShrinksToTheResolutionAndToTheCamera)
{
    const std::vector<std::tuple<ZavVideoResolution, QSize, QSize>> cases{
        {ZavResolutionSD, {1280, 720}, {640, 360}}, {ZavResolutionSD, {640, 720}, {426, 480}},
        {ZavResolutionSD, {321, 241}, {320, 240}},  {ZavResolutionHD, {1920, 1080}, {640, 360}},
        {ZavResolutionFHD, {600, 960}, {300, 480}},
    };
    for (const auto& [resolution, asked, expected] : cases) {
        SCOPED_TRACE(asked.width());
        ZavLiveWebcam camera("virtual", kSender, asked.width(), asked.height(), false, resolution, false, 1);
        const Emitted<QImage> images(&camera, &ZavLiveWebcam::imageReady);
        EXPECT_TRUE(waitForImage(images, expected, Qt::red, Qt::blue));

        camera.changeOutput(2000, 1000);
        EXPECT_TRUE(waitForImage(images, {640, 320}, Qt::red, Qt::blue));
    }
}

TEST_F(CameraFacades, ASmallCameraIsNeverScaledUp)
{
    const QTemporaryDir directory;
    showOnVirtualCamera(twoColourImage({424, 240}, Qt::red, Qt::blue), directory.path());
    ZavLiveWebcam camera("virtual", kSender, 640, 480, false, ZavResolutionSD, false, 1);
    const Emitted<QImage> images(&camera, &ZavLiveWebcam::imageReady);
    EXPECT_TRUE(waitForImage(images, {320, 240}, Qt::red, Qt::blue))
        << images.last().size().width() << " x " << images.last().size().height();
}

TEST_F(CameraFacades, SenselessSizesAndMultipliersCanBeMended)
{
    for (const float bitrateX : {0.0f, -1.0f, NAN, INFINITY}) {
        ZavLiveWebcam camera("virtual", kSender, 0, 0, true, ZavResolutionSD, false, bitrateX);
        const Emitted<QImage> images(&camera, &ZavLiveWebcam::imageReady);
        for (const QSize size : {QSize(INT_MAX, -1), QSize(INT_MIN, 0), QSize(INT_MAX, 1), QSize(0, 100)}) {
            camera.changeOutput(size.width(), size.height());
            runEventsFor(70ms);
        }
        camera.changeOutput(64, 48);
        ASSERT_TRUE(waitForImage(images, {64, 48}, Qt::red, Qt::blue));

        const int slices = m_sent.webcam(kSender).size();
        camera.setBitrateX(1);
        EXPECT_TRUE(waitUntil([&] { return m_sent.webcam(kSender).size() > slices + 2; })) << bitrateX;
    }
}

TEST_F(CameraFacades, ACameraThatStopsGivingPicturesIsAFailure)
{
    ZavLiveWebcam camera("virtual", kSender, 64, 48, true, ZavResolutionSD, false, 1);
    const Emitted<QImage> images(&camera, &ZavLiveWebcam::imageReady);
    int failures = 0;
    QObject::connect(&camera, &ZavLiveWebcam::failed, [&] { ++failures; });
    ASSERT_TRUE(waitUntil([&] { return images.count() > 0; }));
    EXPECT_EQ(failures, 0);

    QFile::remove(qgetenv("ZAV_VIRTUAL_CAMERA"));
    EXPECT_TRUE(waitUntil([&] { return failures > 0; }));
}

TEST(ZavLiveScreen, SendsItsRectangleUntilTheDisplayIsGone)
{
    DisplayServer display;
    TestWindow window("Slide", {100, 200, 200, 100}, Qt::red);
    window.addPatch({100, 0, 100, 100}, Qt::blue);
    const SentSlices sent;
    const auto waitForPicture = [&](QSize size, const QColor& left, const QColor& right) {
        return waitUntil([&] { return shows(lastSentPicture(sent.screen(kSender)), size, left, right); });
    };

    ZavLiveScreen screen(kSender, 100, 200, 201, 101, 2);
    int failures = 0;
    QObject::connect(&screen, &ZavLiveScreen::failed, [&] { ++failures; });
    EXPECT_TRUE(waitForPicture({200, 100}, Qt::red, Qt::blue));
    screen.changeOutput(250, 200, 100, 60);
    screen.setBitrateX(3);
    EXPECT_TRUE(waitForPicture({100, 60}, Qt::blue, Qt::black));
    EXPECT_EQ(screen.getBitrateX(), 3);
    EXPECT_EQ(failures, 0);

    display.kill();
    EXPECT_TRUE(waitUntil([&] { return failures > 0; }));
}

TEST(ZavLiveScreen, ARectangleTooSmallToEncodeFailsOnceWithOneLine)
{
    const DisplayServer display;
    for (const int side : {2, 3}) {
        const LogCapture log;
        const SentSlices sent;
        ZavLiveScreen screen(kSender, 0, 0, side, side, 1);
        int failures = 0;
        QObject::connect(&screen, &ZavLiveScreen::failed, [&] { ++failures; });
        ASSERT_TRUE(waitUntil([&] { return failures > 0; })) << side;
        runEventsFor(2s); // A dozen pictures.
        EXPECT_EQ(failures, 1) << side;
        EXPECT_EQ(log.count("[VideoEncoder] Could not open video codec"), 1) << side;
        EXPECT_EQ(log.count("[VideoEncoder] Failed"), 0) << side;
        EXPECT_TRUE(sent.screen(kSender).isEmpty()) << side;
    }
}

TEST(SendingFacades, DestroyedAtAnyMomentTheyLeaveNothingBehind)
{
    const DisplayServer display;
    qputenv("ZAV_VIRTUAL_CAMERA", "pattern");
    const int threads = threadCount();
    const int descriptors = fileDescriptorCount();

    for (const auto lifetime : {0ms, 1ms, 5ms, 20ms, 80ms, 400ms}) {
        const ZavFrontCamera front("virtual", 64, 48);
        const ZavFrontCamera absent(nullptr, 64, 48);
        const ZavLiveWebcam webcam("virtual", kSender, 64, 48, true, ZavResolutionSD, false, 1);
        const ZavLiveScreen screen(kSender, 0, 0, 64, 48, 1);
        if (lifetime > 0ms)
            runEventsFor(lifetime);
    }
    EXPECT_TRUE(waitUntil([&] { return threadCount() <= threads && fileDescriptorCount() <= descriptors; }))
        << threadCount() - threads << " threads, " << fileDescriptorCount() - descriptors << " descriptors";
}

TEST(SendingFacades, NoSendBeginsOnceTheFacadeIsGone)
{
    qputenv("ZAV_VIRTUAL_CAMERA", "pattern");
    const int threads = threadCount();
    std::atomic<int> sends = 0;
    std::atomic<bool> gone = false;
    const SentSlices sent([&](const QByteArray&) {
        ++sends;
        gone.wait(false);
        return 0;
    });

    {
        const ZavLiveWebcam webcam("virtual", kSender, 640, 480, true, ZavResolutionSD, false, 1);
        EXPECT_TRUE(waitUntil([&] { return sends == 1; }));
        runEventsFor(300ms); // Frames pile up behind the send that hangs.
    }
    gone = true;
    gone.notify_all();

    EXPECT_TRUE(waitUntil([&] { return threadCount() <= threads; }));
    EXPECT_EQ(sends, 1);
}

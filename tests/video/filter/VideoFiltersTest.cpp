/*
 * Runs the filter stages on their worker threads with drawn pictures and judges the results by the
 * colour of chosen pixels. Pictures go in as RGB frames and come back as YUV420P, which is
 * converted to an image again for the checks. For recordings, Classroom wraps the stage and feeds
 * it a white window and a two-coloured desktop, so that a pixel's colour tells which source it
 * came from. A recording keeps the size of its first picture, so tests of that size need a fresh
 * Classroom.
 */
#include "support/HostSettings.h"
#include "support/Pictures.h"
#include "support/Process.h"
#include "support/Stage.h"
#include "video/filter/LiveClassroomFilters.h"
#include "video/filter/LiveFilters.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <climits>

namespace {

// The colour that a white window takes on when the mask lies over it.
const QColor kMaskedWhite(185, 102, 102);

VideoFrame frameOf(const QImage& image, int64_t pts = 0)
{
    const ff::Frame frame(av_frame_alloc());
    frame->width = image.width();
    frame->height = image.height();
    frame->format = AV_PIX_FMT_0RGB32;
    frame->pts = pts;
    av_frame_get_buffer(frame.get(), 0);
    // Rows are copied one at a time, as a frame may pad its rows further than the image does. The
    // bytes go over unchanged, so the image has to have 32 bits a pixel.
    for (int row = 0; row < image.height(); ++row)
        std::copy_n(image.scanLine(row), image.bytesPerLine(), frame->data[0] + row * frame->linesize[0]);
    return VideoFrame(frame.get());
}

QImage imageOf(const VideoFrame& picture)
{
    const AVFrame& frame = *picture.frame();
    EXPECT_EQ(frame.format, AV_PIX_FMT_YUV420P);
    const ff::Scaler scaler(sws_getContext(frame.width, frame.height, AV_PIX_FMT_YUV420P, frame.width,
                                           frame.height, AV_PIX_FMT_RGB32, SWS_POINT, nullptr, nullptr,
                                           nullptr));
    QImage image(frame.width + 16, frame.height, QImage::Format_RGB32); // The scaler writes past a row's end.
    const std::array<uint8_t*, 4> planes{image.bits()};
    const std::array<int, 4> strides{image.bytesPerLine()};
    sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes.data(), strides.data());
    // Cuts off the 16 spare columns, so the result has the size of the frame and corner checks hit
    // real pixels.
    return image.copy(0, 0, frame.width, frame.height);
}

QImage plain(QSize size, const QColor& colour)
{
    return twoColourImage(size, colour, colour);
}

/// A recording's filter stage, driven one picture at a time.
class Classroom {
public:
    explicit Classroom(bool watermark = false, const LogoInfo& logo = {{}, {}}, const QRect& screen = {})
        : m_filters(makeWorker<LiveClassroomFilters>(1280, watermark, logo, screen.topLeft(), screen.size()))
        , m_output(m_filters.get(), &VideoFilters::frameToEncodeGot)
    {
        // The parameters are left as allocated, so the filters have to learn size and format from
        // the first picture.
        runOn(*m_filters, [&] { m_filters->changeInput(VideoDecodeCodecContext(m_unknown.get()), 15); });
    }

    void setScreen(int x, int y, int width, int height)
    {
        runOn(*m_filters, [&] { m_filters->changeOutput(x, y, width, height); });
    }

    /// What is recorded of a white window, beside a desktop that is green on the left and blue on the right.
    /// An hour passes between any two pictures, and each must come out at once, with its own time stamp.
    QImage record(QSize window)
    {
        // At 15 pictures a second, 15 * 3600 ticks are the hour between two pictures. A filter
        // that filled such a gap with repeated pictures would break the count below.
        m_pts += 15 * 3600;
        const int before = m_output.count();
        runOn(*m_filters, [&] { m_filters->process(frameOf(plain(window, Qt::white), m_pts)); });
        // The window goes in first and the desktop second, in separate tasks, and only after both
        // is one new picture expected.
        runOn(*m_filters, [&] { m_filters->processComplex(m_desktop, 1); });
        EXPECT_EQ(m_output.count(), before + 1);
        EXPECT_EQ(m_output.last().frame()->pts, m_pts);
        return imageOf(m_output.last());
    }

private:
    const ff::CodecParameters m_unknown{avcodec_parameters_alloc()};
    const VideoFrame m_desktop = frameOf(twoColourImage({800, 600}, Qt::green, Qt::blue));
    // Declared before the output, which connects to it on construction and so is also destroyed
    // before it.
    const WorkerPtr<LiveClassroomFilters> m_filters;
    const Emitted<VideoFrame> m_output;
    int64_t m_pts = 0;
};

/// Three outputs, of which the first two fail from the second picture on: they scale it to a size that no
/// picture can have.
class OversizingFilters : public VideoFilters {
private:
    QString filterDescription() const override
    {
        // The frame number n starts at 0, so the first picture keeps its own size and every later
        // one is asked to be 40000 x 40000. Without eval=frame the expressions would be worked out
        // only once, and the second picture would not fail.
        const QString oversized = "[%1] scale=w='if(gte(n,1),40000,iw)':h='if(gte(n,1),40000,ih)':eval=frame "
                                  "[oversized_%1];[oversized_%1] buffersink;";
        return "buffer=" + bufferSrcArgs() + " [in];[in] split=3 [a] [b] [c];" + oversized.arg("a") +
               oversized.arg("b") + "[c] buffersink";
    }

    // Whatever output a picture comes from, it is sent to the same signal, so the number of
    // signals is the number of outputs served.
    void dispatchFrame(const VideoFrame& frame, int) override { emit frameToPreviewGot(frame); }
};

/// Writes a file and returns the logo that it matches.
LogoInfo writeLogo(const QString& path, const QByteArray& contents)
{
    // The file is closed when this function returns, so its contents are complete before any
    // filter opens it.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    return {path, QCryptographicHash::hash(contents, QCryptographicHash::Md5).toHex()};
}

QByteArray redPicture(QSize size)
{
    return outputOf("ffmpeg", {"-f", "lavfi", "-i",
                               QString("color=red:size=%1x%2").arg(size.width()).arg(size.height()),
                               "-frames", "1", "-c", "png", "-f", "image2pipe", "-"});
}

/// A picture of one colour, which compresses to little however large it is.
QByteArray plainPng(QSize size)
{
    // One bit a pixel keeps even 3841 x 2160 at about 1 MB in memory.
    QImage image(size, QImage::Format_Mono);
    image.fill(0);
    QByteArray png;
    QBuffer buffer(&png);
    EXPECT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
    return png;
}

QByteArray redSquare()
{
    return redPicture({40, 40});
}

} // namespace

TEST(VideoFilters, OnlyTheNewestPictureIsFilteredAndAChangeInBetweenDoesNoHarm)
{
    const auto filters = makeWorker<LiveScreenFilters>(QPoint(0, 0), QSize(33, 33));
    const Emitted<VideoFrame> output(filters.get(), &VideoFilters::frameToEncodeGot);
    const QImage desktop = twoColourImage({200, 100}, Qt::red, Qt::blue);
    runOn(*filters, [] {}); // Once its thread runs.
    const int threadsBefore = threadCount();
    // Everything happens in one task, so the change of output arrives while picture 2 waits.
    // Picture 2 must come out in the new size, and neither the desktop picture 3 nor the empty
    // frame may replace it.
    runOn(*filters, [&] {
        filters->process(frameOf(desktop, 1));
        filters->process(frameOf(desktop, 2));
        filters->changeOutput(90, 0, 41, 21);
        filters->processComplex(frameOf(desktop, 3), 1);
        filters->process({});
    });

    ASSERT_EQ(output.count(), 1);
    EXPECT_EQ(output.last().frame()->pts, 2);
    const QImage cropped = imageOf(output.last());
    // The requested 41 x 21 is cut to even numbers, as YUV420P halves its chroma in both
    // directions.
    EXPECT_EQ(cropped.size(), QSize(40, 20));
    // The desktop changes colour at x = 100 and the crop starts at 90, so the edge lies at 10. The
    // points at 6 and 14 keep clear of the blurred chroma around it.
    EXPECT_TRUE(hasColour(cropped, {6, 10}, Qt::red));
    EXPECT_TRUE(hasColour(cropped, {14, 10}, Qt::blue));
    // The threads of earlier workers may still be ending.
    EXPECT_LE(threadCount(), threadsBefore);
}

TEST(VideoFilters, AnImpossibleSizeGivesNoPicturesUntilItIsMended)
{
    const auto check = [](WorkerPtr<VideoFilters> filters) {
        const Emitted<VideoFrame> output(filters.get(), &VideoFilters::frameToEncodeGot);
        for (const QSize size : {QSize(0, 0), QSize(-2, 40), QSize(40, 1), QSize(INT_MIN, INT_MIN),
                                 QSize(INT_MAX, INT_MAX), QSize(40, 40)}) {
            // Checked before each new size is set, so it covers the five impossible ones, the last
            // of them at the start of the round with 40 x 40. Only that final round may give a
            // picture.
            EXPECT_EQ(output.count(), 0);
            runOn(*filters, [&] {
                filters->changeOutput(0, 0, size.width(), size.height());
                filters->process(frameOf(plain({64, 48}, Qt::red)));
            });
        }
        EXPECT_EQ(output.count(), 1);
    };
    check(makeWorker<LiveScreenFilters>(QPoint(), QSize()));
    check(makeWorker<LiveWebcamFilters>(QSize(), false, 1.0f));
}

TEST(VideoFilters, TheCaptionIsPinkWhenSentAndGreenAndUnmirroredInThePreview)
{
    // Set before the filters are created, so that they find the caption switched on whenever they
    // read the setting.
    setHostSetting("ZAVCamera/WEBCAM_HAS_SUBTITLE", "true");
    const auto filters = makeWorker<LiveWebcamFilters>(QSize(800, 360), true, 1.5f);
    const Emitted<VideoFrame> sent(filters.get(), &VideoFilters::frameToEncodeGot);
    const Emitted<VideoFrame> shown(filters.get(), &VideoFilters::frameToPreviewGot);
    runOn(*filters, [&] { filters->process(frameOf(plain({640, 480}, Qt::black))); });

    const auto pixelsInCorner = [](const VideoFrame& picture, const char* colour) {
        const QImage image = imageOf(picture);
        int count = 0;
        // Walks over the upper left corner, 300 pixels wide and 40 high. The preview is searched
        // in the same corner as the sent picture, although only one of the two may be mirrored.
        for (int pixel = 0; pixel < 300 * 40; ++pixel)
            count += hasColour(image, {pixel % 300, pixel / 300}, colour, 50);
        return count;
    };
    EXPECT_GT(pixelsInCorner(sent.last(), "hotpink"), 100);
    EXPECT_EQ(pixelsInCorner(sent.last(), "lightgreen"), 0);
    EXPECT_GT(pixelsInCorner(shown.last(), "lightgreen"), 100);
    EXPECT_EQ(pixelsInCorner(shown.last(), "hotpink"), 0);
}

TEST(VideoFilters, EachFailingOutputIsReportedAndTheOthersAreStillServed)
{
    const auto filters = makeWorker<OversizingFilters>();
    const Emitted<VideoFrame> shown(filters.get(), &VideoFilters::frameToPreviewGot);
    const Emitted<ZavCameraError> failures(filters.get(), &Worker::failed);
    runOn(*filters, [&] { filters->process(frameOf(plain({64, 48}, Qt::red))); });
    // All three outputs deliver the first picture. Of the second only the unscaled one does, which
    // makes 4, and each of the other two reports one failure.
    EXPECT_EQ(shown.count(), 3);
    EXPECT_EQ(failures.count(), 0);

    runOn(*filters, [&] { filters->process(frameOf(plain({64, 48}, Qt::red))); });
    EXPECT_EQ(shown.count(), 4);
    EXPECT_THAT(failures.all(), testing::ElementsAre(ZavErrorFilterOutput, ZavErrorFilterOutput));
}

TEST(ClassroomFilters, TheFirstPictureFillsTheWidthAndLaterOnesAreFittedIntoItsSize)
{
    for (const auto& [window, recorded] :
         {std::pair(QSize(640, 480), QSize(1280, 960)), std::pair(QSize(333, 101), QSize(1280, 388)),
          std::pair(QSize(301, 299), QSize(1280, 1272))}) {
        const QImage picture = Classroom().record(window);
        EXPECT_EQ(picture.size(), recorded);
        EXPECT_TRUE(hasColour(picture, {0, 0}, Qt::white));
        EXPECT_TRUE(hasColour(picture, picture.rect().bottomRight(), Qt::white));
    }
    // In proportion the height would be 1280 * 700 / 2 = 448,000, so this shows the upper limit of
    // 4096.
    EXPECT_EQ(Classroom().record({2, 700}).size(), QSize(1280, 4096));

    Classroom classroom;
    classroom.record({640, 360});
    const QImage square = classroom.record({101, 101});
    // The square is enlarged to 720 x 720 and centred, with (1280 - 720) / 2 = 280 black columns
    // on each side. It covers 280 to 1000, and the points lie 10 pixels to either side of those
    // edges.
    EXPECT_TRUE(hasColour(square, {270, 360}, Qt::black));
    EXPECT_TRUE(hasColour(square, {290, 0}, Qt::white));
    EXPECT_TRUE(hasColour(square, {1010, 360}, Qt::black));
    for (const QSize window : {QSize(101, 101), QSize(1, 1), QSize(1, 700), QSize(1279, 1), QSize(1500, 900)})
        EXPECT_EQ(classroom.record(window).size(), QSize(1280, 720));
}

TEST(ClassroomFilters, TheOverlayComposesAStripAndARectangleOfTheScreen)
{
    const QTemporaryDir directory;
    // This rectangle of the screen straddles x = 400, where the desktop turns from green to blue,
    // so both colours must show up inside it.
    Classroom classroom(false, writeLogo(directory.filePath("logo.png"), redSquare()), {300, 100, 200, 200});
    const QImage composed = classroom.record({640, 480});
    EXPECT_EQ(composed.size(), QSize(1280, 720));

    // Pairs of points close in on the edges from both sides. The strip ends near y = 200, and the
    // screen's part lies between x = 490 and 790. The logo of 40 x 40 covers 20 to 60 across and
    // 660 to 700 down, which is 20 from the left and lower edges.
    const std::vector<std::pair<QPoint, QColor>> points{
        {{2, 2}, Qt::white},     {{1277, 197}, Qt::white}, {{640, 203}, Qt::black}, {{493, 263}, Qt::green},
        {{787, 657}, Qt::blue},  {{486, 400}, Qt::black},  {{794, 400}, Qt::black}, {{600, 256}, Qt::black},
        {{600, 664}, Qt::black}, {{23, 663}, Qt::red},     {{57, 697}, Qt::red},    {{16, 680}, Qt::black},
        {{40, 704}, Qt::black}};
    for (const auto& [point, colour] : points)
        EXPECT_TRUE(hasColour(composed, point, colour)) << point.x() << ", " << point.y();

    // Only 100 x 100 pixels of this rectangle lie on the desktop, all in its blue half, so the
    // corner that was green before turns blue. The huge size must not overflow when it is added to
    // the position.
    classroom.setScreen(700, 500, INT_MAX, INT_MAX);
    EXPECT_TRUE(hasColour(classroom.record({640, 480}), {493, 263}, Qt::blue)) << "partly off the screen";
}

TEST(ClassroomFilters, NoOverlayChangesTheSizeOrStopsThePictures)
{
    Classroom classroom;
    // Fixes the recording at 1280 x 960, which each layout below then has to keep.
    classroom.record({640, 480});

    // The classroom alone is white; the composed layout, here with the mask, is dark at its side.
    const std::vector<std::pair<std::array<int, 4>, bool>> rectangles{
        {{0, 0, 400, 300}, true},   {{799, 599, 100, 100}, true},       {{800, 0, 100, 100}, false},
        {{-50, -50, 99, 99}, true}, {{INT_MAX, 0, INT_MAX, 10}, false}, {{0, 0, 5000, 5000}, true},
        {{0, 0, 1, 1}, false},      {{10, 10, 100, 100}, true},         {{-1, -1, -1, -1}, false}};
    for (const auto& [r, composed] : rectangles) {
        classroom.setScreen(r[0], r[1], r[2], r[3]);
        const QImage picture = classroom.record({640, 480});
        EXPECT_EQ(picture.size(), QSize(1280, 960));
        EXPECT_EQ(hasColour(picture, {100, 600}, Qt::white), !composed) << r[0] << ", " << r[2];
    }
}

TEST(ClassroomFilters, AnyLogoPathIsOnlyAPath)
{
    const QTemporaryDir directory;
    // The names below are used without a directory in front. Otherwise the path would no longer
    // begin with something like "concat:" or "pipe:", which FFmpeg reads as a protocol.
    QDir::setCurrent(directory.path());
    const QByteArray square = redSquare();
    // The names contain what has a meaning elsewhere: quotes, commas, brackets and colons in a
    // filter description, %d and wildcards in names of image sequences, and prefixes of protocols.
    // Each must lead to the file of just that name.
    for (const char* name : {"logo.png", " it's a \\ logo:1=2 ", "a,vflip[x];[x]null.png", "'\\''.png",
                             "%d{a}*?.png", "concat:a|b", "pipe:0", "标志.png"}) {
        Classroom classroom(true, writeLogo(name, square));
        for (int picture = 0; picture < 2; ++picture) {
            const QImage stamped = classroom.record({640, 100});
            // The picture is 1280 x 200, so a logo of 40 x 40 with a margin of 20 covers 20 to 60
            // across and 140 to 180 down, and this is its centre.
            EXPECT_TRUE(hasColour(stamped, {40, 160}, Qt::red)) << name;
            EXPECT_TRUE(hasColour(stamped, {640, 100}, Qt::white)) << name;
        }
    }
}

TEST(ClassroomFilters, ALogoLargerThanThePictureIsShownWholeWithinItsMargins)
{
    // The picture is 1280 x 200, with room for 1240 x 160 within the margins. The second logo is the largest.
    const struct {
        QSize size;
        QPoint farCorner;
    } cases[] = {{{2000, 400}, {819, 179}}, {{3840, 2160}, {303, 179}}};

    const QTemporaryDir directory;
    for (const auto& [size, farCorner] : cases) {
        Classroom classroom(true, writeLogo(directory.filePath("logo.png"), redPicture(size)));
        const QImage stamped = classroom.record({640, 100});
        for (const QPoint logo : {QPoint(21, 21), farCorner - QPoint(1, 1)})
            EXPECT_TRUE(hasColour(stamped, logo, Qt::red)) << logo.x() << ", " << logo.y();
        // One point beyond each side of the logo, in the order left, right, below and above.
        // Together with the two corners they show that the logo is neither cut nor stretched into
        // its margins.
        for (const QPoint beside :
             {QPoint(10, 100), farCorner + QPoint(10, -80), QPoint(100, 190), QPoint(100, 10)})
            EXPECT_TRUE(hasColour(stamped, beside, Qt::white)) << beside.x() << ", " << beside.y();
    }
}

TEST(ClassroomFilters, ALogoThatIsNotTheRightOneGivesTheMask)
{
    const QTemporaryDir directory;
    const QString path = directory.filePath("logo.png");
    const QByteArray square = redSquare();
    const QString digest = QCryptographicHash::hash(square, QCryptographicHash::Md5).toHex();
    writeLogo(path, square);

    // The first five fail on the path or the digest, where even capital letters in the digest do
    // not pass. The last four match their digest, so they have to be turned down for their
    // contents: text, a picture cut off after 60 bytes, and one a single column wider than the
    // largest allowed. /dev/zero never ends, so reading it whole would not return.
    for (const LogoInfo& logo : {LogoInfo(path, digest.toUpper()), LogoInfo(path, {}), LogoInfo({}, {}),
                                 LogoInfo(path + ".gone", digest), LogoInfo("/dev/zero", digest),
                                 writeLogo(directory.filePath("text"), "no image"),
                                 writeLogo(directory.filePath("text.png"), "no image"),
                                 writeLogo(directory.filePath("cut.png"), square.left(60)),
                                 writeLogo(directory.filePath("huge.png"), plainPng({3841, 2160}))}) {
        Classroom classroom(true, logo);
        for (int picture = 0; picture < 2; ++picture) {
            const QImage masked = classroom.record({640, 100});
            // The corners show that the mask covers the whole picture, and the point at 40, 160
            // that no logo is stamped where one would be.
            for (const QPoint point : {QPoint(0, 0), QPoint(40, 160), QPoint(1279, 199)})
                EXPECT_TRUE(hasColour(masked, point, kMaskedWhite, 10)) << qPrintable(logo.checkedLogoPath());
        }
    }
}

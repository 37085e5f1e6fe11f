/*
 * Exercises openCaptureDevice() against a virtual camera and a display server started by the
 * tests: which names and options open, and what the packets then hold. outcome() reduces an
 * attempt to a short text, while nextPacket() and nextScreenPicture() read on from an input that
 * has opened. The virtual camera is chosen by the environment variable ZAV_VIRTUAL_CAMERA, so
 * tests set it before they list or open cameras.
 */
#include "platform/capture/CaptureDevice.h"

#include "ZavFFmpeg.h"
#include "platform/capture/Cameras.h"
#include "platform/capture/FramePacer.h"
#include "support/Pictures.h"
#include "support/Sandbox.h"
#include "support/TestWindow.h"
#include "support/Wait.h"

#include <QtEndian>

#include <gmock/gmock.h>

#include <thread>

using testing::Contains;
using testing::Field;
using testing::Not;

namespace {

using Packet = Handle<AVPacket, av_packet_free>;

/// Null when the input fails.
Packet nextPacket(VideoInput& input)
{
    Packet packet(av_packet_alloc());
    int result = 0;
    // EAGAIN only means that no picture is due yet, so the loop sleeps for as long as the input
    // asks and tries again. Any other error ends it.
    while ((result = input.read(*packet)) == AVERROR(EAGAIN))
        std::this_thread::sleep_for(input.retryDelay());
    return result == 0 ? std::move(packet) : nullptr;
}

QImage nextScreenPicture(VideoInput& input)
{
    const Packet packet = nextPacket(input);
    if (!packet)
        return {};
    // A window can change size between packets, so the size is taken from each packet's side data:
    // four bytes of flags, then width and height as little-endian 32-bit numbers at offsets 4 and
    // 8.
    const uint8_t* note = av_packet_get_side_data(packet.get(), AV_PKT_DATA_PARAM_CHANGE, nullptr);
    const QSize size(qFromLittleEndian<int32_t>(note + 4), qFromLittleEndian<int32_t>(note + 8));
    EXPECT_EQ(packet->size, size.width() * size.height() * 4);
    // This QImage only borrows the packet's memory, which is freed on return; copy() gives the
    // result pixels of its own.
    return QImage(packet->data, size.width(), size.height(), QImage::Format_RGB32).copy();
}

/// "WIDTHxHEIGHT@FPS", or "refused".
std::string outcome(const std::string& format, const std::string& name, const InputOptions& options)
{
    const auto input = openCaptureDevice(format, name, options);
    if (!input)
        return "refused";
    const VideoInput::Stream stream = input->videoStream().value();
    return QString::asprintf("%dx%d@%d", stream.parameters->width, stream.parameters->height, stream.fps)
        .toStdString();
}

InputOptions rectangle(const char* x, const char* y, const char* width, const char* height)
{
    return {{"offset_x", x}, {"offset_y", y}, {"vid_width", width}, {"vid_height", height}};
}

class CaptureDevice : public testing::Test {
protected:
    CaptureDevice() { ZavFFmpeg::registerAll(); }
};

} // namespace

TEST_F(CaptureDevice, TheVirtualCameraExistsOnlyWhenAskedFor)
{
    const auto isVirtual = Field(&CameraInfo::friendlyName, "virtual");
    // Holds only while ZAV_VIRTUAL_CAMERA is unset, and the variable belongs to the whole process.
    EXPECT_THAT(listCameras(), Not(Contains(isVirtual)));
    EXPECT_EQ(outcome("dshow", "video=virtual", {}), "refused");

    qputenv("ZAV_VIRTUAL_CAMERA", "pattern");
    ASSERT_THAT(listCameras().back(), isVirtual);
    EXPECT_EQ(outcome("dshow", "video=" + listCameras().back().alternativeName, {}), "640x480@30");
    // Here a camera is named by its index in the list. The virtual one comes last, so with three
    // cameras it would be "2".
    EXPECT_EQ(outcome("vfwcap", std::to_string(listCameras().size() - 1), {}), "640x480@30");

    qputenv("ZAV_VIRTUAL_CAMERA", "/no/such/film.mp4");
    EXPECT_EQ(outcome("dshow", "video=virtual", {}), "refused");
}

TEST_F(CaptureDevice, ACameraRefusesAModeThatItLacks)
{
    qputenv("ZAV_VIRTUAL_CAMERA", "pattern");
    // A mode has to match, not just come close: 1920*1080 and 60 frames a second are refused
    // rather than lowered to something the camera has. Without a framerate the result is 30.
    const std::vector<std::pair<InputOptions, std::string>> cases{
        {{{"video_size", "640*480"}, {"framerate", "15"}}, "640x480@15"},
        {{{"video_size", "1280*720"}}, "1280x720@30"},
        {{{"video_size", "1920*1080"}}, "refused"},
        {{{"video_size", "640*480"}, {"framerate", "60"}}, "refused"},
        {{{"video_size", "large"}}, "refused"},
    };
    for (const auto& [options, expected] : cases)
        EXPECT_EQ(outcome("dshow", "video=virtual", options), expected) << testing::PrintToString(options);
}

TEST_F(CaptureDevice, AFileIsLoopedAtItsOwnSizeAndPaceButNeverOpenedByName)
{
    const QTemporaryDir directory;
    showOnVirtualCamera(twoColourImage({64, 48}, Qt::red, Qt::blue), directory.path(), 50);
    const std::string film = qgetenv("ZAV_VIRTUAL_CAMERA").toStdString();
    // No spelling of the film's path may open it, whether bare, after "video=" or with the file
    // protocol. "virtual" also needs its "video=" prefix.
    for (const std::string& name : {film, "video=" + film, "video=file:" + film, std::string("virtual")})
        EXPECT_EQ(outcome("dshow", name, {}), "refused") << name;
    EXPECT_EQ(outcome("mp4", film, {}), "refused");
    ASSERT_EQ(outcome("dshow", "video=virtual", {}), "64x48@50");

    const auto camera = openCaptureDevice("dshow", "video=virtual", {});
    const auto start = std::chrono::steady_clock::now();
    for (int picture = 0; picture <= 25; ++picture) {
        const Packet packet = nextPacket(*camera);
        ASSERT_TRUE(packet);
        // One full plane of 64 * 48 = 3072 bytes and two quarter planes of 768 make 4608, the size
        // of a 4:2:0 picture.
        EXPECT_EQ(packet->size, 64 * 48 * 3 / 2);
    }
    // Reading 26 pictures spans 25 intervals of 20 ms, or 500 ms; the bound leaves one millisecond
    // of slack.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 499ms);
}

TEST_F(CaptureDevice, OnlyTheDesktopItsRectanglesAndExistingWindowsOpen)
{
    // Must come before DisplayServer is created, as it checks the case with no display.
    EXPECT_EQ(outcome("gdigrab", "desktop", {}), "refused") << "without a display";

    const DisplayServer display;
    const TestWindow window("Leçon 1", {10, 20, 301, 201}, Qt::red);
    // 1000 + 280 = 1280 and 600 + 120 = 720 just reach the far corner and pass, while 1001 is one
    // pixel too far. Zero width and height give the whole desktop. The sum 2147483647 + 2147483647
    // does not fit a 32-bit int; wrapped round to -2, it would seem to lie inside. Titles must
    // match in full, and the display's own name opens nothing.
    const std::vector<std::tuple<std::string, InputOptions, std::string>> cases{
        {"desktop", {{"framerate", "6"}}, "1280x720@6"},
        {"desktop", rectangle("1000", "600", "280", "120"), "280x120@30"},
        {"desktop", rectangle("0", "0", "0", "0"), "1280x720@30"},
        {"desktop", rectangle("1001", "600", "280", "120"), "refused"},
        {"desktop", rectangle("-1", "0", "100", "100"), "refused"},
        {"desktop", rectangle("100", "100", "-50", "50"), "refused"},
        {"desktop", rectangle("0", "", "100", "100"), "refused"},
        {"desktop", rectangle("2147483647", "0", "2147483647", "100"), "refused"},
        {"title=Leçon 1", {}, "301x201@30"},
        {"title=Leçon", {}, "refused"},
        {"title=", {}, "refused"},
        {"Window_Leçon 1", {}, "refused"},
        {qgetenv("DISPLAY").toStdString(), {}, "refused"},
    };
    for (const auto& [name, options, expected] : cases)
        EXPECT_EQ(outcome("gdigrab", name, options), expected) << name << testing::PrintToString(options);
}

TEST_F(CaptureDevice, AWindowIsFollowedUntilItIsGone)
{
    const DisplayServer display;
    TestWindow window("Lesson", {100, 100, 200, 100}, Qt::red);
    window.addPatch({60, 40, 10, 10}, Qt::blue);
    const auto input = openCaptureDevice("gdigrab", "title=Lesson", {{"draw_mouse", "0"}});
    ASSERT_TRUE(input);

    const auto expectPicture = [&](const char* step, QSize size, const QColor& topLeft,
                                   const QColor& bottomRight) {
        SCOPED_TRACE(step);
        const QImage picture = nextScreenPicture(*input);
        EXPECT_EQ(picture.size(), size);
        EXPECT_TRUE(hasColour(picture, {0, 0}, topLeft, 0));
        // The patch starts at (60, 40). Blue here and red one pixel up and left show that the
        // picture is not shifted even by one pixel.
        EXPECT_TRUE(hasColour(picture, {60, 40}, Qt::blue, 0));
        EXPECT_TRUE(hasColour(picture, {59, 39}, Qt::red, 0));
        EXPECT_TRUE(hasColour(picture, picture.rect().bottomRight(), bottomRight, 0));
    };
    expectPicture("at first", {200, 100}, Qt::red, Qt::red);
    window.move(700, 300);
    expectPicture("moved", {200, 100}, Qt::red, Qt::red);
    window.resize(121, 77);
    expectPicture("shrunk", {121, 77}, Qt::red, Qt::red);
    window.resize(400, 300);
    expectPicture("grown", {400, 300}, Qt::red, Qt::red);
    // On a 1280x720 desktop only the window's first 180 columns and 120 rows remain visible. The
    // picture keeps the window's size, and the rest is black.
    window.move(1100, 600);
    expectPicture("off the bottom right", {400, 300}, Qt::red, Qt::black);
    window.move(-30, -20);
    expectPicture("off the top left", {400, 300}, Qt::black, Qt::red);
    window.hide();
    // A hidden window has nothing new to show, so the last picture is expected again, black corner
    // included.
    expectPicture("minimised", {400, 300}, Qt::black, Qt::red);
    // Moved fully on screen while still hidden, so that the restored picture is red in both
    // corners and differs from the repeated one.
    window.move(0, 0);
    window.show();
    expectPicture("restored", {400, 300}, Qt::red, Qt::red);
    window.close();
    // The end must come as an error: with EAGAIN, nextPacket() would go on waiting.
    EXPECT_FALSE(nextPacket(*input));
}

TEST_F(CaptureDevice, AWindowThatIsNeverStillGoesOnBeingCaptured)
{
    const DisplayServer display;
    TestWindow window("Lesson", {0, 0, 200, 100}, Qt::red);
    const auto input = openCaptureDevice("gdigrab", "title=Lesson", {{"framerate", "200"}});
    ASSERT_TRUE(input);

    // Declared after the window and the input, so it is stopped and joined before they are
    // destroyed, even when an assertion leaves the test early.
    const std::jthread dragging([&](const std::stop_token& stop) {
        for (int step = 0; !stop.stop_requested(); ++step) {
            // The left edge runs from -40 to 39 and the width from 100 to 196. Pixel (90, 50) is
            // thus inside the window and on the desktop at every step, at column 50 or beyond.
            window.move(step % 80 - 40, 0);
            window.resize(100 + step % 97, 100);
            std::this_thread::sleep_for(2ms);
        }
    });
    for (int picture = 0; picture < 50; ++picture)
        ASSERT_TRUE(hasColour(nextScreenPicture(*input), {90, 50}, Qt::red, 0)) << picture;
}

TEST_F(CaptureDevice, AKilledDisplayIsAReadErrorAndItsPicturesOutliveTheInput)
{
    DisplayServer display;
    const TestWindow window("Lesson", {0, 0, 10, 10}, Qt::blue);
    auto input = openCaptureDevice("gdigrab", "desktop", {});
    ASSERT_TRUE(input);
    const Packet picture = nextPacket(*input);
    ASSERT_TRUE(picture);

    display.kill();
    EXPECT_FALSE(nextPacket(*input));
    input.reset();
    // The window covers the desktop's top left corner, and the first byte of a pixel is its blue.
    // Reading it after the reset requires that the packet keeps its data alive without the input.
    EXPECT_EQ(picture->data[0], 0xff);
}

TEST(FramePacer, DoesNotCatchUpOnMissedTurns)
{
    FramePacer pacer(100);
    EXPECT_TRUE(pacer.takeTurn());
    std::this_thread::sleep_for(300ms);

    const auto start = std::chrono::steady_clock::now();
    // A turn lasts 10 ms, so the pause misses about 30, and a pacer that caught up would grant all
    // 12 at once. Even if the first is due immediately and the second comes early, ten full turns
    // remain, which take 100 ms.
    for (int turns = 0; turns < 12;)
        turns += pacer.takeTurn();
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
}

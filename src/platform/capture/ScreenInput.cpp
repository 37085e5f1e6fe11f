/*
 * Opens a window, or the root window for the desktop, and hands out raw pictures of it at a steady
 * rate. The options are checked first, then the window is found, and `open` must succeed before
 * the first read, since it fills in the stream's parameters. Each read that has its turn asks anew
 * where the window is, then grabs what shows of it or repeats the last picture. Each picture
 * handed out carries its own size, because the window's may change between reads.
 */
#include "platform/capture/ScreenInput.h"

#include "platform/capture/FramePacer.h"
#include "platform/capture/WindowGrabber.h"
#include "platform/capture/X11Display.h"

#include <QString>
#include <QtEndian>

#include <array>
#include <string_view>

namespace {

constexpr std::string_view kTitlePrefix = "title=";
constexpr int kDefaultFps = 30;

/// A grab fails when the window has just moved. This many in a row, of a window at rest, are no accident.
constexpr int kMostFailedGrabs = 15;

/// X11 coordinates have 16 bits. Empty for any other text.
std::optional<int> number(const InputOptions& options, const char* key, int absent)
{
    const auto option = options.find(key);
    if (option == options.end())
        return absent;
    bool isNumber = false;
    // `toShort` refuses what does not fit: "-20" is read as -20, but "70000" and "12px" give an
    // empty result, which makes the opening fail.
    const int value = QString::fromStdString(option->second).toShort(&isNumber);
    return isNumber ? std::optional(value) : std::nullopt;
}

/// Raw pictures do not say how large they are, and any packet may be the only one that the decoder sees.
bool noteSize(AVPacket& packet, QSize size)
{
    // FFmpeg's layout for this side data: the flag, then the width and the height, each as 32 bits
    // in little-endian order.
    const std::array<int32_t, 3> note{AV_SIDE_DATA_PARAM_CHANGE_DIMENSIONS, size.width(), size.height()};
    uint8_t* const sideData = av_packet_new_side_data(&packet, AV_PKT_DATA_PARAM_CHANGE, sizeof note);
    if (sideData)
        qToLittleEndian<int32_t>(note.data(), note.size(), sideData);
    return sideData != nullptr;
}

class ScreenInput : public VideoInput {
public:
    /// Without a rectangle, it captures the whole window, whatever its size.
    ScreenInput(X11Display display, xcb_window_t window, std::optional<QRect> rectangle, int fps,
                const InputOptions& options)
        : m_display(std::move(display))
        , m_window(window)
        , m_rectangle(rectangle)
        , m_fps(fps)
        , m_pacer(fps)
        , m_grabber(window, options)
    {
    }

    bool open()
    {
        const auto placement = m_display.placement(m_window);
        if (!placement)
            return false;
        const QRect whole({}, placement->size);
        const QRect area = m_rectangle.value_or(whole);
        // A given rectangle has to lie within the window when it opens. This also turns down
        // negative offsets, since `whole` starts at 0, 0.
        if (!whole.contains(area))
            return false;

        const AVCodecParameters* format = m_grabber.aimAt(area);
        if (!format) // The window may have shrunk just now; the packets will tell its size.
            format = m_grabber.aimAt({0, 0, 1, 1});
        return format && avcodec_parameters_copy(m_parameters.get(), format) >= 0;
    }

    std::optional<Stream> videoStream() const override { return Stream{m_parameters.get(), m_fps}; }
    std::chrono::milliseconds retryDelay() const override { return m_pacer.untilNextTurn(); }

    int read(AVPacket& packet) override
    {
        // The turn is used up even if the grab below fails, so the next try comes a whole period
        // later.
        if (!m_pacer.takeTurn())
            return AVERROR(EAGAIN);
        const auto placement = m_display.placement(m_window);
        if (!placement)
            return AVERROR(EIO);

        // Both rectangles count from the window's own corner. If an 800x600 window hangs 200
        // pixels over the left edge of the screen, `area` is all of it and `visible` is 600x600 at
        // 200, 0.
        const QRect area = m_rectangle.value_or(QRect({}, placement->size));
        const QRect visible = area & placement->onScreen;
        // Another visible part means that the window has moved or changed its size, which excuses
        // the failures so far.
        if (std::exchange(m_visible, visible) != visible)
            m_failedGrabs = 0;

        if (visible.isEmpty())
            return repeatLastPicture(area.size(), packet);
        // The first 14 failures in a row ask the caller to try again, and the 15th ends the input:
        // after about half a second at 30 fps.
        if (!m_grabber.grab(area, visible, packet))
            return ++m_failedGrabs < kMostFailedGrabs ? AVERROR(EAGAIN) : AVERROR(EIO);
        m_failedGrabs = 0;
        return remember(area.size(), packet);
    }

private:
    int repeatLastPicture(QSize size, AVPacket& packet)
    {
        // There is no data until a first picture has been remembered. A later repeat has the size
        // noted with that picture, even if the window has another by now.
        if (m_lastPicture->data)
            return av_packet_ref(&packet, m_lastPicture.get());
        // The black picture is remembered too, so it is made once and then repeated until
        // something shows.
        return WindowGrabber::makeBlack(size, m_parameters->format, packet) ? remember(size, packet)
                                                                            : AVERROR(ENOMEM);
    }

    int remember(QSize size, AVPacket& packet)
    {
        // `av_packet_ref` overwrites its target without freeing it, so the old picture has to go
        // first. The size is noted before the reference is taken, so that the kept packet has the
        // note as well.
        av_packet_unref(m_lastPicture.get());
        return noteSize(packet, size) ? av_packet_ref(m_lastPicture.get(), &packet) : AVERROR(ENOMEM);
    }

    const X11Display m_display;
    const xcb_window_t m_window;
    const std::optional<QRect> m_rectangle;
    const int m_fps;
    FramePacer m_pacer;
    WindowGrabber m_grabber;
    const Handle<AVCodecParameters, avcodec_parameters_free> m_parameters{avcodec_parameters_alloc()};
    const Handle<AVPacket, av_packet_free> m_lastPicture{av_packet_alloc()};
    // What showed at the last read; empty before the first.
    QRect m_visible;
    int m_failedGrabs = 0;
};

xcb_window_t findTarget(const X11Display& display, const std::string& name)
{
    // Without a display the root is XCB_NONE, which the caller takes as a failure, and no search
    // is tried.
    if (name == "desktop" || !display.root())
        return display.root();
    // "title=Notes" looks for "Notes"; a bare "title=" finds nothing.
    if (name.starts_with(kTitlePrefix) && name != kTitlePrefix)
        return display.findWindow(name.substr(kTitlePrefix.size()));
    return XCB_NONE;
}

} // namespace

std::unique_ptr<VideoInput> openScreenInput(const std::string& name, const InputOptions& options)
{
    const auto x = number(options, "offset_x", 0);
    const auto y = number(options, "offset_y", 0);
    const auto width = number(options, "vid_width", 0);
    const auto height = number(options, "vid_height", 0);
    const auto fps = number(options, "framerate", kDefaultFps);
    if (!x || !y || !width || !height || !fps || *width < 0 || *height < 0 || *fps <= 0)
        return nullptr;

    X11Display display;
    const xcb_window_t window = findTarget(display, name);
    if (window == XCB_NONE)
        return nullptr;

    // Without both a width and a height the rectangle is empty. The whole window is then captured,
    // and the offsets have no effect.
    const QRect rectangle(*x, *y, *width, *height);
    auto input = std::make_unique<ScreenInput>(std::move(display), window,
                                               rectangle.isEmpty() ? std::nullopt : std::optional(rectangle),
                                               *fps, options);
    return input->open() ? std::move(input) : nullptr;
}

#include "platform/capture/WindowGrabber.h"

#include "platform/capture/X11Display.h"

#include <algorithm>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

int rowBytes(int pixelFormat, int width)
{
    return av_image_get_linesize(static_cast<AVPixelFormat>(pixelFormat), width, 0);
}

} // namespace

WindowGrabber::WindowGrabber(xcb_window_t window, InputOptions options)
    : m_options(std::move(options))
{
    m_options["window_id"] = std::to_string(window);
    // The device would sleep until its own next turn, deaf to a stop. At this rate that is always past.
    m_options["framerate"] = "1000";
}

const AVCodecParameters* WindowGrabber::aimAt(const QRect& rectangle)
{
    if (!m_device || rectangle != m_aim) {
        m_aim = rectangle;
        m_options["grab_x"] = std::to_string(m_aim.x());
        m_options["grab_y"] = std::to_string(m_aim.y());
        m_options["video_size"] = std::to_string(m_aim.width()) + 'x' + std::to_string(m_aim.height());
        const std::lock_guard lock(X11Display::connectMutex);
        m_device = DemuxedInput::open("x11grab", "", m_options);
    }
    return m_device ? m_device->streams[0]->codecpar : nullptr;
}

bool WindowGrabber::grab(const QRect& area, const QRect& visible, AVPacket& packet)
{
    const AVCodecParameters* format = aimAt(visible);
    if (!format)
        return false;

    const Handle<AVPacket, av_packet_free> grabbed(av_packet_alloc());
    const int stride = rowBytes(format->format, visible.width());
    if (av_read_frame(m_device.get(), grabbed.get()) < 0 || grabbed->size < stride * visible.height()) {
        // After one failure the device gives up shared memory for good; a new one has it again.
        m_device.reset();
        return false;
    }
    if (visible == area) {
        av_packet_move_ref(&packet, grabbed.get());
        return true;
    }

    if (!makeBlack(area.size(), format->format, packet))
        return false;
    const QPoint offset = visible.topLeft() - area.topLeft();
    const int areaStride = rowBytes(format->format, area.width());
    uint8_t* const corner = packet.data + offset.y() * areaStride + rowBytes(format->format, offset.x());
    av_image_copy_plane(corner, areaStride, grabbed->data, stride, stride, visible.height());
    return true;
}

bool WindowGrabber::makeBlack(QSize size, int pixelFormat, AVPacket& packet)
{
    const auto format = static_cast<AVPixelFormat>(pixelFormat);
    if (av_new_packet(&packet, av_image_get_buffer_size(format, size.width(), size.height(), 1)) < 0)
        return false;
    std::fill_n(packet.data, packet.size, 0);
    return true;
}

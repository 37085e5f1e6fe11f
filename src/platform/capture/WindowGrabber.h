#pragma once

#include "platform/capture/VideoInput.h"
#include "platform/capture/X11Display.h"

#include <QRect>

#include <memory>

/// Takes pictures of a window through FFmpeg's x11grab, which can only grab one fixed rectangle, and only
/// while all of it is on the screen. The root window is the desktop.
class WindowGrabber {
public:
    WindowGrabber(xcb_window_t window, InputOptions options);

    /// Aims at a rectangle in the window's coordinates, and describes its pictures. Null when that fails.
    const AVCodecParameters* aimAt(const QRect& rectangle);

    /// Fills an empty packet with a raw picture of `area`, black outside `visible`, which lies within it.
    bool grab(const QRect& area, const QRect& visible, AVPacket& packet);

    /// Fills an empty packet with a raw black picture.
    static bool makeBlack(QSize size, int pixelFormat, AVPacket& packet);

private:
    InputOptions m_options;
    QRect m_aim;
    DemuxedInput::Context m_device;
};

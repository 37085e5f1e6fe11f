#pragma once

#include "core/FFmpeg.h"

#include <QMetaType>

/// One decoded picture. A copy has its own properties and shares the pixels.
class VideoFrame {
public:
    VideoFrame() = default;
    explicit VideoFrame(const AVFrame* frame);
    VideoFrame(const VideoFrame& other);
    VideoFrame(VideoFrame&&) noexcept = default;
    VideoFrame& operator=(VideoFrame other) noexcept;

    /// Null when the value is empty.
    AVFrame* frame() const { return m_frame.get(); }

private:
    ff::Frame m_frame;
};

Q_DECLARE_METATYPE(VideoFrame)

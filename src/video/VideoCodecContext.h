#pragma once

#include "core/FFmpeg.h"

#include <QMetaType>

#include <cstdint>

/// A snapshot of a stream's codec parameters that can travel through a queued signal.
class VideoCodecContext {
public:
    VideoCodecContext() = default;
    explicit VideoCodecContext(const AVCodecParameters* parameters);
    explicit VideoCodecContext(const AVCodecContext* context);
    VideoCodecContext(const VideoCodecContext& other);
    VideoCodecContext& operator=(const VideoCodecContext&) = delete;

    /// Null only in a default-constructed value; a copy of that holds an empty set.
    const AVCodecParameters* codecpar() const { return m_parameters.get(); }

private:
    ff::CodecParameters m_parameters;
};

/// The video stream that a reader found in its input.
class VideoDecodeCodecContext : public VideoCodecContext {
public:
    using VideoCodecContext::VideoCodecContext;
};

/// The stream that an encoder has opened.
class VideoEncodeCodecContext : public VideoCodecContext {
public:
    VideoEncodeCodecContext() = default;
    VideoEncodeCodecContext(const AVCodecContext* context, int64_t value64);

    int64_t value64() const { return m_value64; }

private:
    int64_t m_value64 = -1;
};

Q_DECLARE_METATYPE(VideoDecodeCodecContext)
Q_DECLARE_METATYPE(VideoEncodeCodecContext)

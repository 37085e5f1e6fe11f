#pragma once

#include "video/VideoCodecContext.h"
#include "video/VideoFrame.h"

#include <QSize>
#include <QString>

#include <algorithm>

/// What a filter graph must know of one of its inputs.
struct PictureFormat {
    QSize size;
    int pixelFormat = AV_PIX_FMT_NONE;
    int fps = -1;

    static PictureFormat of(const VideoDecodeCodecContext& stream, int fps)
    {
        const AVCodecParameters* parameters = stream.codecpar();
        return parameters ? PictureFormat{{parameters->width, parameters->height}, parameters->format, fps}
                          : PictureFormat();
    }

    static PictureFormat of(const VideoFrame& picture, int fps)
    {
        return {{picture.frame()->width, picture.frame()->height}, picture.frame()->format, fps};
    }

    /// The arguments of a "buffer" filter. A camera that does not tell its rate still gets a time base.
    QString bufferSrcArgs() const
    {
        return QString::asprintf("video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=1/1", size.width(),
                                 size.height(), pixelFormat, std::max(fps, 1));
    }

    bool operator==(const PictureFormat&) const = default;
};

/// Rounds down to what 4:2:0 pictures need.
inline QSize evenSize(QSize size)
{
    return {size.width() & ~1, size.height() & ~1};
}

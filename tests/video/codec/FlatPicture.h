#pragma once

#include "video/VideoFrame.h"

#include <QSize>

#include <array>
#include <cstring>

/// A picture with each plane filled with one value, marked as an intra picture as captured ones are.
inline VideoFrame flatPicture(QSize size, int64_t pts = 0, AVPixelFormat format = AV_PIX_FMT_YUV420P,
                              std::array<uint8_t, 3> planes = {128, 128, 128})
{
    const ff::Frame picture(av_frame_alloc());
    picture->width = size.width();
    picture->height = size.height();
    picture->format = format;
    picture->pts = pts;
    picture->pict_type = AV_PICTURE_TYPE_I;
    av_frame_get_buffer(picture.get(), 0);

    // The planes lie in order in one buffer, so each fill leaves the ones before it alone.
    const uint8_t* end = picture->buf[0]->data + picture->buf[0]->size;
    for (size_t plane = 0; plane < planes.size() && picture->data[plane]; ++plane)
        std::memset(picture->data[plane], planes[plane], end - picture->data[plane]);
    return VideoFrame(picture.get());
}

#pragma once

#include "core/FFmpeg.h"
#include "video/codec/CanvasPool.h"

#include <QImage>

/// Turns pictures of any format into RGB32 images of their size, for the host. Belongs to one thread.
class PictureConverter {
public:
    /// The pixels are the caller's to keep: no later picture is written into them. Null when the picture
    /// cannot be converted or memory is short.
    QImage convert(const AVFrame& picture);

    /// Lets go of what it keeps for the pictures to come, for a stream that has stopped.
    void letGo();

private:
    struct Layout {
        int width = 0;
        int height = 0;
        AVPixelFormat format = AV_PIX_FMT_NONE;

        bool operator==(const Layout&) const = default;
    };

    void prepareScaler(const Layout& layout);

    Layout m_layout; ///< What `m_scaler` converts from.
    ff::Scaler m_scaler;
    CanvasPool m_canvases;
};

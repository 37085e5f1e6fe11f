#pragma once

#include "core/NewestOnly.h"
#include "core/Worker.h"
#include "video/VideoFrame.h"
#include "video/codec/CanvasPool.h"

#include <QImage>

/// Turns the newest waiting picture, whatever its format, into an RGB32 image for the host.
/// Its slots run on its own thread. It never raises `failed`.
class RGBPreviewer : public Worker {
    Q_OBJECT

public:
    RGBPreviewer();
    ~RGBPreviewer() override;

public slots:
    void process(const VideoFrame& vf);

signals:
    /// The pixels are the receiver's to keep: no later picture is written into them.
    void imageReady(const QImage& image);

private:
    struct Layout {
        int width = 0;
        int height = 0;
        AVPixelFormat format = AV_PIX_FMT_NONE;

        bool operator==(const Layout&) const = default;
    };

    void convert(const AVFrame& picture);
    void prepareScaler(const Layout& layout);
    void release();

    NewestOnly<VideoFrame> m_input;
    Layout m_layout; ///< What `m_scaler` converts from.
    ff::Scaler m_scaler;
    CanvasPool m_canvases;
};

#pragma once

#include "core/NewestOnly.h"
#include "core/Worker.h"
#include "video/VideoFrame.h"
#include "video/codec/PictureConverter.h"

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
    NewestOnly<VideoFrame> m_input;
    PictureConverter m_converter;
};

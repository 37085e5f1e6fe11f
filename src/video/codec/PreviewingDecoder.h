#pragma once

#include "video/codec/PictureConverter.h"
#include "video/codec/VideoDecoder.h"

#include <QImage>

/// A decoder that also turns its pictures into RGB32 images, on the thread that decodes, where the picture
/// just decoded is still in the processor's cache: handing a 720p picture to another thread costs about a
/// third of what converting it does. Like a previewer it converts only the newest picture: none while packets
/// wait at its bounded input. It decodes a peer's stream.
class PreviewingDecoder : public VideoDecoder {
    Q_OBJECT

public:
    /// With a `neighbour`, on its thread (see `Worker`). `stream` names it in the log.
    explicit PreviewingDecoder(QString stream = "a peer's stream", Worker* neighbour = nullptr);

signals:
    /// The pixels are the receiver's to keep: no later picture is written into them.
    void imageReady(const QImage& image);

private:
    void preview(const VideoFrame& vf);
    void lettingGo() override;

    PictureConverter m_converter;
};

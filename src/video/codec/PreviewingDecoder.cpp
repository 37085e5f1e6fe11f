/*
 * Turns decoded pictures into images for display, but skips the conversion while more input waits.
 */
#include "video/codec/PreviewingDecoder.h"

PreviewingDecoder::PreviewingDecoder(QString stream, Worker* neighbour)
    : VideoDecoder(nullptr, neighbour, Source::Peer, std::move(stream))
{
    // Direct, so the conversion runs on the emitting thread, before the emit returns.
    connect(this, &VideoDecoder::decoded, this, &PreviewingDecoder::preview, Qt::DirectConnection);
}

void PreviewingDecoder::preview(const VideoFrame& vf)
{
    if (hasWaitingInput())
        return;
    if (const QImage image = m_converter.convert(*vf.frame()); !image.isNull())
        emit imageReady(image);
}

void PreviewingDecoder::lettingGo()
{
    m_converter.letGo();
}

#include "video/codec/PreviewingDecoder.h"

PreviewingDecoder::PreviewingDecoder(Worker* neighbour)
    : VideoDecoder(nullptr, neighbour, Source::Peer)
{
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

#include "video/codec/CompressedSignalVideoDecoder.h"

#include <QDebug>

CompressedSignalVideoDecoder::CompressedSignalVideoDecoder(QString stream)
    : VideoDecoder(nullptr, nullptr, Source::Local, std::move(stream))
    , m_input(*this, [this](const VideoPacket& newest) { VideoDecoder::process(newest); })
{
}

CompressedSignalVideoDecoder::~CompressedSignalVideoDecoder()
{
    qDebug("CompressedSignalVideoDecoder::~CompressedSignalVideoDecoder()");
}

void CompressedSignalVideoDecoder::process(const VideoPacket& vp)
{
    m_input.offer(vp);
}

void CompressedSignalVideoDecoder::changeInput(const VideoDecodeCodecContext& vcc)
{
    // A raw packet does not carry its size: one of the old input must not meet the new decoder.
    m_input.flush();
    VideoDecoder::changeInput(vcc);
}

/*
 * Offers each picture that has a frame to an input that keeps the newest, whose callback converts
 * it and emits any image that results.
 */
#include "video/codec/RGBPreviewer.h"

#include <QDebug>

RGBPreviewer::RGBPreviewer()
    : Worker("RGBPreviewer")
    , m_input(*this, [this](const VideoFrame& newest) {
        if (const QImage image = m_converter.convert(*newest.frame()); !image.isNull())
            emit imageReady(image);
    })
{
}

RGBPreviewer::~RGBPreviewer()
{
    qDebug("RGBPreviewer::~RGBPreviewer");
}

void RGBPreviewer::process(const VideoFrame& vf)
{
    if (vf.frame())
        m_input.offer(vf);
}

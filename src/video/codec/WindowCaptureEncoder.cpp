/*
 * Answers the base encoder's two questions: the bitrate, asked at each picture, and the codec
 * settings, asked at each opening.
 */
#include "video/codec/WindowCaptureEncoder.h"

#include <QDebug>

namespace {

constexpr int kKeyFrameIntervalSeconds = 4;

} // namespace

WindowCaptureEncoder::WindowCaptureEncoder(int fps, int timeBaseDenominator, int baseBitrate, float bitrateX)
    : VideoEncoder(fps, timeBaseDenominator, bitrateX)
    , m_baseBitrate(baseBitrate)
{
}

WindowCaptureEncoder::~WindowCaptureEncoder()
{
    qDebug("WindowCaptureEncoder::~WindowCaptureEncoder");
}

void WindowCaptureEncoder::configure(AVCodecContext& context) const
{
    setTuning(context, "animation", "veryfast");
    // Counted in pictures: at 15 fps, a key frame comes after 60 at the latest.
    context.gop_size = kKeyFrameIntervalSeconds * fps();
    context.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
}

double WindowCaptureEncoder::bitrateFor(int, int) const
{
    // 1000000 at a multiplier of 1.5 gives 1500000; a changed result reopens the codec at the next
    // picture.
    return static_cast<float>(m_baseBitrate) * getBitrateX();
}

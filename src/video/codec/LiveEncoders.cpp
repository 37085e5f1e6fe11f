/*
 * Gives the live encoders their low-delay tuning, key frame interval and a bitrate derived from
 * the picture size.
 */
#include "video/codec/LiveEncoders.h"

#include <QDebug>

#include <cmath>

namespace {

constexpr int kKeyFrameIntervalPictures = 15;

} // namespace

LiveEncoder::LiveEncoder(int fps, int timeBaseDenominator, float bitrateX)
    : VideoEncoder(fps, timeBaseDenominator, bitrateX)
{
}

void LiveEncoder::configure(AVCodecContext& context) const
{
    setTuning(context, "zerolatency", "medium");
    context.gop_size = kKeyFrameIntervalPictures;
}

double LiveEncoder::bitrateFor(int width, int height) const
{
    // With a factor of 1, 1280 x 720 has a root of 960 and gets about 355,556; 1920 x 1080 gets
    // 533,333.
    return getBitrateX() * (std::sqrt(static_cast<double>(width) * height) * 1000.0 / 2.7);
}

LiveWebcamEncoder::~LiveWebcamEncoder()
{
    qDebug("LiveWebcamEncoder::~LiveWebcamEncoder");
}

LiveScreenEncoder::~LiveScreenEncoder()
{
    qDebug("LiveScreenEncoder::~LiveScreenEncoder");
}

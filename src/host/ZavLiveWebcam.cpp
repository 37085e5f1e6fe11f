#include "ZavLiveWebcam.h"

#include "ZavFFmpeg.h"
#include "video/pipeline/LiveWebcam.h"

#include <QDebug>

#include <algorithm>

const float ZavLiveWebcam::resolutionRatio = 1;
const float ZavLiveWebcam::maxResolutionWidthSD = 640;
const float ZavLiveWebcam::maxResolutionHeightSD = 480;
const float ZavLiveWebcam::maxResolutionWidthHD = 1280;
const float ZavLiveWebcam::maxResolutionHeightHD = 720;
const float ZavLiveWebcam::maxResolutionWidthFHD = 1920;
const float ZavLiveWebcam::maxResolutionHeightFHD = 1080;

ZavLiveWebcam::ZavLiveWebcam(const char* device, int senderId, int width, int height, bool uploading,
                             ZavVideoResolution resolution, bool flip, float bitrateX)
{
    ZavFFmpeg::registerAll();
    filterResolution(width, height, maxResolutionWidth(resolution), maxResolutionHeight(resolution));
    m_pipeline = new LiveWebcam(device ? device : "", senderId, {width, height}, uploading, flip, bitrateX,
                                resolution);
    m_pipeline->connectPreview(this, &ZavLiveWebcam::imageReady);
    connect(m_pipeline, &Worker::failed, this, &ZavLiveWebcam::failed);
    m_pipeline->start();
}

ZavLiveWebcam::~ZavLiveWebcam()
{
    m_pipeline->stopFor(this);
}

void ZavLiveWebcam::changeOutput(int width, int height)
{
    const auto limit = [](float box, float camera) { return camera > 0 ? std::min(box, camera) : box; };
    filterResolution(width, height, limit(maxResolutionWidth(getResolution()), getWidth()),
                     limit(maxResolutionHeight(getResolution()), getHeight()));
    m_pipeline->changeOutput(0, 0, width, height);
}

bool ZavLiveWebcam::isOnLive()
{
    return m_pipeline->isOnLive();
}

void ZavLiveWebcam::startLive()
{
    qInfo("[ZavLiveWebcam] start living...");
    m_pipeline->resumeUploading();
}

void ZavLiveWebcam::stopLive()
{
    qInfo("[ZavLiveWebcam] stop living...");
    m_pipeline->pauseUploading();
}

bool ZavLiveWebcam::doesFlip()
{
    return m_pipeline->doesFlip();
}

void ZavLiveWebcam::startFlip()
{
    qInfo("[ZavLiveWebcam] start flipping...");
    m_pipeline->startFlip();
}

void ZavLiveWebcam::stopFlip()
{
    qInfo("[ZavLiveWebcam] stop flipping...");
    m_pipeline->stopFlip();
}

float ZavLiveWebcam::getBitrateX()
{
    return m_pipeline->getBitrateX();
}

void ZavLiveWebcam::setBitrateX(float times)
{
    qInfo("[ZavLiveWebcam] set bitrate times...");
    m_pipeline->setBitrateX(times);
}

ZavVideoResolution ZavLiveWebcam::getResolution()
{
    return static_cast<ZavVideoResolution>(m_pipeline->getResolution());
}

int ZavLiveWebcam::getWidth() const
{
    return m_pipeline->getWidth();
}

int ZavLiveWebcam::getHeight() const
{
    return m_pipeline->getHeight();
}

void ZavLiveWebcam::filterResolution(int& width, int& height, float maxWidth, float maxHeight)
{
    if (width <= 0 || height <= 0)
        return;

    float fittedWidth = width / resolutionRatio;
    float fittedHeight = height / resolutionRatio;
    if (fittedWidth / fittedHeight > maxWidth / maxHeight) {
        if (fittedWidth > maxWidth) {
            fittedWidth = maxWidth;
            fittedHeight = height * maxWidth / width;
        }
    } else if (fittedHeight > maxHeight) {
        fittedWidth = width * maxHeight / height;
        fittedHeight = maxHeight;
    }
    width = static_cast<int>(fittedWidth);
    height = static_cast<int>(fittedHeight);
}

float ZavLiveWebcam::maxResolutionWidth(ZavVideoResolution resolution)
{
    if (resolution == ZavResolutionFHD)
        return maxResolutionWidthFHD;
    return resolution == ZavResolutionHD ? maxResolutionWidthHD : maxResolutionWidthSD;
}

float ZavLiveWebcam::maxResolutionHeight(ZavVideoResolution resolution)
{
    if (resolution == ZavResolutionFHD)
        return maxResolutionHeightFHD;
    return resolution == ZavResolutionHD ? maxResolutionHeightHD : maxResolutionHeightSD;
}

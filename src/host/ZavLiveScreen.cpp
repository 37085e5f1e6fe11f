#include "ZavLiveScreen.h"

#include "ZavFFmpeg.h"
#include "video/pipeline/LiveScreen.h"

#include <QDebug>

ZavLiveScreen::ZavLiveScreen(int senderId, int x, int y, int width, int height, float bitrateX)
    : m_pipeline(new LiveScreen(senderId, x, y, width, height, bitrateX))
{
    ZavFFmpeg::registerAll();
    connect(m_pipeline, &Worker::failed, this, &ZavLiveScreen::failed);
    m_pipeline->start();
}

ZavLiveScreen::~ZavLiveScreen()
{
    m_pipeline->stopFor(this);
}

void ZavLiveScreen::changeOutput(int x, int y, int width, int height)
{
    qInfo("[ZavLiveScreen] changing output: x=%d, y=%d, width=%d, height=%d", x, y, width, height);
    m_pipeline->changeOutput(x, y, width, height);
}

float ZavLiveScreen::getBitrateX()
{
    return m_pipeline->getBitrateX();
}

void ZavLiveScreen::setBitrateX(float times)
{
    qInfo("[ZavLiveWebcam] set bitrate times...");
    m_pipeline->setBitrateX(times);
}

#include "ZavFFmpeg.h"
#include "ZavLiveScreenMonitor.h"
#include "ZavLiveWebcamMonitor.h"
#include "video/pipeline/LiveMonitor.h"

#include <QDebug>

namespace {

template <typename Facade>
void connectAndStart(LiveMonitor* pipeline, Facade* facade)
{
    ZavFFmpeg::registerAll();
    pipeline->connectPreview(facade, &Facade::imageReady);
    QObject::connect(pipeline, &LiveMonitor::disconnected, facade, &Facade::disconnected);
    QObject::connect(pipeline, &LiveMonitor::failed, facade, &Facade::failed);
    pipeline->start();
}

} // namespace

ZavLiveWebcamMonitor::ZavLiveWebcamMonitor(uint64_t cid, uint64_t uid)
    : m_pipeline(new LiveWebcamMonitor(cid, uid))
{
    connectAndStart(m_pipeline, this);
}

ZavLiveWebcamMonitor::~ZavLiveWebcamMonitor()
{
    m_pipeline->stopFor(this);
}

std::string ZavLiveWebcamMonitor::getReceivingStatisticsData() const
{
    return m_pipeline->getReceivingStatisticsData();
}

void ZavLiveWebcamMonitor::changeDelay() const
{
    m_pipeline->changeDelay();
}

ZavLiveScreenMonitor::ZavLiveScreenMonitor(uint64_t cid, uint64_t uid)
    : m_pipeline(new LiveScreenMonitor(cid, uid))
{
    connectAndStart(m_pipeline, this);
}

ZavLiveScreenMonitor::~ZavLiveScreenMonitor()
{
    qInfo("ZavLiveScreenMonitor::~ZavLiveScreenMonitor");
    m_pipeline->stopFor(this);
}

std::string ZavLiveScreenMonitor::getReceivingStatisticsData() const
{
    return m_pipeline->getReceivingStatisticsData();
}

void ZavLiveScreenMonitor::changeDelay() const
{
    m_pipeline->changeDelay();
}

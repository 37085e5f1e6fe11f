#include "video/pipeline/LiveMonitor.h"

#include "video/codec/RGBPreviewer.h"
#include "video/codec/VideoDecoder.h"
#include "video/filter/CopyFilter.h"
#include "video/transport/LiveMonitorReader.h"

#include <QDebug>

LiveMonitor::LiveMonitor(WorkerPtr<LiveMonitorReader> monitorReader)
    : VideoSource(std::move(monitorReader), makeWorker<VideoDecoder>(), makeWorker<CopyFilter>())
    , m_previewer(makeWorker<RGBPreviewer>())
{
    connectPipeline();
}

LiveMonitor::~LiveMonitor() = default;

std::string LiveMonitor::getReceivingStatisticsData() const
{
    return reader()->getReceivingStatisticsData();
}

void LiveMonitor::connectPipeline()
{
    connect(filters(), &VideoFilters::frameToPreviewGot, m_previewer.get(), &RGBPreviewer::process);
    connect(m_previewer.get(), &RGBPreviewer::imageReady, this, &LiveMonitor::imageReady);
    forwardFailure(m_previewer.get());

    connect(reader(), &VideoReader::disconnected, this, &LiveMonitor::disconnected);
    connect(this, &LiveMonitor::delayToChange, reader<LiveMonitorReader>(),
            &LiveMonitorReader::delayToChange);
}

LiveWebcamMonitor::LiveWebcamMonitor(uint64_t cid, uint64_t uid)
    : LiveMonitor(makeWorker<LiveWebcamMonitorReader>(cid, uid))
{
}

LiveWebcamMonitor::~LiveWebcamMonitor()
{
    qDebug("LiveWebcamMonitor::~LiveWebcamMonitor");
}

LiveScreenMonitor::LiveScreenMonitor(uint64_t cid, uint64_t uid)
    : LiveMonitor(makeWorker<LiveScreenMonitorReader>(cid, uid))
{
}

LiveScreenMonitor::~LiveScreenMonitor()
{
    qDebug("LiveScreenMonitor::~LiveScreenMonitor");
}

#include "video/pipeline/LiveMonitor.h"

#include "video/codec/VideoDecoder.h"
#include "video/transport/LiveMonitorReader.h"

#include <QDebug>

// The decoder shares its cache's thread: it is handed a frame as soon as the cache has rebuilt it, and a
// thread of its own would cost a wake-up for each.
VideoSource::Stages LiveMonitor::stagesOf(WorkerPtr<LiveMonitorReader> reader)
{
    WorkerPtr<VideoDecoder> decoder =
        makeWorker<PreviewingDecoder>(reader->cache()->stream(), reader->cache());
    return {std::move(reader), std::move(decoder)};
}

LiveMonitor::LiveMonitor(WorkerPtr<LiveMonitorReader> monitorReader)
    : VideoSource(stagesOf(std::move(monitorReader)))
{
    connectPipeline();
}

LiveMonitor::~LiveMonitor() = default;

void LiveMonitor::stopFor(const QObject* owner)
{
    if (m_previews)
        m_previews->close();
    decoder()->disconnect(owner);
    VideoSource::stopFor(owner);
}

std::string LiveMonitor::getReceivingStatisticsData() const
{
    return reader()->getReceivingStatisticsData();
}

void LiveMonitor::connectPipeline()
{
    // Straight from the cache, not through the reader's thread. A decoder that falls behind a fast stream
    // drops packets instead of hoarding them.
    const LiveMonitorCache* cache = reader<LiveMonitorReader>()->cache();
    connect(cache, &LiveMonitorCache::packetGot, cache, decoder()->boundedInput(), Qt::DirectConnection);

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

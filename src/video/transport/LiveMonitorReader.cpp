#include "video/transport/LiveMonitorReader.h"

#include "video/transport/H264.h"

#include <QDebug>

#include <algorithm>

namespace {

constexpr int kWebcamAvioBufferBytes = 4096;
constexpr int kScreenAvioBufferBytes = 8192;

} // namespace

LiveMonitorReader::LiveMonitorReader(WorkerPtr<LiveMonitorCache> cache, int avioBufferSize)
    : m_cache(std::move(cache))
    , m_avioBufferSize(avioBufferSize)
{
    connect(m_cache.get(), &LiveMonitorCache::disconnected, this, &VideoReader::disconnected);
    connect(this, &LiveMonitorReader::delayToChange, m_cache.get(), &LiveMonitorCache::delayToChange);
    connect(this, &Worker::failed, this, &LiveMonitorReader::disconnectSource);
}

LiveMonitorReader::~LiveMonitorReader()
{
    qDebug("LiveMonitorReader::~LiveMonitorReader");
}

std::string LiveMonitorReader::getReceivingStatisticsData()
{
    return m_cache->getReceivingStatisticsData();
}

void LiveMonitorReader::start()
{
    qDebug("[LiveMonitorReader] Starting...");
    m_started = true;
}

void LiveMonitorReader::connectSource(ZavMediaManager::SliceSignal signal, uint64_t cid, uint64_t uid)
{
    m_source.emplace(signal, cid, uid, *this,
                     [this](uint, const upload_data& data) { updateAvioBuffer(data); });
}

void LiveMonitorReader::disconnectSource()
{
    m_source.reset();
}

void LiveMonitorReader::updateAvioBuffer(const upload_data& data)
{
    // Before the start, the pipeline may still be unwired, and nobody would hear `ready`.
    const std::optional<VideoSlice> slice = VideoSlice::parse(data.bytes());
    if (!slice || !m_started || m_opened)
        return;

    queueAvioData(slice->payload());
    m_opened = true;
    open();
}

void LiveMonitorReader::queueAvioData(std::span<const uint8_t> payload)
{
    // Even with the format named, FFmpeg would parse an ID3 tag at the very beginning.
    std::ranges::copy(h264_find_start_code(payload), std::back_inserter(m_avioData));
}

int LiveMonitorReader::readPacket(void* reader, uint8_t* destination, int size)
{
    auto& queue = static_cast<LiveMonitorReader*>(reader)->m_avioData;
    const int count = std::min(size, static_cast<int>(queue.size()));
    std::copy_n(queue.begin(), count, destination);
    queue.erase(queue.begin(), queue.begin() + count);
    return count > 0 ? count : AVERROR_EOF;
}

std::unique_ptr<VideoInput> LiveMonitorReader::openInput()
{
    m_avio = ff::makeCustomIo(m_avioBufferSize, this, readPacket);
    if (!m_avio) {
        qDebug("Unable to malloc for avio context.");
        return nullptr;
    }
    DemuxedInput::Context unopened(avformat_alloc_context());
    if (!unopened) {
        qDebug("Unable to malloc for format context.");
        return nullptr;
    }
    unopened->pb = m_avio.get();

    if (const AVInputFormat* h264 = av_find_input_format("h264")) {
        AVFormatContext* context = unopened.release(); // A failed open frees it.
        if (avformat_open_input(&context, nullptr, h264, nullptr) >= 0)
            return std::make_unique<DemuxedInput>(DemuxedInput::Context(context));
    }
    qDebug("Unable to open input.");
    return nullptr;
}

void LiveMonitorReader::process()
{
    disconnectSource();
}

void LiveMonitorReader::windDown()
{
    VideoReader::windDown();
    m_cache->windDown();
}

void LiveMonitorReader::quit()
{
    qDebug("[LiveMonitorReader] quit...");
    disconnectSource();
    VideoReader::quit();
}

LiveWebcamMonitorReader::LiveWebcamMonitorReader(uint64_t cid, uint64_t uid)
    : LiveMonitorReader(makeWorker<LiveWebcamMonitorCache>(cid, uid), kWebcamAvioBufferBytes)
{
    connectSource(&ZavMediaManager::webcamVideoDataGot, cid, uid);
}

LiveWebcamMonitorReader::~LiveWebcamMonitorReader()
{
    qDebug("LiveWebcamMonitorReader::~LiveWebcamMonitorReader");
}

LiveScreenMonitorReader::LiveScreenMonitorReader(uint64_t cid, uint64_t uid)
    : LiveMonitorReader(makeWorker<LiveScreenMonitorCache>(cid, uid), kScreenAvioBufferBytes)
{
    connectSource(&ZavMediaManager::screenVideoDataGot, cid, uid);
}

LiveScreenMonitorReader::~LiveScreenMonitorReader()
{
    qDebug("LiveScreenMonitorReader::~LiveScreenMonitorReader");
}

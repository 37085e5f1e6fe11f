#include "video/transport/LiveMonitorCache.h"

#include "core/MediaProtocolCallbacks.h"

#include <QDebug>

#include <algorithm>

namespace {

constexpr int kScreenDepthFrames = 3;

/// Two frame intervals: in a stream that flows, a new frame always comes between two ticks.
int planBIntervalMs(int fps)
{
    return fps == 0 ? 100 : 2000 / fps;
}

} // namespace

LiveMonitorCache::LiveMonitorCache(uint64_t cid, uint64_t uid)
    : Worker("LiveMonitorCache")
    , m_cid(cid)
    , m_uid(uid)
    , m_frames(*this)
{
    m_disconnectTimer.setSingleShot(true);
    adopt(m_planBTimer);
    adopt(m_disconnectTimer);

    connect(&m_planBTimer, &QTimer::timeout, this, [this] { m_frames.pop(); });
    connect(&m_disconnectTimer, &QTimer::timeout, this, [this] {
        m_frames.reset();
        emit disconnected();
    });
    connect(this, &LiveMonitorCache::delayToChange, this, [this] { resize_video_cache(m_frames.fps()); });

    // Queued, so that a backlog of slices is sorted at the depth that it arrived at.
    connect(
        this, &LiveMonitorCache::inputChanged, this,
        [this](int fps) { resize_video_cache(fps, &m_resizeLines); }, Qt::QueuedConnection);
    connect(this, &LiveMonitorCache::inputChanged, this, &LiveMonitorCache::restartPlanBTimer,
            Qt::QueuedConnection);
}

std::string LiveMonitorCache::getReceivingStatisticsData() const
{
    std::string text = m_frames.statistics().text();
    qDebug("Video receiving statistics: %s", text.c_str());
    return text;
}

QString LiveMonitorCache::stream() const
{
    return QString("classroom %1, user %2's %3").arg(m_cid).arg(m_uid).arg(kind());
}

void LiveMonitorCache::subscribe(ZavMediaManager::SliceSignal signal)
{
    m_subscription.emplace(signal, m_cid, m_uid, *this, [this](uint msgid, const upload_data& slice) {
        if (!isStopping())
            m_frames.push(msgid, slice.bytes());
    });
}

void LiveMonitorCache::emitFrame(const VideoPacketAssembler& frame)
{
    if (const VideoPacket packet = frame.packet(); packet.packet()->data) // Else memory is short.
        emit packetGot(packet);
    if (frame.fps() != m_frames.fps())
        emit inputChanged(frame.fps());
}

void LiveMonitorCache::frameLeft(const VideoPacketAssembler& frame, bool cacheIsEmpty)
{
    // While frames flow, each pushes out the oldest and a tick would take none, so the tick comes only once
    // no frame has left for a whole interval: a flowing stream costs no wake-ups for it. A cache that holds
    // more than its depth, which was lowered, keeps its steady tick, which takes those beyond it. A tick left
    // over from a far faster stream would cut off every frame that takes a moment to arrive, so none would
    // ever be let through to correct it.
    if (m_planBTimer.isActive()) {
        if (frame.hasFps() && m_planBTimer.interval() != planBIntervalMs(frame.fps()))
            restartPlanBTimer(frame.fps());
        else if (!m_frames.isFull())
            m_planBTimer.start();
    }

    if (cacheIsEmpty)
        restartDisconnectTimer();
    else
        stopDisconnectTimer();
}

void LiveMonitorCache::resize_video_cache(int newFps, LogThrottle* lines)
{
    if (isStopping())
        return;

    const int delayMs = MediaProtocolCallbacks::getDelay();
    const int depth = depthFor(delayMs, newFps);
    m_frames.resize(depth, newFps);
    if (const auto count = lines ? lines->count() : std::optional<uint64_t>(1)) {
        // What the frames held come to, whatever the host asked: it may have no delay to give (-1).
        const int64_t heldMs = newFps > 0 ? int64_t{depth} * 1000 / newFps : std::max(delayMs, 0);
        qDebug("[LiveMonitorCache] Video will take a %lld million seconds delay.",
               static_cast<long long>(heldMs));
        qDebug().noquote() << "[LiveMonitorCache] Resize video cache to" << depth
                           << "frames delay:" << delayMs << ", fps:" << newFps << LogThrottle::times(*count);
    }
}

void LiveMonitorCache::restartPlanBTimer(int fps)
{
    const int intervalMs = planBIntervalMs(fps);
    if (const auto count = m_planBLines.count())
        qDebug().noquote() << "[LiveMonitorCache] restart the PlanB timer with" << intervalMs
                           << LogThrottle::times(*count);
    m_planBTimer.start(intervalMs);
}

void LiveMonitorCache::restartDisconnectTimer()
{
    if (const auto count = m_disconnectLines.count())
        qDebug().noquote() << "[LiveMonitorCache] restart the disconnect timer with" << kDisconnectAfterMs
                           << LogThrottle::times(*count);
    m_disconnectTimer.start(kDisconnectAfterMs);
}

void LiveMonitorCache::stopDisconnectTimer()
{
    m_disconnectTimer.stop();
}

LiveWebcamMonitorCache::LiveWebcamMonitorCache(uint64_t cid, uint64_t uid)
    : LiveMonitorCache(cid, uid)
{
    subscribe(&ZavMediaManager::webcamVideoDataGot);
}

int LiveWebcamMonitorCache::depthFor(int delayMs, int fps) const
{
    return std::max(1, static_cast<int>(int64_t{delayMs} * fps / 1000));
}

const char* LiveWebcamMonitorCache::kind() const
{
    return "camera";
}

void LiveWebcamMonitorCache::sendRetransmissionRequest(std::vector<unsigned int>& msgids)
{
    MediaProtocolCallbacks::retransWebcamVideo(m_cid, m_uid, msgids);
}

LiveScreenMonitorCache::LiveScreenMonitorCache(uint64_t cid, uint64_t uid)
    : LiveMonitorCache(cid, uid)
{
    subscribe(&ZavMediaManager::screenVideoDataGot);
}

int LiveScreenMonitorCache::depthFor(int, int) const
{
    return kScreenDepthFrames;
}

const char* LiveScreenMonitorCache::kind() const
{
    return "screen";
}

void LiveScreenMonitorCache::sendRetransmissionRequest(std::vector<unsigned int>& msgids)
{
    MediaProtocolCallbacks::retransScreenVideo(m_cid, m_uid, msgids);
}

#include "video/transport/FrameCache.h"

#include <QDebug>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

/// A number this far behind is not a late slice: the sender has started again.
constexpr uint32_t kRestartDistanceFrames = 76;

/// The slices of the youngest frames may still be on their way.
constexpr size_t kFramesStillArriving = 2;

/// The sender chooses both the size of its frames and, by its frame rate, how many of them are held.
constexpr size_t kMaxCacheBytes = 4 * VideoPacketAssembler::kMaxFootprintBytes;

/// Message ids asked for again for each slice that arrived. At 20 % loss a frame misses a quarter of what it
/// brought, so this leaves room for losses in bursts.
constexpr size_t kResendIdsPerSlice = 1;

/// What a sender may save up: a few large key frames' worth of lost slices, and no more, so that a sender who
/// was honest for a while cannot cash it in at once. A new viewer has it all: it joins a running stream at a
/// key frame, the largest frame there is, and without it would show nothing until the next one.
constexpr size_t kMostResendCredit = 512;

} // namespace

FrameCache::FrameCache(Listener& listener)
    : m_listener(listener)
    , m_resendCredit(kResendIdsPerSlice, kMostResendCredit, kMostResendCredit)
{
    // Not through the throttle: the host, not a peer, makes a cache, and a restart in its first second
    // deserves a line of its own.
    qDebug("[LiveMonitorCache] resetting...");
    clearStream();
}

void FrameCache::push(uint32_t msgid, std::span<const uint8_t> wire)
{
    const std::optional<VideoSlice> slice = VideoSlice::parse(wire);
    if (!slice)
        return;
    m_resendCredit.earn();
    if (VideoPacketAssembler::footprintFor(*slice) > VideoPacketAssembler::kMaxFootprintBytes) {
        ++m_statistics.slice.error;
        return;
    }

    if (shouldResetCache(slice->seq()))
        reset();
    insertSlice(msgid, *slice);
    if (isFull())
        pop();
    while (m_footprintBytes > kMaxCacheBytes)
        releaseOldest();
    askForRetransmission();
}

void FrameCache::pop()
{
    const bool full = isFull();
    if (full || !m_previousFull)
        releaseOldest();
    m_previousFull = full;
}

void FrameCache::reset()
{
    if (const auto count = m_resetLines.count())
        qDebug().noquote() << "[LiveMonitorCache] resetting..." << LogThrottle::times(*count);
    clearStream();
}

void FrameCache::clearStream()
{
    clearCache();
    m_lastPopoutSeq = 0;
    m_lastEmittedSeq = 0;
    m_fps = -1;
    m_depth = kInitialDepthFrames;
    m_broken = true;
}

void FrameCache::resize(int depth, int fps)
{
    m_depth = depth;
    m_fps = fps;
}

/// The reference is the highest number seen, so a wild one is undone by the next good slice.
bool FrameCache::shouldResetCache(uint32_t seq)
{
    const uint32_t reference = m_frames.empty() ? m_lastPopoutSeq : m_frames.rbegin()->first;
    if (seq >= reference || reference - seq < kRestartDistanceFrames)
        return false;

    if (const auto count = m_restartLines.count())
        qDebug().noquote() << "[LiveMonitorCache] is going to reset cache:"
                           << "seq=" << seq << (m_frames.empty() ? "lastPopoutSeq=" : "youngestSeq=")
                           << reference << "cache_size=" << m_frames.size() << LogThrottle::times(*count);
    return true;
}

void FrameCache::insertSlice(uint32_t msgid, const VideoSlice& slice)
{
    if (slice.seq() <= m_lastPopoutSeq) {
        if (const auto count = m_tooLateLines.count())
            qWarning().noquote()
                << "[LiveMonitorCache] Discard a disorder slice which has no chance to display:"
                << "seq =" << slice.seq() << "ts_id =" << slice.tsId() << "ts_count =" << slice.tsCount()
                << "last_popup =" << m_lastPopoutSeq << "cache_size =" << m_frames.size()
                << LogThrottle::times(*count);
        ++m_statistics.slice.tooLate;
        return;
    }

    const auto [entry, isNew] = m_frames.try_emplace(slice.seq(), msgid, slice);
    VideoPacketAssembler& frame = entry->second;
    if (isNew) {
        m_footprintBytes += frame.footprint();
        m_statistics.slice.inCacheExpected += slice.tsCount();
        ++m_statistics.slice.inCacheReceived;
    } else {
        m_footprintBytes -= frame.footprint();
        count(frame.addSlice(slice));
        m_footprintBytes += frame.footprint();
    }
}

void FrameCache::count(VideoPacketAssembler::Result result)
{
    using Result = VideoPacketAssembler::Result;
    auto& slices = m_statistics.slice;
    slices.inCacheReceived += result == Result::Stored;
    slices.duplicate += result == Result::Duplicate || result == Result::AimedDuplicate;
    slices.aimed += result == Result::Aimed || result == Result::AimedDuplicate;
    slices.aimedDuplication += result == Result::AimedDuplicate;
    slices.error += result == Result::Misfit;
}

void FrameCache::askForRetransmission()
{
    if (m_frames.size() <= kFramesStillArriving)
        return;

    // The oldest frame leaves before an answer could come.
    const auto oldest = std::prev(m_frames.rend());
    std::vector<unsigned int> msgids;
    for (auto entry = std::next(m_frames.rbegin(), kFramesStillArriving); entry != oldest; ++entry) {
        VideoPacketAssembler& frame = entry->second;
        // A frame that misses more than its sender paid for waits, and is never asked for in part: a slice
        // that claims thousands of others would name mostly the messages of other senders.
        if (static_cast<size_t>(frame.missingCount()) > m_resendCredit.ids())
            continue;
        if (const int added = frame.collectMissing(msgids); added > 0) {
            frame.markRetransAsked();
            m_resendCredit.spend(static_cast<size_t>(added));
        }
    }
    if (msgids.empty())
        return;

    m_statistics.slice.askRetrans += static_cast<int64_t>(msgids.size());
    if (const auto count = m_retransLines.count())
        qDebug().noquote() << "[LiveMonitorCache] Ask for retransmitting" << msgids.size() << "slice(s)"
                           << LogThrottle::times(*count);
    m_listener.sendRetransmissionRequest(msgids);
}

void FrameCache::releaseOldest()
{
    const std::optional<VideoPacketAssembler> frame = popOldest();
    if (!frame)
        return;

    m_broken = !checkFrame(*frame);
    if (m_broken) {
        m_statistics.slice.inCacheDiscarded += frame->receivedCount();
    } else {
        m_lastEmittedSeq = frame->seq();
        m_listener.emitFrame(*frame);
    }
    m_listener.frameLeft(*frame, m_frames.empty());
}

std::optional<VideoPacketAssembler> FrameCache::popOldest()
{
    if (m_frames.empty())
        return std::nullopt;

    auto oldest = m_frames.extract(m_frames.begin());
    m_lastPopoutSeq = oldest.key();
    m_footprintBytes -= oldest.mapped().footprint();
    return std::move(oldest.mapped());
}

bool FrameCache::checkFrame(const VideoPacketAssembler& frame)
{
    auto& packets = m_statistics.packet;
    ++packets.total;
    packets.askRetrans += frame.isRetransAsked();

    if (!frame.isComplete()) {
        if (const auto count = m_brokenLines.count())
            qDebug().noquote() << "[LiveMonitorCache] Discard a broken packet: seq =" << frame.seq()
                               << LogThrottle::times(*count);
        ++packets.incomplete;
        m_statistics.slice.incomplete += frame.missingCount();
        return false;
    }
    if (frame.isKeyFrame())
        return true;
    if (m_broken) {
        ++packets.noref;
        return false;
    }
    if (frame.seq() != m_lastEmittedSeq + 1) {
        if (const auto count = m_discontinuousLines.count())
            qDebug().noquote() << "[LiveMonitorCache] Discard a discontinuous packet: seq =" << frame.seq()
                               << "expected =" << m_lastEmittedSeq + 1 << LogThrottle::times(*count);
        ++packets.discontinuous;
        return false;
    }
    return true;
}

void FrameCache::clearCache()
{
    m_frames.clear();
    m_footprintBytes = 0;
}

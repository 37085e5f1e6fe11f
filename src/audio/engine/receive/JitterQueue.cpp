#include "audio/engine/receive/JitterQueue.h"

#include <QDebug>

#include <algorithm>

namespace {

constexpr int kMaxDelayCount = 255;

/// Counters further apart than this, 5 s, do not belong to one stream.
constexpr int kStreamWindowFrames = 250;
constexpr int kFarBehindPacketsToRestart = 50;

/// A backlog up to this many packets above the delay count is left alone.
constexpr size_t kToleratedExcess = 10;

/// Packets due sooner than this could not be sent again in time.
constexpr uint32_t kRetransmissionLead = 5;

struct Rhythm {
    size_t fromMultiple; ///< The backlog, as a multiple of the delay count.
    int playCount;
    int dropCount;
    bool isHard;
};

constexpr Rhythm kRhythms[] = {
    {15, 1, 10, true}, {12, 2, 1, true}, {8, 3, 1, true},  {4, 4, 1, true},
    {3, 5, 1, false},  {2, 6, 1, false}, {1, 7, 1, false},
};

} // namespace

void JitterQueue::put(const RemoteAudioPacket& packet)
{
    if (packet.frameCounter <= m_lastPlayed) {
        if (showsRestartedSender(packet.frameCounter))
            restartWith(packet);
        return;
    }
    m_lateCount = 0;
    m_farBehindCount = 0;

    if (m_packets.empty()) {
        m_needPrebuffer = true;
        m_catchUp.reset();
    }
    const auto place =
        std::ranges::lower_bound(m_packets, packet.frameCounter, {}, &RemoteAudioPacket::frameCounter);
    if (place != m_packets.end() && place->frameCounter == packet.frameCounter)
        return;

    const auto index = place - m_packets.begin();
    if (m_packets.size() < kMaxPackets) {
        m_packets.insert(place, packet);
    } else if (index > 0) {
        m_packets.erase(m_packets.begin());
        m_packets.insert(m_packets.begin() + index - 1, packet);
    }
}

bool JitterQueue::showsRestartedSender(uint64_t lateCounter)
{
    // Early in a stream even a sender that began again from 1 is less than a window behind.
    if (m_lastPlayed < kStreamWindowFrames || m_lastPlayed - lateCounter > kStreamWindowFrames)
        ++m_farBehindCount;

    // A sender that is only a little behind gets ahead within a window, unless stray packets keep the
    // playing position moving in front of it.
    return m_farBehindCount >= kFarBehindPacketsToRestart || ++m_lateCount > kStreamWindowFrames;
}

void JitterQueue::restartWith(const RemoteAudioPacket& packet)
{
    qInfo() << "!!!!!!!!!!!!! this case should not be seen, " << m_lastPlayed;
    m_packets.assign(1, packet);
    m_lastPlayed = std::max<uint64_t>(packet.frameCounter, 1) - 1;
    m_lastPlayedSeq = packet.transportSeq - 1;
    m_lateCount = 0;
    m_farBehindCount = 0;
    m_needPrebuffer = true;
    m_prebufferCount = 0;
    m_catchUp.reset();
}

std::optional<JitterQueue::Frame> JitterQueue::pop()
{
    if (m_packets.empty() || (m_needPrebuffer && !finishPrebuffering()))
        return std::nullopt;

    // A stray counter can put the target out of reach, and a gentle rhythm is no match for a flood.
    const bool isFlooded = m_packets.size() / m_delayCount >= kRhythms[0].fromMultiple;
    if (!m_catchUp || m_packets.front().frameCounter > m_catchUp->target || isFlooded)
        m_catchUp = planCatchUp();
    return m_catchUp ? stepCatchUp() : playInSequence();
}

bool JitterQueue::finishPrebuffering()
{
    const uint64_t oldest = m_packets.front().frameCounter;
    const int span = std::min<uint64_t>(m_packets.back().frameCounter - oldest, kMaxDelayCount) + 1;
    m_prebufferCount = std::max(m_prebufferCount + 1, span);
    if (m_prebufferCount < m_delayCount)
        return false;

    m_needPrebuffer = false;
    m_prebufferCount = 0;
    // The pause has been heard already; concealing it would play it twice.
    if (m_lastPlayed != 0)
        m_lastPlayed = oldest - 1;
    return true;
}

std::optional<JitterQueue::CatchUp> JitterQueue::planCatchUp() const
{
    const size_t multiple = m_packets.size() / m_delayCount;
    if (multiple == 0 || (multiple == 1 && m_packets.size() % m_delayCount <= kToleratedExcess))
        return std::nullopt;

    const Rhythm& rhythm =
        *std::ranges::find_if(kRhythms, [=](const Rhythm& row) { return multiple >= row.fromMultiple; });
    return CatchUp{m_packets.back().frameCounter, rhythm.playCount, rhythm.dropCount, rhythm.playCount,
                   rhythm.isHard};
}

JitterQueue::Frame JitterQueue::stepCatchUp()
{
    const Frame frame = playOldest();
    if (--m_catchUp->playCountdown == 0) {
        const size_t dropped = std::min<size_t>(m_catchUp->dropCount, m_packets.size());
        m_packets.erase(m_packets.begin(), m_packets.begin() + dropped);
        m_catchUp->playCountdown = m_catchUp->playCount;
    }
    return frame;
}

JitterQueue::Frame JitterQueue::playInSequence()
{
    const uint64_t lost = m_packets.front().frameCounter - m_lastPlayed - 1;
    if (m_lastPlayed == 0 || lost == 0 || lost > kStreamWindowFrames)
        return playOldest();

    ++m_lastPlayed;
    return {lost == 1 ? Frame::Source::Fec : Frame::Source::Concealment, m_packets.front()};
}

JitterQueue::Frame JitterQueue::playOldest()
{
    const Frame frame{Frame::Source::Packet, m_packets.front()};
    m_packets.erase(m_packets.begin());
    m_lastPlayed = frame.packet.frameCounter;
    m_lastPlayedSeq = frame.packet.transportSeq;
    return frame;
}

void JitterQueue::listMissing(std::vector<unsigned>& numbers) const
{
    numbers.clear();
    if (m_lastPlayed == 0 || m_packets.empty() || (m_catchUp && m_catchUp->isHard))
        return;

    const int64_t first = static_cast<int32_t>(m_lastPlayedSeq + kRetransmissionLead);
    const int64_t last = static_cast<int32_t>(m_packets.back().transportSeq - 1);
    if (first < 0)
        return;

    auto queued = m_packets.begin();
    for (int64_t number = std::max(first, last - int64_t{kMaxMissingNumbers} + 1); number <= last; ++number) {
        while (queued != m_packets.end() && queued->transportSeq < number)
            ++queued;
        if (queued == m_packets.end() || queued->transportSeq != number)
            numbers.push_back(static_cast<unsigned>(number));
    }
}

void JitterQueue::setDelayMs(int delayMs)
{
    m_delayCount = std::clamp(delayMs / AudioPacket::kBlockMs, 1, kMaxDelayCount);
}

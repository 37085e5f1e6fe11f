#include "audio/engine/receive/JitterQueue.h"

#include <algorithm>

namespace {

constexpr int kMaxDelayCount = 255;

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

/// FNV-1a of the payload: the same for a packet that comes again, and all but never for other sound.
uint64_t fingerprintOf(const RemoteAudioPacket& packet)
{
    uint64_t hash = 0xcbf29ce484222325;
    for (const uint8_t byte : std::span(packet.payload).first(packet.payloadBytes))
        hash = (hash ^ byte) * 0x100000001b3;
    return hash;
}

} // namespace

std::optional<uint64_t> JitterQueue::put(const RemoteAudioPacket& packet)
{
    if (packet.frameCounter <= m_lastPlayed) {
        if (!showsRestartedSender(packet))
            return std::nullopt;
        const uint64_t lastPlayed = m_lastPlayed;
        restartWith(packet);
        return lastPlayed;
    }
    m_lateCount = 0;
    m_farBehindCount = 0;

    if (m_packets.empty()) {
        m_needPrebuffer = true;
        m_catchUp.reset();
        m_pushedOut = 0;
    }
    // A packet sent again is the same packet. Anything else under a queued counter comes from a sender that
    // began its count again before what it sent earlier was played: its newer sound is the one to play,
    // else the two would be heard in turns until the older counters were passed.
    const bool isNew = m_packets.insert_or_assign(packet.frameCounter, packet).second;
    if (isNew && m_packets.size() > kMaxPackets) {
        ++m_pushedOut;
        m_packets.erase(m_packets.begin());
    }
    return std::nullopt;
}

bool JitterQueue::showsRestartedSender(const RemoteAudioPacket& late)
{
    // What a sender sends is new to the host, while a packet that comes again, resent or replayed by a relay,
    // is numbered as it was: at or before the one played last.
    const bool isNewToTheHost = static_cast<int32_t>(late.transportSeq - m_lastPlayedSeq) > 0;

    // Early in a stream even a sender that began again from 1 is less than a window behind. Its numbers tell
    // it from a replay when the host numbered it on, and its sound when the host began its numbers again too.
    const bool isEarly = m_lastPlayed < kStreamWindowFrames;
    if (isEarly ? isNewToTheHost || differsFromWhatWasPlayed(late)
                : m_lastPlayed - late.frameCounter > kStreamWindowFrames)
        ++m_farBehindCount;

    // A sender that is only a little behind gets ahead within a window, unless stray packets keep the
    // playing position moving in front of it.
    if (isNewToTheHost)
        ++m_lateCount;
    return m_farBehindCount >= kFarBehindPacketsToRestart || m_lateCount > kStreamWindowFrames;
}

bool JitterQueue::differsFromWhatWasPlayed(const RemoteAudioPacket& late) const
{
    const Played& played = m_played[late.frameCounter % m_played.size()];
    return played.frameCounter == late.frameCounter && played.fingerprint != fingerprintOf(late);
}

void JitterQueue::restartWith(const RemoteAudioPacket& packet)
{
    m_played = {};
    m_packets.clear();
    m_packets.emplace(packet.frameCounter, packet);
    m_lastPlayed = std::max<uint64_t>(packet.frameCounter, 1) - 1;
    m_lastPlayedSeq = packet.transportSeq - 1;
    m_lateCount = 0;
    m_farBehindCount = 0;
    m_needPrebuffer = true;
    m_prebufferCount = 0;
    m_catchUp.reset();
    m_pushedOut = 0;
}

std::optional<JitterQueue::Frame> JitterQueue::pop()
{
    if (m_packets.empty() || (m_needPrebuffer && !finishPrebuffering()))
        return std::nullopt;

    // What a full queue pushed out arrived all the same, and the rhythm must match all that arrived: the
    // queue holds too few packets for the fastest rhythm at a long delay. Once it has room again, the flood
    // is over. A stray counter can put the target out of reach, and a gentle rhythm is no match for a flood.
    if (m_packets.size() < kMaxPackets)
        m_pushedOut = 0;
    const size_t backlog = m_packets.size() + m_pushedOut;
    const bool isFlooded = backlog / m_delayCount >= kRhythms[0].fromMultiple;
    if (!m_catchUp || oldest().frameCounter > m_catchUp->target || isFlooded) {
        m_catchUp = planCatchUp(backlog);
        m_pushedOut = 0;
    }
    return m_catchUp ? stepCatchUp() : playInSequence();
}

bool JitterQueue::finishPrebuffering()
{
    const uint64_t first = oldest().frameCounter;
    const int span = std::min<uint64_t>(newest().frameCounter - first, kMaxDelayCount) + 1;
    m_prebufferCount = std::max(m_prebufferCount + 1, span);
    if (m_prebufferCount < m_delayCount)
        return false;

    m_needPrebuffer = false;
    m_prebufferCount = 0;
    // The pause has been heard already; concealing it would play it twice.
    if (m_lastPlayed != 0)
        m_lastPlayed = first - 1;
    return true;
}

std::optional<JitterQueue::CatchUp> JitterQueue::planCatchUp(size_t backlog) const
{
    const size_t multiple = backlog / m_delayCount;
    if (multiple == 0 || (multiple == 1 && backlog % m_delayCount <= kToleratedExcess))
        return std::nullopt;

    const Rhythm& rhythm =
        *std::ranges::find_if(kRhythms, [=](const Rhythm& row) { return multiple >= row.fromMultiple; });
    return CatchUp{newest().frameCounter, rhythm.playCount, rhythm.dropCount, rhythm.playCount,
                   rhythm.isHard};
}

JitterQueue::Frame JitterQueue::stepCatchUp()
{
    const Frame frame = playOldest();
    if (--m_catchUp->playCountdown == 0) {
        for (int dropped = 0; dropped < m_catchUp->dropCount && !m_packets.empty(); ++dropped)
            m_packets.erase(m_packets.begin());
        m_catchUp->playCountdown = m_catchUp->playCount;
    }
    return frame;
}

JitterQueue::Frame JitterQueue::playInSequence()
{
    const uint64_t lost = oldest().frameCounter - m_lastPlayed - 1;
    if (m_lastPlayed == 0 || lost == 0 || lost > kStreamWindowFrames)
        return playOldest();

    ++m_lastPlayed;
    return {lost == 1 ? Frame::Source::Fec : Frame::Source::Concealment, oldest()};
}

JitterQueue::Frame JitterQueue::playOldest()
{
    const Frame frame{Frame::Source::Packet, oldest()};
    m_packets.erase(m_packets.begin());
    m_lastPlayed = frame.packet.frameCounter;
    m_lastPlayedSeq = frame.packet.transportSeq;
    m_played[m_lastPlayed % m_played.size()] = {m_lastPlayed, fingerprintOf(frame.packet)};
    return frame;
}

void JitterQueue::listMissing(std::vector<unsigned>& numbers) const
{
    numbers.clear();
    if (m_lastPlayed == 0 || m_packets.empty() || (m_catchUp && m_catchUp->isHard))
        return;

    const int64_t first = static_cast<int32_t>(m_lastPlayedSeq + kRetransmissionLead);
    const int64_t last = static_cast<int32_t>(newest().transportSeq - 1);
    if (first < 0)
        return;

    // The soonest due first: a stray number far ahead must not push out those of the speech.
    auto queued = m_packets.begin();
    for (int64_t number = first; number <= std::min(last, first + int64_t{kMaxMissingNumbers} - 1);
         ++number) {
        while (queued != m_packets.end() && queued->second.transportSeq < number)
            ++queued;
        if (queued == m_packets.end() || queued->second.transportSeq != number)
            numbers.push_back(static_cast<unsigned>(number));
    }
}

void JitterQueue::setDelayMs(int delayMs)
{
    m_delayCount = std::clamp(delayMs / AudioPacket::kBlockMs, 1, kMaxDelayCount);
}

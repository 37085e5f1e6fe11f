#pragma once

#include "audio/engine/base/AudioPacket.h"

#include <array>
#include <map>
#include <vector>

/// Puts one sender's packets in order and decides, frame by frame, what is played.
///
/// It holds sound back at the start of each stretch of speech, bridges gaps, and drops packets when a backlog
/// has built up. The packets come from a peer: whatever they hold, the memory is bounded, and a well-formed
/// stream is taken up again within seconds. Only `put` allocates. Not thread-safe.
class JitterQueue {
public:
    static constexpr size_t kMaxPackets = 1024;
    static constexpr size_t kMaxMissingNumbers = 250;

    /// What to decode next.
    struct Frame {
        enum class Source {
            Packet,      ///< `packet` is the frame.
            Fec,         ///< The frame is lost; `packet` follows it and carries a coarse copy.
            Concealment, ///< The frame is lost, and so is the next.
        };
        Source source;
        RemoteAudioPacket packet;
    };

    /// A packet takes the place of one queued under its counter, and late packets are dropped. When enough of
    /// those show that the sender began its count again, the queue starts again from the latest, and the
    /// result is the counter that had been played last.
    std::optional<uint64_t> put(const RemoteAudioPacket& packet);

    /// Called once for each frame that is due. Nothing means silence.
    std::optional<Frame> pop();

    /// Replaces `numbers` by the transport numbers that are missing and could still come in time.
    void listMissing(std::vector<unsigned>& numbers) const;

    /// Sets how much sound is held back, within 1 to 255 packets.
    void setDelayMs(int delayMs);

    int delayCount() const { return m_delayCount; }
    size_t size() const { return m_packets.size(); }

private:
    /// Counters further apart than this, 5 s, do not belong to one stream.
    static constexpr int kStreamWindowFrames = 250;

    /// A backlog is worked off in rounds of playing some packets and dropping some.
    struct CatchUp {
        uint64_t target = 0; ///< Ends after this frame counter.
        int playCount = 0;
        int dropCount = 0;
        int playCountdown = 0;
        bool isHard = false; ///< So far behind that lost packets are not worth asking for.
    };

    bool showsRestartedSender(const RemoteAudioPacket& late);
    /// Whether something else was played under the packet's counter.
    bool differsFromWhatWasPlayed(const RemoteAudioPacket& late) const;
    void restartWith(const RemoteAudioPacket& packet);
    bool finishPrebuffering();
    /// `backlog` is in packets.
    std::optional<CatchUp> planCatchUp(size_t backlog) const;
    Frame stepCatchUp();
    Frame playInSequence();
    Frame playOldest();

    /// What was played under one counter, as a fingerprint of its payload.
    struct Played {
        uint64_t frameCounter = 0;
        uint64_t fingerprint = 0;
    };

    const RemoteAudioPacket& oldest() const { return m_packets.begin()->second; }
    const RemoteAudioPacket& newest() const { return m_packets.rbegin()->second; }

    /// By frame counter. A tree, since a peer chooses where each packet goes in a full queue.
    std::map<uint64_t, RemoteAudioPacket> m_packets;
    uint64_t m_lastPlayed = 0;    ///< A frame counter; 0 before anything is played.
    uint32_t m_lastPlayedSeq = 0; ///< The transport number of the last packet played.
    int m_delayCount = 25;        ///< Packets.
    int m_lateCount = 0;          ///< Packets in a row that came too late and were new to the host.
    int m_farBehindCount = 0;     ///< Those among them that came far too late.
    bool m_needPrebuffer = false;
    int m_prebufferCount = 0; ///< Frames queued or waited for, whichever is more.
    std::optional<CatchUp> m_catchUp;
    /// The latest packets played, each at its counter modulo the size: a window of the stream.
    std::array<Played, kStreamWindowFrames> m_played{};
    /// Packets that arrived at the full queue since it was full and a rhythm was set.
    size_t m_pushedOut = 0;
};

#pragma once

#include "core/LogThrottle.h"
#include "core/ResendCredit.h"
#include "video/transport/ReceiveStatistics.h"
#include "video/transport/VideoPacketAssembler.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

/// The decisions of a receive cache, without its thread and timers. It holds the last few frames of one
/// sender while their slices come in, asks for what is missing, and lets through, in order, the frames that
/// a decoder can use. Belongs to one thread, but for `statistics`.
class FrameCache {
public:
    /// Is called from inside `push` and `pop`.
    class Listener {
    public:
        /// A complete frame that continues the stream or starts it anew.
        virtual void emitFrame(const VideoPacketAssembler& frame) = 0;

        /// A frame has left, whether it was let through or dropped.
        virtual void frameLeft(const VideoPacketAssembler& frame, bool cacheIsEmpty) = 0;

        virtual void sendRetransmissionRequest(std::vector<unsigned int>& msgids) = 0;

    protected:
        ~Listener() = default;
    };

    explicit FrameCache(Listener& listener);

    /// Takes any bytes that the network brought.
    void push(uint32_t msgid, std::span<const uint8_t> wire);

    /// The steady tick that empties the cache when the stream stalls. While frames keep coming, they push
    /// each other out and the tick takes none.
    void pop();

    /// Forgets the stream, but not the statistics.
    void reset();

    /// How many frames are held back from now on, at the sender's frame rate `fps`.
    void resize(int depth, int fps);

    /// As of the last `resize`; -1 when there was none since the last reset.
    int fps() const { return m_fps; }

    /// Holds more frames than it holds back.
    bool isFull() const { return m_frames.size() > m_depth; }

    const ReceiveStatistics& statistics() const { return m_statistics; }

private:
    static constexpr size_t kInitialDepthFrames = 5;

    bool shouldResetCache(uint32_t seq);
    void insertSlice(uint32_t msgid, const VideoSlice& slice);
    void count(VideoPacketAssembler::Result result);
    void askForRetransmission();
    void releaseOldest();
    std::optional<VideoPacketAssembler> popOldest();
    bool checkFrame(const VideoPacketAssembler& frame);
    void clearCache();
    /// What `reset` does, without its line.
    void clearStream();

    Listener& m_listener;
    std::map<uint32_t, VideoPacketAssembler> m_frames; ///< By number, and all above `m_lastPopoutSeq`.
    size_t m_footprintBytes = 0;                       ///< Of all of `m_frames`.
    uint32_t m_lastPopoutSeq = 0;
    uint32_t m_lastEmittedSeq = 0;
    int m_fps = -1;
    size_t m_depth = kInitialDepthFrames;
    bool m_broken = true;        ///< Only a key frame is let through.
    bool m_previousFull = false; ///< At the last `pop`.

    /// Earned by each slice that arrives, so that what the host is asked to send on a sender's behalf follows
    /// what that sender sent. A restart of the stream does not fill it again: a sender restarts at will.
    ResendCredit m_resendCredit;
    ReceiveStatistics m_statistics;

    // A peer causes these lines at will. Each has a throttle of its own, so that none hides another.
    LogThrottle m_restartLines;
    LogThrottle m_resetLines;
    LogThrottle m_tooLateLines;
    LogThrottle m_brokenLines;
    LogThrottle m_discontinuousLines;
    LogThrottle m_retransLines;
};

#pragma once

#include "core/SliceSubscription.h"
#include "core/Worker.h"
#include "video/VideoPacket.h"
#include "video/transport/FrameCache.h"

#include <QTimer>

#include <optional>
#include <string>

/// Turns the slices of one remote sender back into H.264 frames: gives a `FrameCache` its thread, its
/// timers and its link to the host. Its slots, and the host's callbacks, run on its own thread.
/// It never raises `failed`.
class LiveMonitorCache : public Worker, private FrameCache::Listener {
    Q_OBJECT

public:
    /// How long after its last frame left the cache reports the sender as gone, and from then on waits for a
    /// key frame.
    static constexpr int kDisconnectAfterMs = 5000;

    /// Any thread.
    std::string getReceivingStatisticsData() const;

    /// Whose stream it is, for the log: its classroom, its user and what they send.
    QString stream() const;

signals:
    void packetGot(const VideoPacket& vp);

    /// A frame carried another frame rate than the one that the cache is sized for.
    void inputChanged(int fps);

    /// Emit this, from any thread, to have the host's delay read again.
    void delayToChange();

    /// The last frame left five seconds ago.
    void disconnected();

protected:
    LiveMonitorCache(uint64_t cid, uint64_t uid);

    /// Slices arrive from here on, so this is the last thing that a subclass's constructor does.
    void subscribe(ZavMediaManager::SliceSignal signal);

    const uint64_t m_cid;
    const uint64_t m_uid;

private:
    /// The number of frames to hold back.
    virtual int depthFor(int delayMs, int fps) const = 0;
    /// What the sender sends: its camera or its screen.
    virtual const char* kind() const = 0;

    void emitFrame(const VideoPacketAssembler& frame) override;
    void frameLeft(const VideoPacketAssembler& frame, bool cacheIsEmpty) override;

    /// Logs through `lines` when a peer caused it, else every time.
    void resize_video_cache(int newFps, LogThrottle* lines = nullptr);
    void restartPlanBTimer(int fps);
    void restartDisconnectTimer();
    void stopDisconnectTimer();

    FrameCache m_frames;
    // A peer changes its frame rate, and with it the depth and the tick, at will; it also decides how often
    // the cache runs empty.
    LogThrottle m_resizeLines;
    LogThrottle m_planBLines;
    LogThrottle m_disconnectLines;
    QTimer m_planBTimer; ///< Releases frames when no new ones push them out.
    QTimer m_disconnectTimer;
    std::optional<SliceSubscription> m_subscription;
};

/// Holds camera video back for as long as the host says.
class LiveWebcamMonitorCache : public LiveMonitorCache {
public:
    LiveWebcamMonitorCache(uint64_t cid, uint64_t uid);

private:
    int depthFor(int delayMs, int fps) const override;
    const char* kind() const override;
    void sendRetransmissionRequest(std::vector<unsigned int>& msgids) override;
};

/// Holds screen video back by three frames, whatever the host says.
class LiveScreenMonitorCache : public LiveMonitorCache {
public:
    LiveScreenMonitorCache(uint64_t cid, uint64_t uid);

private:
    int depthFor(int delayMs, int fps) const override;
    const char* kind() const override;
    void sendRetransmissionRequest(std::vector<unsigned int>& msgids) override;
};

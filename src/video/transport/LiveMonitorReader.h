#pragma once

#include "core/SliceSubscription.h"
#include "video/capture/VideoReader.h"
#include "video/transport/LiveMonitorCache.h"

#include <deque>
#include <optional>

/// The first stage of a receiving pipeline. It announces the stream at the sender's first slice, and owns the
/// receive cache, whose frames go to the decoder without passing through this thread.
///
/// The format is never guessed from a peer's bytes: some of FFmpeg's demuxers open the files and URLs that
/// their input names. So the open has nothing to wait for, and the decoder learns the size from the stream.
class LiveMonitorReader : public VideoReader {
    Q_OBJECT

public:
    ~LiveMonitorReader() override;

    std::string getReceivingStatisticsData() override;

    /// Emits the frames. It may let the first through before `ready`.
    const LiveMonitorCache* cache() const { return m_cache.get(); }
    LiveMonitorCache* cache() { return m_cache.get(); }

public slots:
    /// Any thread. From now on, a slice opens the input.
    void start() override;

signals:
    /// Emit this to have the cache read the host's delay again.
    void delayToChange();

protected:
    LiveMonitorReader(WorkerPtr<LiveMonitorCache> cache, int avioBufferSize);

    /// Slices arrive from here on, so this is the last thing that a subclass's constructor does.
    void connectSource(ZavMediaManager::SliceSignal signal, uint64_t cid, uint64_t uid);

private:
    void windDown() override;
    std::unique_ptr<VideoInput> openInput() override;
    bool findStreamInfo(VideoInput&) override { return true; }
    void process() override;
    void quit() override;

    void updateAvioBuffer(const upload_data& data);
    void queueAvioData(std::span<const uint8_t> payload);
    static int readPacket(void* reader, uint8_t* destination, int size);
    void disconnectSource();

    const WorkerPtr<LiveMonitorCache> m_cache;
    const int m_avioBufferSize;
    std::deque<uint8_t> m_avioData;
    ff::CustomIo m_avio; ///< Outlives the input, which `quit` closes.
    std::optional<SliceSubscription> m_source;
    std::atomic<bool> m_started = false;
    bool m_opened = false;
};

class LiveWebcamMonitorReader : public LiveMonitorReader {
public:
    LiveWebcamMonitorReader(uint64_t cid, uint64_t uid);
    ~LiveWebcamMonitorReader() override;
};

class LiveScreenMonitorReader : public LiveMonitorReader {
public:
    LiveScreenMonitorReader(uint64_t cid, uint64_t uid);
    ~LiveScreenMonitorReader() override;
};

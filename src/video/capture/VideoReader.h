#pragma once

#include "core/Worker.h"
#include "platform/capture/VideoInput.h"
#include "video/VideoCodecContext.h"
#include "video/VideoPacket.h"
#include "video/capture/PictureClock.h"

#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

/// The first stage of every video pipeline: opens an input, announces its stream and hands on its packets.
///
/// It returns to its event loop after every read, so a stop, a pause or a change of source never waits for
/// more than one. After a failure it idles until it is stopped. All but `start` and the statistics run on
/// the reader's thread.
class VideoReader : public Worker {
    Q_OBJECT

public:
    /// With `AudioSync::On` a packet's time stamp is its time on the clock of the recorded sound, in 1/15 s.
    /// Otherwise packets are just counted.
    enum class AudioSync { Off, On };

    /// `firstVPktTimeStamp` lies this long before the moment at which the first packet was captured.
    static constexpr int64_t kFirstTimeStampLeadUs = 100'000;

    ~VideoReader() override;

    /// Empty, except for a reader of received video. Any thread.
    virtual std::string getReceivingStatisticsData() { return {}; }

public slots:
    /// Any thread. Only the first call counts.
    virtual void start();

    /// While paused, packets are read and dropped, and the time stamps stand still.
    void pause() { m_paused = true; }
    void resume() { m_paused = false; }

signals:
    void opened();
    void ready(const VideoDecodeCodecContext& codecCtx, int fps);
    void packetGot(const VideoPacket& vp);
    void disconnected();
    void firstVPktTimeStamp(uint64_t timeStamp);

protected:
    explicit VideoReader(AudioSync audioSync = AudioSync::Off);

    /// Null when the input can't be opened.
    virtual std::unique_ptr<VideoInput> openInput() = 0;

    /// Emits `opened`, which leads to `ready` and to the read loop, or `failed`.
    virtual void open();
    virtual bool findStreamInfo(VideoInput& input);

    /// Starts the read loop. Runs once, after the first `ready`.
    virtual void process();

    /// `packetIndex` counts the packets read, from 1.
    virtual bool skipPacket(int64_t packetIndex);
    virtual int outputFps() const { return fps(); }

    /// Closes the input, while the members of a subclass still exist.
    void quit() override;

    /// Closes the input and opens it anew. A running read loop goes on with the new one, or ends without.
    bool reopen();
    void close();

    /// Empty while there is no input, or no video in it.
    std::optional<VideoInput::Stream> videoStream() const;
    int fps() const;

private:
    void findStream();
    void readPacket();
    std::optional<int64_t> nextTimeStamp();

    std::unique_ptr<VideoInput> m_input;
    const ff::Packet m_packet{av_packet_alloc()};
    QTimer m_nextRead;
    std::optional<PictureClock> m_pictureClock; ///< Only with `AudioSync::On`.
    int64_t m_packetIndex = 0;
    int64_t m_packetsHandedOn = 0;
    bool m_started = false;
    bool m_paused = false;
};

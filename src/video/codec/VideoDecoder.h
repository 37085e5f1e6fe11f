#pragma once

#include "core/Inbox.h"
#include "core/LogThrottle.h"
#include "core/Worker.h"
#include "video/VideoCodecContext.h"
#include "video/VideoFrame.h"
#include "video/VideoPacket.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

/// Decodes every packet, in order, as a stream whose pictures build on each other needs it.
/// Its slots run on its own thread. It never raises `failed`: a packet that does not decode is dropped, and a
/// decoder that holds back its pictures longer than any stream may is opened again at the next key frame.
class VideoDecoder : public Worker {
    Q_OBJECT

public:
    /// Without parameters, the first few packets wait for the first `changeInput`, and others are dropped.
    /// With a `neighbour`, on its thread (see `Worker`).
    explicit VideoDecoder(const AVCodecParameters* parameters = nullptr, Worker* neighbour = nullptr);
    ~VideoDecoder() override;

    using PacketSink = std::function<void(const VideoPacket& vp)>;

    /// An input for any thread that never waits: a stream that comes faster than it decodes loses its oldest
    /// packets, and then resumes at the next packet flagged as a key frame. The sink may outlive the decoder.
    PacketSink boundedInput() const;

public slots:
    virtual void process(const VideoPacket& vp);
    virtual void changeInput(const VideoDecodeCodecContext& vcc);

signals:
    void decoded(const VideoFrame& vf);

protected:
    /// Whether packets wait at the bounded input, besides the one being decoded.
    bool hasWaitingInput() const { return m_inbox->hasWaiting(); }

private:
    static ff::CodecContext openDecoder(const AVCodecParameters* parameters, bool announce = true);
    /// A fresh context for `m_input`, which must be known.
    void openInput(bool announce);

    void decodeAndEmit(const VideoPacket& vp);
    void receive(const VideoPacket& vp, bool afterLoss);

    /// True when a picture came out, into `m_frame`.
    bool decode(const AVPacket& packet);

    std::optional<VideoDecodeCodecContext> m_input; ///< None until the stream is known.
    ff::CodecContext m_context;
    const ff::Frame m_frame;
    int m_packetsWithoutPicture = 0; ///< Taken by `m_context` since its last picture came out.
    LogThrottle m_restartLines;

    /// What came before the input was known: a receive cache may hand on its first frames before the reader,
    /// on another thread, has announced the input, and the first is the key frame that the others need.
    std::vector<VideoPacket> m_early;

    std::shared_ptr<Inbox<VideoPacket>> m_inbox;
    bool m_awaitingKeyFrame = false; ///< Packets were lost on the way in.
};

#pragma once

#include "core/Inbox.h"
#include "core/LogThrottle.h"
#include "core/Worker.h"
#include "video/VideoCodecContext.h"
#include "video/VideoFrame.h"
#include "video/VideoPacket.h"
#include "video/codec/ParameterSets.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

/// Decodes every packet, in order, as a stream whose pictures build on each other needs it.
/// Its slots run on its own thread. It never raises `failed`: a packet that does not decode is dropped, and a
/// decoder that holds back its pictures longer than any stream may is opened again at the next key frame,
/// with the parameter sets that the stream has sent.
class VideoDecoder : public Worker {
    Q_OBJECT

public:
    /// Whose pictures it decodes.
    enum class Source {
        Local,
        /// A remote peer's, who may send a few bytes that FFmpeg would spend many times an honest picture's
        /// time on, concealing the damage of a picture that they leave broken. No honest picture needs that:
        /// the receive cache hands on only whole frames, and starts again at a key frame after a gap. So a
        /// packet that FFmpeg finds damaged is dropped unconcealed, and the pictures of a stream that
        /// stopped are let go once the cache would wait for a key frame anyway.
        Peer,
    };

    /// Without parameters, the first few packets wait for the first `changeInput`, and others are dropped.
    /// With a `neighbour`, on its thread (see `Worker`). `stream` names it in the log.
    explicit VideoDecoder(const AVCodecParameters* parameters = nullptr, Worker* neighbour = nullptr,
                          Source source = Source::Local, QString stream = "a stream");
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

    /// A peer's stream has stopped for a while, and the decoder has let go of its pictures. An override lets
    /// go of what it keeps for them too.
    virtual void lettingGo() {}

private:
    static ff::CodecContext openDecoder(const AVCodecParameters* parameters, Source source,
                                        const std::vector<uint8_t>& parameterSets = {}, bool announce = true);
    /// A fresh context for `m_input`, which must be known.
    void openInput(bool announce);
    /// Of a peer's stream that stopped, until a fresh one opens at the next key frame.
    void dropContext();
    /// Whether a key frame opens a fresh context, which a stream whose key frames keep failing gets only now
    /// and then.
    bool mayReopen();

    /// Notes that a packet came, and watches for the moment when none has for a while.
    void notePacket();
    void letGoWhenIdle();

    void decodeAndEmit(const VideoPacket& vp);
    void receive(const VideoPacket& vp, bool afterLoss);

    /// True when a picture came out, into `m_frame`. `contents` is what the packet holds.
    bool decode(const AVPacket& packet, ParameterSets::Contents contents);

    const Source m_source;
    const QString m_stream;
    std::optional<VideoDecodeCodecContext> m_input; ///< None until the stream is known.
    ff::CodecContext m_context;
    bool m_reopenAtKeyFrame = false; ///< `m_context` was dropped.
    int m_failedKeyFrames = 0;       ///< In a row, since the last picture.
    int m_keyFramesPassedOver = 0;   ///< Since the last context was opened.
    int64_t m_lastOpenMs = 0;        ///< Of the performance counter.
    ParameterSets m_parameterSets;   ///< Of an H.264 stream, for the contexts opened after the first.
    const ff::Frame m_frame;
    int m_packetsWithoutPicture = 0; ///< Taken by `m_context` since its last picture came out.
    LogThrottle m_restartLines;
    LogThrottle m_undecodableLines;
    LogThrottle m_awaitingKeyFrameLines;
    LogThrottle m_passedOverLines;
    int64_t m_lastPacketMs = 0; ///< Of the performance counter.
    bool m_idleCheckDue = false;

    /// What came before the input was known: a receive cache may hand on its first frames before the reader,
    /// on another thread, has announced the input, and the first is the key frame that the others need.
    std::vector<VideoPacket> m_early;

    std::shared_ptr<Inbox<VideoPacket>> m_inbox;
    bool m_awaitingKeyFrame = false; ///< Packets were lost on the way in.
};

#include "video/codec/VideoDecoder.h"

#include "core/Clock.h"
#include "video/transport/LiveMonitorCache.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>
#include <bit>
#include <utility>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

/// Two 4K screens side by side still fit.
constexpr int64_t kMaxH264Pixels = 4096 * 4096;
constexpr int64_t kMaxH264PictureStoreBytes = 256 << 20;

/// Frames a receive cache lets through while the reader opens: in practice none, or the first one.
constexpr size_t kMostEarlyPackets = 8;

/// What may wait at the bounded input: seconds of any real stream, and a large key frame at least.
constexpr size_t kMostWaitingBytes = 16 << 20;

/// What a waiting packet costs beyond its payload, so that a flood of tiny ones is bounded as well.
constexpr size_t kPacketOverheadBytes = 4096;

/// FFmpeg's decoders hold back at most 16 pictures to put them in order, and a picture may come as two fields
/// in packets of their own. A decoder that has taken more packets than that since its last picture waits for
/// one that will never come: a broken frame can leave H.264's waiting for a picture later than any that the
/// stream's own key frames lead to, and they do not end the wait.
constexpr int kMostPacketsWithoutPicture = 2 * 16 + 1;

/// How long a peer's stream may bring no packet before the decoder lets go of its pictures, which can be
/// hundreds of megabytes. A sender may pause for seconds and go on with a frame that builds on those before
/// (our own do, after an empty picture size or a stalled camera), which the receive cache hands on until it
/// reports the sender as gone. So the pictures are kept longer than that, by more than a coarse timer may be
/// late; after it the cache waits for a key frame, which needs only the parameter sets.
constexpr int kIdleMs = LiveMonitorCache::kDisconnectAfterMs + 1000;

/// After the first key frame of a peer's stream that does not decode, the next one opens a fresh context;
/// after each further one in a row, twice as many are passed over, up to this many: a peer may send nothing
/// but key frames that fail, and each open has FFmpeg build the parameter sets anew.
constexpr int kMostKeyFramesPassedOver = 15;
/// None is passed over once this long has gone since the last open, so an honest stream whose key frames
/// were damaged a few times in a row loses no more than a second of them.
constexpr int64_t kTryAKeyFrameAfterMs = 1000;

/// After so many key frames in a row that did not decode: none after the first, then 1, 3, 7 and 15.
int keyFramesToPassOver(int failures)
{
    constexpr int kMostDoublings = std::bit_width(static_cast<unsigned>(kMostKeyFramesPassedOver));
    return (1 << std::clamp(failures - 1, 0, kMostDoublings)) - 1;
}

int getBufferWithinBudget(AVCodecContext* context, AVFrame* frame, int flags)
{
    const int64_t pictureBytes =
        av_image_get_buffer_size(static_cast<AVPixelFormat>(frame->format), frame->width, frame->height, 1);
    const int picturesKept = context->refs + context->has_b_frames + 1;
    if (pictureBytes * picturesKept > kMaxH264PictureStoreBytes)
        return AVERROR(ENOMEM);
    return avcodec_default_get_buffer2(context, frame, flags);
}

/// Parameter sets in Annex B, which FFmpeg's H.264 decoder reads as it opens.
void setExtraData(AVCodecContext& context, const std::vector<uint8_t>& parameterSets)
{
    av_freep(&context.extradata);
    context.extradata_size = 0;
    context.extradata =
        static_cast<uint8_t*>(av_mallocz(parameterSets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!context.extradata)
        return;
    std::copy(parameterSets.begin(), parameterSets.end(), context.extradata);
    context.extradata_size = static_cast<int>(parameterSets.size());
}

/// H.264 comes from remote peers, and a header of a few bytes can describe gigabytes of pictures.
void limitMemory(AVCodecContext& context)
{
    context.max_pixels = kMaxH264Pixels;
    context.get_buffer2 = getBufferWithinBudget;
    context.thread_type &= ~FF_THREAD_FRAME; // Unused on one thread, yet FFmpeg would warn of the callback.
}

} // namespace

VideoDecoder::VideoDecoder(const AVCodecParameters* parameters, Worker* neighbour, Source source,
                           QString stream)
    : Worker("VideoDecoder", neighbour)
    , m_source(source)
    , m_stream(std::move(stream))
    , m_context(openDecoder(parameters, source))
    , m_frame(av_frame_alloc())
{
    if (parameters)
        m_input.emplace(parameters);
    Q_CHECK_PTR(m_frame.get());
    m_inbox = Inbox<VideoPacket>::make(
        "VideoDecoder", *this, kMostWaitingBytes,
        [](const VideoPacket& vp) { return static_cast<size_t>(vp.packet()->size) + kPacketOverheadBytes; },
        [this](const VideoPacket& vp, bool afterLoss) { receive(vp, afterLoss); });
}

VideoDecoder::~VideoDecoder()
{
    qDebug("VideoDecoder::~VideoDecoder()");
    m_inbox->close();
}

VideoDecoder::PacketSink VideoDecoder::boundedInput() const
{
    return [inbox = m_inbox](const VideoPacket& vp) { inbox->put(vp); };
}

void VideoDecoder::receive(const VideoPacket& vp, bool afterLoss)
{
    // A picture decoded without the ones that it builds on would show their damage until the next key frame.
    m_awaitingKeyFrame = m_awaitingKeyFrame || afterLoss;
    if (m_awaitingKeyFrame && !(vp.flags() & AV_PKT_FLAG_KEY))
        return;
    m_awaitingKeyFrame = false;
    process(vp);
}

void VideoDecoder::process(const VideoPacket& vp)
{
    if (!m_input) {
        if (m_early.size() < kMostEarlyPackets)
            m_early.push_back(vp);
        return;
    }
    decodeAndEmit(vp);
}

void VideoDecoder::changeInput(const VideoDecodeCodecContext& vcc)
{
    m_input.emplace(vcc);
    m_parameterSets.clear();
    m_failedKeyFrames = 0;
    openInput(true);
    for (const VideoPacket& vp : std::exchange(m_early, {}))
        decodeAndEmit(vp);
}

void VideoDecoder::decodeAndEmit(const VideoPacket& vp)
{
    const AVPacket& packet = *vp.packet();
    ParameterSets::Contents contents{.slices = true};
    if (m_input->codecpar()->codec_id == AV_CODEC_ID_H264)
        contents = m_parameterSets.take({packet.data, static_cast<size_t>(packet.size)});
    notePacket();
    if (m_reopenAtKeyFrame) {
        // What the other pictures build on has gone.
        if (!(vp.flags() & AV_PKT_FLAG_KEY)) {
            if (const auto count = m_awaitingKeyFrameLines.count())
                qWarning().noquote() << "[VideoDecoder] Dropped a packet while waiting for a key frame, of"
                                     << m_stream << LogThrottle::times(*count);
            return;
        }
        // Parameter sets alone decode nothing, and are kept for the open.
        if (!contents.slices)
            return;
        if (!mayReopen()) {
            if (const auto count = m_passedOverLines.count())
                qWarning().noquote() << "[VideoDecoder] Passed over a key frame, as the last ones of"
                                     << m_stream << "did not decode" << LogThrottle::times(*count);
            return;
        }
        openInput(false);
    }
    if (!m_context) {
        qDebug("[VideoDecoder] The CodecContext isn't open.");
        return;
    }
    if (!decode(packet, contents))
        return;

    m_frame->pts = m_frame->best_effort_timestamp;
    emit decoded(VideoFrame(m_frame.get()));
    av_frame_unref(m_frame.get());
}

ff::CodecContext VideoDecoder::openDecoder(const AVCodecParameters* parameters, Source source,
                                           const std::vector<uint8_t>& parameterSets, bool announce)
{
    if (!parameters)
        return nullptr;

    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        qWarning("Codec not found: %d", parameters->codec_id);
        return nullptr;
    }
    ff::CodecContext context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), parameters) < 0) {
        qWarning("Could not allocate video codec context");
        return nullptr;
    }
    if (codec->id == AV_CODEC_ID_H264) {
        limitMemory(*context);
        if (!parameterSets.empty())
            setExtraData(*context, parameterSets);
    }
    if (source == Source::Peer)
        context->error_concealment = 0;

    if (announce)
        qDebug("Open decoder context: %s", codec->name);
    if (avcodec_open2(context.get(), codec, nullptr) < 0) {
        qWarning("Unsupported codec: %s", codec->name);
        return nullptr;
    }
    if (context->codec_type != AVMEDIA_TYPE_VIDEO) {
        qWarning("Not a video codec: %s", codec->name);
        return nullptr;
    }
    if (source == Source::Peer) {
        // Without concealment FFmpeg leaves a damaged picture unmarked, so an error fails the packet
        // instead, which is dropped. FFmpeg's marks then tell nothing: without concealment it marks every
        // picture of several slices, honest ones too, and none of a damaged stream. Only once it is open, as
        // FFmpeg would otherwise refuse to open for a damaged parameter set that a peer sent before.
        context->err_recognition |= AV_EF_EXPLODE;
    }
    return context;
}

void VideoDecoder::openInput(bool announce)
{
    m_context = openDecoder(m_input->codecpar(), m_source, m_parameterSets.annexB(), announce);
    m_packetsWithoutPicture = 0;
    m_reopenAtKeyFrame = false;
    m_keyFramesPassedOver = 0;
    m_lastOpenMs = Clock::nowMs();
}

bool VideoDecoder::mayReopen()
{
    if (m_keyFramesPassedOver >= keyFramesToPassOver(m_failedKeyFrames) ||
        Clock::nowMs() - m_lastOpenMs >= kTryAKeyFrameAfterMs)
        return true;
    ++m_keyFramesPassedOver;
    return false;
}

bool VideoDecoder::decode(const AVPacket& packet, ParameterSets::Contents contents)
{
    // FFmpeg takes an empty packet for the end of the stream, and would decode nothing after it.
    if (packet.size == 0)
        return false;

    if ((packet.flags & AV_PKT_FLAG_KEY) && m_packetsWithoutPicture > kMostPacketsWithoutPicture) {
        if (const auto count = m_restartLines.count())
            qWarning().noquote() << "[VideoDecoder] No picture came of" << m_packetsWithoutPicture
                                 << "packets of" << m_stream << "starting again at a key frame"
                                 << LogThrottle::times(*count);
        // A peer may bring this about as often as it likes, so only the throttled line tells of it.
        openInput(false);
        if (!m_context)
            return false;
    }

    // FFmpeg keeps the parameter sets of a packet that holds nothing else, though it answers it with an
    // error.
    const int sent = avcodec_send_packet(m_context.get(), &packet);
    if (sent < 0 && sent != AVERROR(EAGAIN) && contents.slices) {
        if (const auto count = m_undecodableLines.count())
            qWarning().noquote() << "[VideoDecoder] Dropped a packet that does not decode, of" << m_stream
                                 << LogThrottle::times(*count);
        // The pictures after a key frame build on it, and FFmpeg would make them up from whatever it has, so
        // the context goes and a fresh one opens at the next key frame. Any other packet is only dropped:
        // pictures that do not build on it may follow, as after the B frames that lead a group, which FFmpeg
        // fails when they refer to the group before, which a viewer who joined at its key frame has not seen.
        if ((packet.flags & AV_PKT_FLAG_KEY) && m_source == Source::Peer) {
            ++m_failedKeyFrames;
            dropContext();
        }
    }
    const bool decoded = sent >= 0 && avcodec_receive_frame(m_context.get(), m_frame.get()) >= 0;
    m_packetsWithoutPicture = decoded ? 0 : m_packetsWithoutPicture + 1;
    if (decoded)
        m_failedKeyFrames = 0;
    return decoded;
}

void VideoDecoder::dropContext()
{
    m_context.reset();
    m_reopenAtKeyFrame = m_input.has_value();
}

void VideoDecoder::notePacket()
{
    if (m_source != Source::Peer)
        return;
    m_lastPacketMs = Clock::nowMs();
    if (!std::exchange(m_idleCheckDue, true))
        QTimer::singleShot(kIdleMs, this, &VideoDecoder::letGoWhenIdle);
}

/// One check for each idle interval, rather than a timer restarted for each packet.
void VideoDecoder::letGoWhenIdle()
{
    const int64_t idleMs = Clock::nowMs() - m_lastPacketMs;
    if (idleMs < kIdleMs) {
        QTimer::singleShot(static_cast<int>(kIdleMs - idleMs), this, &VideoDecoder::letGoWhenIdle);
        return;
    }
    m_idleCheckDue = false;
    if (m_context) {
        qDebug("[VideoDecoder] The stream has stopped: letting go of its pictures");
        dropContext();
    }
    lettingGo();
}

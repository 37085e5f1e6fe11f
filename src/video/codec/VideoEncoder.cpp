#include "video/codec/VideoEncoder.h"

#include <QDebug>

#include <cmath>
#include <limits>
#include <utility>

namespace {

/// A host's multiplier may be anything. What has no whole value becomes a bitrate that the codec refuses.
int64_t wholeBits(double bitrate)
{
    return std::abs(bitrate) < static_cast<double>(std::numeric_limits<int64_t>::max())
               ? static_cast<int64_t>(bitrate)
               : -1;
}

/// x264 leaks its options whenever it refuses to open, and a refusal is repeated for every picture.
bool x264Accepts(const AVCodecContext& context)
{
    const int64_t kilobits = context.bit_rate / 1000;
    const bool constantQuality = context.bit_rate == 0;
    return context.width % 2 == 0 && context.height % 2 == 0 &&
           (constantQuality || (kilobits > 0 && std::in_range<int>(kilobits)));
}

} // namespace

VideoEncoder::VideoEncoder(int fps, int timeBaseDenominator, float bitrateX)
    : Worker("VideoEncoder")
    , m_fps(fps)
    , m_timeBaseDenominator(timeBaseDenominator)
    , m_bitrateX(bitrateX)
    , m_input(*this, [this](const VideoFrame& newest) { encode(*newest.frame()); })
{
}

VideoEncoder::~VideoEncoder()
{
    qDebug("VideoEncoder::~VideoEncoder()");
}

void VideoEncoder::process(const VideoFrame& vf)
{
    if (vf.frame() && !m_flushed)
        m_input.offer(vf);
}

void VideoEncoder::setBitrateX(float times)
{
    m_bitrateX = times;
}

void VideoEncoder::flush()
{
    m_input.flush();
    drainAndClose();
    m_flushed = true;
    emit flushed();
}

void VideoEncoder::setTuning(AVCodecContext& context, const char* tune, const char* preset)
{
    av_opt_set(context.priv_data, "tune", tune, 0);
    av_opt_set(context.priv_data, "preset", preset, 0);
    // Warnings and errors only: x264 would print a page of statistics to the host's console at every close.
    av_opt_set(context.priv_data, "x264-params", "log=1", 0);
}

void VideoEncoder::encode(AVFrame& picture)
{
    if (!prepareFor(picture.width, picture.height))
        return;
    // Every captured picture is marked as an intra picture, and the codec would take that as an order.
    picture.pict_type = AV_PICTURE_TYPE_NONE;
    feed(&picture);
}

bool VideoEncoder::prepareFor(int width, int height)
{
    const Opening wanted{width, height, wholeBits(bitrateFor(width, height))};
    // What was refused once would be refused for every picture, several times a second, for as long as the
    // size and the bitrate stay: it fails once.
    if (wanted == m_opening)
        return m_context != nullptr;

    drainAndClose();
    m_opening = wanted;
    m_context = openEncoder(width, height);
    if (!m_context) {
        emit failed(ZavErrorEncoderOpen);
        return false;
    }
    emit codecChanged(VideoEncodeCodecContext(m_context.get(), 0));
    return true;
}

ff::CodecContext VideoEncoder::openEncoder(int width, int height) const
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) {
        qWarning("[VideoEncoder] Codec not found: %d", AV_CODEC_ID_H264);
        return nullptr;
    }
    ff::CodecContext context(avcodec_alloc_context3(codec));
    if (!context) {
        qWarning("[VideoEncoder] Could not allocate video codec context");
        return nullptr;
    }
    setupCodecContext(width, height, *context);
    configure(*context);
    if (!x264Accepts(*context) || avcodec_open2(context.get(), codec, nullptr) < 0) {
        qWarning("[VideoEncoder] Could not open video codec");
        return nullptr;
    }
    return context;
}

void VideoEncoder::setupCodecContext(int width, int height, AVCodecContext& context) const
{
    context.width = width;
    context.height = height;
    context.time_base = {1, m_timeBaseDenominator};
    context.thread_count = 1;
    context.pix_fmt = AV_PIX_FMT_YUV420P;
    context.bit_rate = m_opening->bitrate;
}

/// A codec that looks ahead holds a dozen pictures, which would be missing from a recording.
void VideoEncoder::drainAndClose()
{
    if (m_context)
        feed(nullptr);
    m_context.reset();
    m_opening.reset();
}

/// Hands over a picture, or null for the end of the stream, and emits the packets that come of it.
void VideoEncoder::feed(const AVFrame* picture)
{
    if (avcodec_send_frame(m_context.get(), picture) < 0) {
        qDebug("[VideoEncoder] Error encoding frame in avcodec_send_frame");
        return;
    }
    VideoPacket received;
    int result = 0;
    while ((result = avcodec_receive_packet(m_context.get(), received.packet())) >= 0)
        emit packetGot(VideoPacket(*received.packet(), m_fps));
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF)
        qDebug("[VideoEncoder] Error encoding frame in avcodec_receive_packet");
}

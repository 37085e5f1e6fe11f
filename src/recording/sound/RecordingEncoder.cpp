/*
 * Encodes a recording's sound through FFmpeg in mono at one fixed rate. Once `open` has succeeded,
 * the caller fills the single frame that `frame` returns and calls `encode`, over and over, then
 * `flush` to draw out what the encoder still holds. Both go through `send`, which hands each
 * packet to the sink before it returns.
 */
#include "recording/sound/RecordingEncoder.h"

#include <QDebug>

namespace {

// Every AAC and MP3 encoder takes these.
constexpr int kBitsPerSecond = 64'000;
constexpr int kSampleRate = 44'100;
constexpr int kChannels = 1;

constexpr int kSamplesPerVariableFrame = 1024;

// The first format listed is taken; the loop only logs them, up to the end marker. A codec without
// a list gets 16-bit samples.
AVSampleFormat firstSampleFormatOf(const AVCodec& codec)
{
    if (!codec.sample_fmts)
        return AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* format = codec.sample_fmts; *format != AV_SAMPLE_FMT_NONE; ++format)
        qInfo().nospace() << "support sample fmt is " << *format;
    return *codec.sample_fmts;
}

} // namespace

RecordingEncoder::RecordingEncoder(AVCodecID codecId)
{
    // The name selects FFmpeg's own AAC encoder, where a search by id could find another one that
    // the build includes.
    const AVCodec* const codec =
        codecId == AV_CODEC_ID_AAC ? avcodec_find_encoder_by_name("aac") : avcodec_find_encoder(codecId);
    if (!codec) {
        qWarning().nospace() << "Could not find encoder for " << avcodec_get_name(codecId);
        return;
    }
    m_context.reset(avcodec_alloc_context3(codec));
    m_context->sample_fmt = firstSampleFormatOf(*codec);
    m_context->bit_rate = kBitsPerSecond;
    m_context->sample_rate = kSampleRate;
    // One tick is one sample, so a frame of 1024 samples lasts 1024 ticks, about 23 ms.
    m_context->time_base = {1, kSampleRate};
    av_channel_layout_default(&m_context->ch_layout, kChannels);
}

bool RecordingEncoder::open(bool globalHeader)
{
    // The flag must be set before `avcodec_open2`, since encoders prepare their header data while
    // opening.
    if (globalHeader)
        m_context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(m_context.get(), nullptr, nullptr) < 0 ||
        avcodec_parameters_from_context(m_parameters.get(), m_context.get()) < 0) {
        qWarning("fail to avcodec_open2");
        return false;
    }

    // An encoder with a fixed frame size dictates the number of samples; one that takes any size
    // does not, so a size is chosen here.
    const bool takesAnySize = m_context->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    m_frame->nb_samples = takesAnySize ? kSamplesPerVariableFrame : m_context->frame_size;
    m_frame->format = m_context->sample_fmt;
    m_frame->sample_rate = kSampleRate;
    av_channel_layout_default(&m_frame->ch_layout, kChannels);
    if (av_frame_get_buffer(m_frame.get(), 0) < 0) {
        qWarning("Error allocating an audio buffer");
        return false;
    }
    return true;
}

RecordFormat RecordingEncoder::format() const
{
    return {kSampleRate, m_context->sample_fmt, kChannels};
}

AVFrame& RecordingEncoder::frame()
{
    // The encoder may still refer to the buffer it was last sent. The frame then gets a buffer of
    // its own, so that filling it cannot change samples awaiting encoding.
    av_frame_make_writable(m_frame.get());
    return *m_frame;
}

bool RecordingEncoder::encode(const PacketSink& sink)
{
    return send(m_frame.get(), sink);
}

bool RecordingEncoder::flush(const PacketSink& sink)
{
    // A null frame starts draining, after which the encoder accepts no more frames.
    return send(nullptr, sink);
}

bool RecordingEncoder::send(const AVFrame* frame, const PacketSink& sink)
{
    int result = avcodec_send_frame(m_context.get(), frame);
    // One frame may yield no packet or several. `EAGAIN` means that the encoder wants more input
    // and `AVERROR_EOF` that it is drained, so both end the loop as success. Each round reuses
    // `m_packet`, so a sink that keeps the data needs its own reference or copy.
    while (result >= 0) {
        result = avcodec_receive_packet(m_context.get(), m_packet.get());
        if (result >= 0)
            sink(*m_packet);
    }
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
        return true;
    qWarning("Error encoding audio frame");
    return false;
}

/*
 * Turns packets from an `AudioInput` into mono 16-bit frames at one fixed rate. `open` sets up the
 * codec and must succeed before `next`, which has `decodeFrame` fill `m_decoded` and
 * `convertFrame` turn that into `m_mono`. Both pass FFmpeg's negative codes up to `next`, which
 * tells the end of the sound from a failure.
 */
#include "audio/engine/players/MonoDecoder.h"

#include <QDebug>

MonoDecoder::MonoDecoder(AudioInput& input)
    : m_input(input)
{
}

bool MonoDecoder::open()
{
    const AVCodec* const codec = avcodec_find_decoder(m_input.codecParameters().codec_id);
    if (!codec) {
        qWarning("ZavAudioFilePlayer: Codec not found.");
        return false;
    }

    m_codec.reset(avcodec_alloc_context3(codec));
    if (m_codec)
        m_codec->pkt_timebase = m_input.timeBase();
    if (!m_codec || avcodec_parameters_to_context(m_codec.get(), &m_input.codecParameters()) < 0 ||
        avcodec_open2(m_codec.get(), codec, nullptr) < 0) {
        qWarning("ZavAudioFilePlayer: Could not open codec.");
        return false;
    }
    m_sampleRate = m_codec->sample_rate;
    return true;
}

std::optional<std::span<const int16_t>> MonoDecoder::next()
{
    int result = decodeFrame();
    if (result >= 0)
        result = convertFrame();
    if (result >= 0)
        return std::span(reinterpret_cast<const int16_t*>(m_mono->data[0]), m_mono->nb_samples);

    m_failed = result != AVERROR_EOF;
    if (m_failed)
        qWarning().nospace() << "ZavAudioFilePlayer error is " << qUtf8Printable(ff::errorText(result));
    return std::nullopt;
}

int MonoDecoder::decodeFrame()
{
    int result = 0;
    // One packet may give no frame or several, so the decoder is asked for a frame first and fed
    // only on `EAGAIN`. Once drained it answers `AVERROR_EOF`, which ends the loop.
    while ((result = avcodec_receive_frame(m_codec.get(), m_decoded.get())) == AVERROR(EAGAIN)) {
        // No packet asks for the frames that the decoder still holds.
        result = avcodec_send_packet(m_codec.get(), m_input.read(*m_packet) ? m_packet.get() : nullptr);
        if (result < 0)
            break;
    }
    return result;
}

int MonoDecoder::convertFrame()
{
    if (m_decoded->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&m_decoded->ch_layout, m_decoded->ch_layout.nb_channels);

    // A frame without a buffer is given one of the size that is needed.
    av_frame_unref(m_mono.get());
    av_channel_layout_default(&m_mono->ch_layout, 1);
    m_mono->format = AV_SAMPLE_FMT_S16;
    // If a stream goes from 44100 to 48000, its later frames are resampled to 44100.
    m_mono->sample_rate = m_sampleRate;

    const auto convert = [this] {
        return swr_convert_frame(m_converter.get(), m_mono.get(), m_decoded.get());
    };
    const int result = convert();
    if (result != AVERROR_INPUT_CHANGED)
        return result;
    // The converter is still set up for the earlier frames' format. Closing it makes the next call
    // set it up anew from this frame.
    swr_close(m_converter.get());
    return convert();
}

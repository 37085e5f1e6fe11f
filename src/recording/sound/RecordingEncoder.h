#pragma once

#include "core/FFmpeg.h"
#include "recording/sound/RecordFormat.h"

#include <functional>

/// Encodes a recording's sound, once for all its outputs: mono, 44.1 kHz, 64 kbit/s. One thread at a time.
class RecordingEncoder {
public:
    using PacketSink = std::function<void(AVPacket& packet)>;

    /// `codec` is AAC or MP3.
    explicit RecordingEncoder(AVCodecID codec);

    /// False when FFmpeg has no such encoder; nothing else may be called then.
    bool isValid() const { return m_context != nullptr; }
    bool open(bool globalHeader);

    RecordFormat format() const;
    const AVCodecParameters& parameters() const { return *m_parameters; }

    /// Frames and packets are stamped in samples.
    AVRational timeBase() const { return m_context->time_base; }

    /// The frame to fill for `encode`. Only the last one may be made shorter.
    AVFrame& frame();

    /// The encoder holds sound back, so the first frames yield no packet, and `flush` yields the last.
    bool encode(const PacketSink& sink);
    bool flush(const PacketSink& sink);

private:
    bool send(const AVFrame* frame, const PacketSink& sink);

    ff::CodecContext m_context;
    ff::CodecParameters m_parameters{avcodec_parameters_alloc()};
    ff::Frame m_frame{av_frame_alloc()};
    ff::Packet m_packet{av_packet_alloc()};
};

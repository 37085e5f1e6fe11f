#pragma once

#include "audio/engine/players/AudioInput.h"

#include <optional>
#include <span>

/// Decodes an input's sound to mono 16-bit samples. Each failure is logged.
class MonoDecoder {
public:
    /// `input` is open, and outlives this object.
    explicit MonoDecoder(AudioInput& input);

    bool open();

    /// The rate that the sound begins with. It is kept even if the stream's own changes.
    int sampleRate() const { return m_sampleRate; }

    /// The next frame, valid until the next call and of any size. Nothing at the end, or after a failure.
    std::optional<std::span<const int16_t>> next();
    bool hasFailed() const { return m_failed; }

private:
    int decodeFrame();
    int convertFrame();

    AudioInput& m_input;
    ff::CodecContext m_codec;
    const ff::Packet m_packet{av_packet_alloc()};
    const ff::Frame m_decoded{av_frame_alloc()};
    const ff::Frame m_mono{av_frame_alloc()};
    const ff::Resampler m_converter{swr_alloc()};
    int m_sampleRate = 0;
    bool m_failed = false;
};

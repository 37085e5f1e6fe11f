#pragma once

#include "platform/Handle.h"

#include <cstdint>
#include <span>

#include <speex/speex_resampler.h>

/// Changes the rate of interleaved 16-bit sound. Stereo becomes mono by keeping the left channel.
/// Belongs to one thread at a time, and does not allocate once it is made.
class ZavResampler {
public:
    static constexpr int kBestQuality = SPEEX_RESAMPLER_QUALITY_MAX;

    /// Counts of 16-bit values, all channels included.
    struct Progress {
        size_t consumed = 0;
        size_t produced = 0;
    };

    /// Formats that can't be converted are logged, and make every later call fail.
    ZavResampler(int inRate, int outRate, int inChannels, int outChannels, int quality = kBestQuality);

    bool isValid() const { return m_state != nullptr; }

    /// All or nothing, for an `in` and an `out` of the same duration: fails unless `out` was filled.
    /// Chunks of 10 ms are of the same duration only at rates that are multiples of 100.
    bool resample(std::span<const int16_t> in, std::span<int16_t> out);

    /// For any rates and lengths: goes on until `in` is used up or `out` is full.
    Progress resampleSome(std::span<const int16_t> in, std::span<int16_t> out);

    /// How many more values must go in before the last one that went in has come out.
    size_t inputLatency() const;

private:
    Handle<SpeexResamplerState, speex_resampler_destroy> m_state;
    const int m_inChannels;
    const int m_outChannels;
};

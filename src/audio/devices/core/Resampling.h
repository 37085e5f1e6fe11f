#pragma once

#include "audio/devices/SoundFormat.h"
#include "core/FFmpeg.h"

/// What is given to, or taken from, FFmpeg's resampler.
struct ResampledSound {
    SoundFormat format; ///< Its rate and channels.
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_S16;
    uint64_t layout = 0; ///< 0 for the usual one of that many channels.
};

/// Null, once logged under `name`, when it can't be made.
ff::Resampler openResampler(const ResampledSound& input, const ResampledSound& output, const char* name);

/// Returns the frames that it has put out, or a negative error.
template <typename Sample>
int resample(SwrContext& resampler, const Sample* input, int inputFrames, int16_t* output, int roomFrames)
{
    const auto* inputBytes = reinterpret_cast<const uint8_t*>(input);
    auto* outputBytes = reinterpret_cast<uint8_t*>(output);
    return swr_convert(&resampler, &outputBytes, roomFrames, &inputBytes, inputFrames);
}

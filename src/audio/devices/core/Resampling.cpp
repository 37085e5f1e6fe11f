/*
 * Sets up FFmpeg resamplers from a description of each side. A side without an explicit channel
 * layout gets FFmpeg's default for its channel count, and a failure at either step of the setup
 * comes back as null.
 */
#include "audio/devices/core/Resampling.h"

#include <QDebug>

namespace {

AVChannelLayout layoutOf(const ResampledSound& sound)
{
    AVChannelLayout layout{};
    if (sound.layout != 0)
        av_channel_layout_from_mask(&layout, sound.layout);
    else
        av_channel_layout_default(&layout, sound.format.channels);
    return layout;
}

} // namespace

ff::Resampler openResampler(const ResampledSound& input, const ResampledSound& output, const char* name)
{
    AVChannelLayout inputLayout = layoutOf(input);
    AVChannelLayout outputLayout = layoutOf(output);
    SwrContext* context = nullptr;
    // The return value can be ignored, because on failure the context is left null, which the test
    // below catches.
    swr_alloc_set_opts2(&context, &outputLayout, output.sampleFormat, output.format.sampleRate, &inputLayout,
                        input.sampleFormat, input.format.sampleRate, 0, nullptr);
    ff::Resampler resampler(context);
    if (!resampler) {
        qWarning("failt to swr_alloc %s", name);
    } else if (swr_init(resampler.get()) < 0) {
        qWarning("Failed to initialize the resampling %s", name);
        // Frees the context that could not be initialized, so that callers have only null to test
        // for.
        resampler.reset();
    }
    return resampler;
}

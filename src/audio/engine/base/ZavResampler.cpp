/*
 * Converts sample rates through the Speex resampler. The constructor checks the formats and leaves
 * the state empty when it refuses them, which is what the later calls test. `resample` is
 * `resampleSome` plus a check that the output was filled.
 */
#include "audio/engine/base/ZavResampler.h"

#include <QDebug>

ZavResampler::ZavResampler(int inRate, int outRate, int inChannels, int outChannels, int quality)
    : m_inChannels(inChannels)
    , m_outChannels(outChannels)
{
    if (inChannels < 1 || inChannels > 2) {
        qWarning().nospace() << "in channels is not right " << inChannels;
    } else if (outChannels < 1 || outChannels > 2) {
        qWarning().nospace() << "out channels is not right " << outChannels;
    } else if (inChannels < outChannels || inRate <= 0 || outRate <= 0) {
        qWarning("zav resampler::do not support this case");
    } else {
        // Made for the output's channels, while the stride follows the input's: from stereo to
        // mono, Speex reads values 0, 2, 4 and so skips the right channel.
        m_state.reset(speex_resampler_init(outChannels, inRate, outRate, quality, nullptr));
        if (m_state)
            speex_resampler_set_input_stride(m_state.get(), inChannels);
    }
}

bool ZavResampler::resample(std::span<const int16_t> in, std::span<int16_t> out)
{
    if (!m_state) {
        qWarning("init resampler firstly");
        return false;
    }
    if (resampleSome(in, out).produced != out.size()) {
        qWarning("failt to resample");
        return false;
    }
    return true;
}

ZavResampler::Progress ZavResampler::resampleSome(std::span<const int16_t> in, std::span<int16_t> out)
{
    // Also keeps a channel count of 0, which never gets a state, from the divisions below.
    if (!m_state)
        return {};

    // Speex counts frames per channel, and overwrites both counts with what it used and made: 960
    // stereo values go in as 480 frames.
    auto inFrames = static_cast<spx_uint32_t>(in.size() / m_inChannels);
    auto outFrames = static_cast<spx_uint32_t>(out.size() / m_outChannels);
    if (m_outChannels == 1)
        speex_resampler_process_int(m_state.get(), 0, in.data(), &inFrames, out.data(), &outFrames);
    else
        speex_resampler_process_interleaved_int(m_state.get(), in.data(), &inFrames, out.data(), &outFrames);
    return {size_t{inFrames} * m_inChannels, size_t{outFrames} * m_outChannels};
}

size_t ZavResampler::inputLatency() const
{
    return m_state ? static_cast<size_t>(speex_resampler_get_input_latency(m_state.get())) * m_inChannels : 0;
}

/*
 * Opens the resampler for a speaker's mix format and runs one block of float sound through it at a
 * time. `add` in the header cuts packets into blocks, passes each to `convert`, and cuts what
 * comes back into chunks again.
 */
#include "audio/devices/core/LoopbackConverter.h"

#include "audio/devices/core/Resampling.h"

#include <QDebug>

#include <bit>

namespace {

/// The layouts as which these speaker arrangements are mixed down.
constexpr std::array<std::pair<DWORD, uint64_t>, 5> kLayoutsByMask{{
    {0x107, AV_CH_LAYOUT_4POINT0},
    {0xB, AV_CH_LAYOUT_SURROUND},
    {0x3B, AV_CH_LAYOUT_4POINT1},
    {0x60F, AV_CH_LAYOUT_5POINT1_BACK},
    {0x63F, AV_CH_LAYOUT_7POINT1},
}};

/// 0 for the usual layout of that many channels.
uint64_t layoutOf(const WAVEFORMATEX& format)
{
    if (format.wFormatTag != WAVE_FORMAT_EXTENSIBLE)
        return 0;
    const DWORD mask = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format).dwChannelMask;
    for (const auto& [knownMask, layout] : kLayoutsByMask) {
        // The bit count must agree with the channel count, or the resampler would read frames of
        // the wrong width. 0x107 has four bits set, so it counts only for a 4-channel format.
        if (mask == knownMask && std::popcount(mask) == format.nChannels)
            return layout;
    }
    return 0;
}

} // namespace

std::unique_ptr<LoopbackConverter> LoopbackConverter::create(const WAVEFORMATEX& mixFormat)
{
    const SoundFormat input{static_cast<int>(mixFormat.nSamplesPerSec), mixFormat.nChannels};
    ff::Resampler resampler = openResampler({input, AV_SAMPLE_FMT_FLT, layoutOf(mixFormat)}, {kOutputFormat},
                                            "_out_middle_swr_ctx");
    // `add` divides by the frames of a chunk, so a rate too low to give one is refused here.
    if (!resampler || input.chunkFrames() == 0)
        return nullptr;
    return std::make_unique<LoopbackConverter>(std::move(resampler), input);
}

LoopbackConverter::LoopbackConverter(ff::Resampler resampler, SoundFormat input)
    : m_resampler(std::move(resampler))
    , m_input(input)
    , m_blocks(input.chunkSamples())
{
}

std::span<const int16_t> LoopbackConverter::convert(std::span<const float> block)
{
    const int count = resample(*m_resampler, block.data(), m_input.chunkFrames(), m_converted.data(),
                               static_cast<int>(m_converted.size()));
    if (count < 0) {
        qWarning("fail to swr_convert in capture sys audio");
        // The empty span adds nothing to the chunks, so the block is dropped and capture goes on.
        return {};
    }
    // The output is mono, so frames and samples are the same number. The span points into
    // `m_converted` and holds only until the next call.
    return std::span(m_converted).first(count);
}

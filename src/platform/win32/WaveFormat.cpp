/*
 * Translates between the Windows wave format records and StreamFormat. The way out computes the
 * dependent sizes from the stream format; the way in accepts a record only if those same sizes
 * agree with its rate, channels and sample type.
 */
#include "platform/win32/WaveFormat.h"

namespace {

constexpr WORD kExtensionBytes = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);

// For 48000 Hz, stereo, 16-bit this gives 4 bytes per frame, 192000 bytes per second and 16 bits
// per sample.
WAVEFORMATEX describe(const StreamFormat& format, WORD tag, WORD extraBytes)
{
    return {tag,
            WORD(format.channels),
            DWORD(format.sampleRate),
            DWORD(format.sampleRate) * format.bytesPerFrame(),
            WORD(format.bytesPerFrame()),
            WORD(format.bytesPerSample() * 8),
            extraBytes};
}

} // namespace

WAVEFORMATEX pcmWaveFormat(int sampleRate, int channels)
{
    return describe({sampleRate, channels}, WAVE_FORMAT_PCM, 0);
}

WAVEFORMATEXTENSIBLE toWaveFormat(const StreamFormat& format)
{
    return {describe(format, WAVE_FORMAT_EXTENSIBLE, kExtensionBytes), format.channelMask,
            format.sampleType == SampleType::Int16 ? KSDATAFORMAT_SUBTYPE_PCM
                                                   : KSDATAFORMAT_SUBTYPE_IEEE_FLOAT};
}

std::optional<StreamFormat> toStreamFormat(const WAVEFORMATEX& format)
{
    StreamFormat result{int(format.nSamplesPerSec), format.nChannels};
    bool isPcm = format.wFormatTag == WAVE_FORMAT_PCM;
    bool isFloat = format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    // `cbSize` must cover the extension before the cast below, because the caller may have passed
    // a plain WAVEFORMATEX with nothing behind it.
    if (format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && format.cbSize >= kExtensionBytes) {
        const auto& extended = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format);
        isPcm = extended.SubFormat == KSDATAFORMAT_SUBTYPE_PCM;
        isFloat = extended.SubFormat == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
        result.channelMask = extended.dwChannelMask;
    }
    // An unknown format becomes Int16 here too, but `isSound` then rejects it.
    result.sampleType = isFloat ? SampleType::Float32 : SampleType::Int16;

    // A rate above the range of int turns negative in the conversion and fails here.
    const bool isSound = (isPcm || isFloat) && result.sampleRate > 0 && result.channels > 0;
    // The product is computed in 64 bits, so that a huge rate can't wrap round to a matching
    // value.
    const bool isConsistent = format.wBitsPerSample == result.bytesPerSample() * 8 &&
                              format.nBlockAlign == result.bytesPerFrame() &&
                              format.nAvgBytesPerSec == uint64_t(format.nSamplesPerSec) * format.nBlockAlign;
    return isSound && isConsistent ? std::optional(result) : std::nullopt;
}

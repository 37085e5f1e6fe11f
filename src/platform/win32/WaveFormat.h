#pragma once

#include "platform/sound/SoundStream.h"
#include "platform/win32/Com.h"

#include <optional>

constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr WORD WAVE_FORMAT_IEEE_FLOAT = 3;
constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

inline constexpr GUID KSDATAFORMAT_SUBTYPE_PCM{"KSDATAFORMAT_SUBTYPE_PCM"};
inline constexpr GUID KSDATAFORMAT_SUBTYPE_IEEE_FLOAT{"KSDATAFORMAT_SUBTYPE_IEEE_FLOAT"};

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    /// How many bytes follow this record.
    WORD cbSize;
};

/// What a format tagged WAVE_FORMAT_EXTENSIBLE is the beginning of.
struct WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;
    DWORD dwChannelMask;
    GUID SubFormat;
};

/// 16-bit PCM.
WAVEFORMATEX pcmWaveFormat(int sampleRate, int channels);

WAVEFORMATEXTENSIBLE toWaveFormat(const StreamFormat& format);

/// Empty unless it is 16-bit PCM or 32-bit float, and its fields agree with each other.
std::optional<StreamFormat> toStreamFormat(const WAVEFORMATEX& format);

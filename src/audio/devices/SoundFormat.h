#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>

/// Sound moves through the engine in chunks of 10 ms of signed 16-bit samples.
constexpr int kChunkMs = 10;
constexpr int kChunkUs = kChunkMs * 1000;
constexpr int kChunksPerSecond = 1000 / kChunkMs;

/// Interleaved signed 16-bit PCM.
struct SoundFormat {
    static constexpr int kBytesPerSample = 2;

    int sampleRate = 0; ///< Hz.
    int channels = 0;

    constexpr int blockAlign() const { return channels * kBytesPerSample; }
    constexpr int chunkFrames() const { return sampleRate / kChunksPerSecond; }
    constexpr int chunkSamples() const { return chunkFrames() * channels; }
    constexpr int chunkBytes() const { return chunkFrames() * blockAlign(); }

    bool operator==(const SoundFormat&) const = default;
};

/// What the mixer mixes and the speakers take.
constexpr SoundFormat kPlayoutFormat{48000, 1};
using PlayoutChunk = std::array<int16_t, kPlayoutFormat.chunkSamples()>;

/// What is echo-cancelled, encoded and sent.
constexpr SoundFormat kVoiceFormat{16000, 1};
using VoiceChunk = std::array<int16_t, kVoiceFormat.chunkSamples()>;

/// The rates that a device is offered, best first.
inline constexpr std::array kPreferredSampleRates{48000, 44100, 16000, 96000, 32000, 8000};

/// Limits a value to the range of a sample; a fraction is cut off.
template <typename Number>
constexpr int16_t saturate(Number value)
{
    return static_cast<int16_t>(std::clamp<Number>(value, INT16_MIN, INT16_MAX));
}

inline void applyGain(std::span<int16_t> samples, float gain)
{
    for (int16_t& sample : samples)
        sample = saturate(sample * gain);
}

/// The gain for a volume on the hosts' scale, where each doubling is 10 dB: 2 gives 3.16, 4 gives 10 and
/// 0.5 gives 0.316. Not a number for a volume below 0.
inline float gainOfVolume(float volume)
{
    return std::pow(10.0F, std::log2(std::sqrt(volume)));
}

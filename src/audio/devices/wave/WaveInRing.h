#pragma once

#include "audio/devices/wave/WaveApi.h"

#include <memory>

/// An open waveIn device and the ring of 10 ms buffers that it fills. Closes the device when it goes.
/// One thread at a time.
class WaveInRing {
public:
    /// With every buffer queued, but not yet recording. Null on failure.
    static std::unique_ptr<WaveInRing> open(UINT number, SoundFormat format);

    WaveInRing(HWAVEIN device, SoundFormat format);
    ~WaveInRing();
    Q_DISABLE_COPY_MOVE(WaveInRing)

    HWAVEIN device() const { return m_device; }

    bool hasChunk() { return isFull(m_current); }
    /// How many chunks wait, the current one included; not those held back.
    int backlog();
    std::span<const int16_t> currentChunk() { return buffer(m_current); }

    /// Moves on to the next chunk and gives the device an earlier buffer back. False ends the capture.
    bool advance();

private:
    static constexpr int kFirstHoldBack = 4;
    static constexpr int kMaxHoldBack = 50;

    bool queueAll();
    bool giveBack(WAVEHDR& header);
    bool isFull(int index);
    std::span<int16_t> buffer(int index);

    const HWAVEIN m_device;
    const SoundFormat m_format;
    std::vector<int16_t> m_samples;
    std::array<WAVEHDR, wave::kHeaders> m_headers = {};
    int m_current = 0;

    /// How many delivered buffers are kept from the device. Grows when the device refuses one, which is then
    /// offered again after the next chunk.
    int m_holdBack = kFirstHoldBack;
    int m_held = 0;
};

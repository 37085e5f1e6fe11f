#pragma once

#include "audio/devices/wave/WaveApi.h"
#include "audio/devices/wave/WaveDelay.h"

#include <atomic>
#include <memory>

/// An open waveOut device and the ring of 10 ms buffers that it plays. Closes the device when it goes.
/// Belongs to the playout thread.
class WaveOutRing {
public:
    /// Null on failure.
    static std::unique_ptr<WaveOutRing> open(WaveDeviceChoice choice);

    WaveOutRing() = default;
    ~WaveOutRing();
    Q_DISABLE_COPY_MOVE(WaveOutRing)

    bool writeChunk(const PlayoutChunk& chunk);
    int chunksInFlight() const { return static_cast<int>(m_writtenChunks - m_playedChunks); }
    int delayMs();

    /// The device's callback, on a thread of the system. The second also logs each chunk, for debugging.
    static void waveOutProc(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR);
    static void loggingWaveOutProc(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR);

private:
    MMRESULT openDevice(WaveDeviceChoice choice);
    void logDevice() const;
    void prepareHeaders();

    HWAVEOUT m_device = nullptr;
    std::array<PlayoutChunk, wave::kHeaders> m_buffers = {};
    std::array<WAVEHDR, wave::kHeaders> m_headers = {};
    int m_next = 0;
    uint32_t m_writtenChunks = 0;
    std::atomic<uint32_t> m_playedChunks = 0;
    PlayoutDelayMeter m_delay;
};

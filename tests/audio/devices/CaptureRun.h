#pragma once

#include "audio/devices/AudioDeviceGeneric.h"
#include "core/Clock.h"
#include "support/Sound.h"
#include "support/Wait.h"

#include <thread>

/// Owns a capture device as a player does: runs its loop on a thread, and keeps what it delivers.
class CaptureRun final : public CaptureSink {
public:
    struct Chunk {
        Samples samples;
        int delayMs = 0;
        int64_t timestampUs = 0;
    };

    explicit CaptureRun(AudioDeviceGeneric& device)
        : m_device(device)
    {
    }

    ~CaptureRun()
    {
        m_device.Stop();
        m_device.Terminate();
    }

    [[nodiscard]] bool start() { return m_device.Initialize(this, false, 20) == 0 && m_device.Start(false); }

    void runLoop()
    {
        m_thread = std::jthread([this] { m_device.Dowork(false); });
    }

    std::vector<Chunk> chunks() const
    {
        const std::lock_guard lock(m_mutex);
        return m_chunks;
    }

    /// When each chunk came, on the clock of the stamps.
    std::vector<int64_t> arrivalsMs() const
    {
        const std::lock_guard lock(m_mutex);
        return m_arrivalsMs;
    }

    [[nodiscard]] bool waitForChunks(size_t count) const
    {
        return waitUntil([&] {
            const std::lock_guard lock(m_mutex);
            return m_chunks.size() >= count;
        });
    }

    /// The first channel of all that has arrived.
    Samples heard() const
    {
        Samples mono;
        for (const Chunk& chunk : chunks()) {
            for (size_t at = 0; at < chunk.samples.size(); at += m_device.format().channels)
                mono.push_back(chunk.samples[at]);
        }
        return mono;
    }

private:
    void on_record_data(std::span<const int16_t> chunk, int delayMs, int64_t timestampUs) override
    {
        const std::lock_guard lock(m_mutex);
        m_chunks.push_back({{chunk.begin(), chunk.end()}, delayMs, timestampUs});
        m_arrivalsMs.push_back(Clock::nowMs());
    }

    AudioDeviceGeneric& m_device;
    mutable std::mutex m_mutex;
    std::vector<Chunk> m_chunks;
    std::vector<int64_t> m_arrivalsMs;
    std::jthread m_thread;
};

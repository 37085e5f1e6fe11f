#pragma once

#include "platform/sound/SoundSystem.h"
#include "platform/win32/HandleTable.h"
#include "platform/win32/Wave.h"

/// What an open waveIn and an open waveOut device share: an endpoint, a stream on it and a queue of headers.
/// Any thread.
class WaveDevice {
public:
    using Table = HandleTable<WaveDevice>;

    /// The endpoint that has this number now; `WAVE_MAPPER` is the default.
    static std::optional<SoundEndpoint> endpointAt(SoundFlow flow, UINT_PTR number);

    static MMRESULT describe(SoundFlow flow, UINT_PTR numberOrHandle, WAVEINCAPSW* caps);
    static MMRESULT answer(SoundFlow flow, const void* number, UINT message, DWORD_PTR answer,
                           DWORD_PTR size);
    static MMRESULT errorText(MMRESULT error, std::span<WCHAR> text);

    /// Opens `device` and gives it a handle, or only checks the format.
    template <typename Handle>
    static MMRESULT open(Handle* handle, std::shared_ptr<WaveDevice> device, UINT number,
                         const WAVEFORMATEX& format, DWORD flags)
    {
        const bool isQuery = flags & WAVE_FORMAT_QUERY;
        const MMRESULT result = device->connect(number, format, isQuery);
        if (result == MMSYSERR_NOERROR && !isQuery)
            *handle = static_cast<Handle>(Table::instance().add(std::move(device)));
        return result;
    }

    static MMRESULT close(const void* handle);

    /// Runs `operation` on the device behind `handle`, under its lock.
    template <typename Device, typename... Arguments>
    static MMRESULT call(const void* handle, MMRESULT (Device::*operation)(Arguments...),
                         Arguments... arguments)
    {
        const auto device = std::dynamic_pointer_cast<Device>(Table::instance().find(handle));
        if (!device)
            return MMSYSERR_INVALHANDLE;
        const std::lock_guard lock(device->m_mutex);
        return device->m_stream ? (*device.*operation)(arguments...) : MMSYSERR_INVALHANDLE;
    }

    explicit WaveDevice(SoundFlow flow);
    virtual ~WaveDevice() = default;

    SoundFlow flow() const { return m_flow; }
    const std::string& endpointId() const { return m_endpointId; }

    // For `call`.
    MMRESULT getNumber(UINT* number);
    MMRESULT getPosition(MMTIME* time);
    MMRESULT prepare(WAVEHDR* header);
    MMRESULT unprepare(WAVEHDR* header);

protected:
    virtual std::unique_ptr<SoundStream> openStream(StreamRequest request) = 0;

    // All that follows is used under the lock, with the stream open.

    /// The stream has moved on or is lost. Sound system's thread.
    virtual void advance() = 0;
    virtual uint64_t position() = 0;

    SoundStream& stream() { return *m_stream; }
    const StreamFormat& format() const { return m_format; }

    /// Why `header` can't be queued, if it can't.
    MMRESULT check(const WAVEHDR& header) const;
    void enqueue(WAVEHDR& header);
    WAVEHDR* oldest() const { return m_oldest; }
    /// Takes the oldest header off the queue and marks it done.
    WAVEHDR& finishOldest();

private:
    MMRESULT connect(UINT number, const WAVEFORMATEX& format, bool isQuery);

    // Fixed once the device is open.
    const SoundFlow m_flow;
    std::string m_endpointId;
    StreamFormat m_format;

    std::mutex m_mutex;
    std::unique_ptr<SoundStream> m_stream;
    WAVEHDR* m_oldest = nullptr; ///< The queue, linked through `lpNext` so that it never allocates.
    WAVEHDR* m_newest = nullptr;
};

/*
 * Opens and controls one stream on a device for a WASAPI client. `Initialize` settles the format,
 * the capacity and whether events are used, and opens a stream for capture, loopback or playback.
 * The methods that need the stream go through `withStream`, which turns them away before that and
 * after the stream is lost. `GetService` gives the open stream to the object that moves the sound
 * or tells the time, and an event-driven client has to set its event before `Start`.
 */
#include "platform/win32/AudioClient.h"
#include "platform/win32/Events.h"
#include "platform/win32/wasapi/Wasapi.h"

#include <algorithm>
#include <new>

namespace wasapi {
namespace {

constexpr int64_t kShortestBufferUs = 2 * kPeriodUs;
constexpr int64_t kLongestBufferUs = 2'000'000;

WAVEFORMATEX* copyToTaskMemory(const StreamFormat& format)
{
    void* const memory = CoTaskMemAlloc(sizeof(WAVEFORMATEXTENSIBLE));
    // `Format` is the first member, so its address is also that of the whole block, and the client
    // can free the block through it with CoTaskMemFree.
    return &(new (memory) WAVEFORMATEXTENSIBLE(toWaveFormat(format)))->Format;
}

class SharedAudioClient final : public ComObject<IAudioClient> {
public:
    explicit SharedAudioClient(Device device)
        : m_device(std::move(device))
    {
    }

    HRESULT Initialize(AUDCLNT_SHAREMODE, DWORD flags, REFERENCE_TIME bufferDuration, REFERENCE_TIME,
                       const WAVEFORMATEX* waveFormat, LPCGUID) override
    {
        if (!waveFormat)
            return E_POINTER;
        // After a failed attempt there is still no stream, so a client may call `Initialize`
        // again, perhaps with another format.
        if (stream())
            return AUDCLNT_E_ALREADY_INITIALIZED;
        // Loopback records what a device plays, which needs a device that plays.
        if ((flags & AUDCLNT_STREAMFLAGS_LOOPBACK) && m_device.flow != SoundFlow::Render)
            return AUDCLNT_E_WRONG_ENDPOINT_TYPE;
        const auto format = toStreamFormat(*waveFormat);
        if (!format || !supports(*format))
            return failure(AUDCLNT_E_UNSUPPORTED_FORMAT);

        // These members have to be set before `open`, which builds its request from them.
        m_format = *format;
        m_isEventDriven = (flags & AUDCLNT_STREAMFLAGS_EVENTCALLBACK) != 0;
        // Durations come in units of 100 ns. A request for 0 is raised to two periods, and one for
        // five seconds is cut to two.
        const int64_t bufferUs =
            std::clamp(bufferDuration / kTicksPerUs, kShortestBufferUs, kLongestBufferUs);
        m_capacityFrames = static_cast<int>(m_format.framesIn(bufferUs));
        open((flags & AUDCLNT_STREAMFLAGS_LOOPBACK) != 0);
        return stream() ? S_OK : failure(AUDCLNT_E_ENDPOINT_CREATE_FAILED);
    }

    HRESULT GetBufferSize(UINT32* frames) override
    {
        return withStream([&] { return answer(frames, m_capacityFrames); });
    }

    HRESULT GetStreamLatency(REFERENCE_TIME* latency) override
    {
        return withStream([&] { return answer(latency, stream()->latencyUs() * kTicksPerUs); });
    }

    HRESULT GetCurrentPadding(UINT32* frames) override
    {
        return withStream([&] {
            // For playback this is all that is queued, but for capture just the next packet, of
            // one period at most.
            return answer(frames,
                          m_playback ? paddingFrames(*m_playback) : nextPacketFrames(*m_capture, m_format));
        });
    }

    HRESULT IsFormatSupported(AUDCLNT_SHAREMODE, const WAVEFORMATEX* waveFormat,
                              WAVEFORMATEX** closestMatch) override
    {
        if (!waveFormat || !closestMatch)
            return E_POINTER;
        *closestMatch = nullptr;
        if (const auto format = toStreamFormat(*waveFormat); format && supports(*format))
            return S_OK;

        // Suggests the device's own rate and channels, as floats if it takes them and as 16-bit
        // integers otherwise. A client that asks in vain for 96000 Hz, where the mix format has
        // 48000, is offered 48000.
        StreamFormat own = m_device.endpoint.mixFormat;
        for (const SampleType type : {SampleType::Float32, SampleType::Int16}) {
            own.sampleType = type;
            if (supports(own)) {
                *closestMatch = copyToTaskMemory(own);
                return S_FALSE;
            }
        }
        return failure(AUDCLNT_E_UNSUPPORTED_FORMAT);
    }

    HRESULT GetMixFormat(WAVEFORMATEX** format) override
    {
        // Without the test the copy would be allocated for nobody, as it is made before `answer`
        // is called.
        return format ? answer(format, copyToTaskMemory(m_device.endpoint.mixFormat)) : E_POINTER;
    }

    HRESULT GetDevicePeriod(REFERENCE_TIME* defaultPeriod, REFERENCE_TIME* minimumPeriod) override
    {
        answer(defaultPeriod, kPeriodUs * kTicksPerUs);
        answer(minimumPeriod, kPeriodUs * kTicksPerUs);
        // One of the two pointers is enough, so a client can ask for a single period. Both have
        // the same value.
        return defaultPeriod || minimumPeriod ? S_OK : E_POINTER;
    }

    HRESULT Start() override
    {
        return withStream([&] {
            // Without an event the client would wait for a signal that nothing can give.
            if (m_isEventDriven && !m_event->load())
                return AUDCLNT_E_EVENTHANDLE_NOT_SET;
            return stream()->start() ? S_OK : AUDCLNT_E_DEVICE_INVALIDATED;
        });
    }

    HRESULT Stop() override
    {
        return withStream([&] { return stream()->stop() ? S_OK : AUDCLNT_E_DEVICE_INVALIDATED; });
    }

    HRESULT SetEventHandle(HANDLE event) override
    {
        // The stream's callback loads the handle anew for each signal, so replacing it needs no
        // new stream. The handle is atomic because the two can meet on different threads.
        return withStream([&] {
            if (!m_isEventDriven)
                return AUDCLNT_E_EVENTHANDLE_NOT_EXPECTED;
            *m_event = event;
            return S_OK;
        });
    }

    HRESULT GetService(REFIID iid, void** object) override
    {
        return withStream([&] {
            // The stream that was opened decides, not the device's flow: a loopback on a speaker
            // offers the capture service, and neither the render service nor the clock.
            if (m_capture && iid == IAudioCaptureClient::kIid)
                return makeCaptureClient(m_capture, m_format)->QueryInterface(iid, object);
            if (m_playback && iid == IAudioRenderClient::kIid)
                return makeRenderClient(m_playback, m_format, m_capacityFrames)->QueryInterface(iid, object);
            if (m_playback && iid == IAudioClock::kIid)
                return makeClock(m_playback, m_format)->QueryInterface(iid, object);
            return E_NOINTERFACE;
        });
    }

private:
    void open(bool isLoopback)
    {
        StreamRequest request{m_device.endpoint.id, m_format, m_capacityFrames, {}};
        if (m_isEventDriven)
            request.onProgress = [event = m_event] { SetEvent(*event); };

        // Loopback has to be tested first, since its device has the flow `Render` and would
        // otherwise be opened for playback.
        if (isLoopback)
            m_capture = m_device.system.openLoopback(std::move(request));
        else if (m_device.flow == SoundFlow::Capture)
            m_capture = m_device.system.openCapture(std::move(request));
        else
            m_playback = m_device.system.openPlayback(std::move(request));
    }

    SoundStream* stream() const
    {
        // The cast gives both branches a common type, as pointers to the two kinds of stream do
        // not convert to each other. With neither stream open, the result is null.
        return m_capture ? static_cast<SoundStream*>(m_capture.get()) : m_playback.get();
    }

    template <typename Operation>
    HRESULT withStream(const Operation& operation) const
    {
        // Has to come before `isLost`, which needs a stream. Thanks to both tests, an operation
        // can use `stream()` without looking again.
        if (!stream())
            return AUDCLNT_E_NOT_INITIALIZED;
        return stream()->isLost() ? AUDCLNT_E_DEVICE_INVALIDATED : operation();
    }

    bool supports(const StreamFormat& format) const
    {
        return m_device.system.supports(m_device.flow, m_device.endpoint.id, format);
    }

    HRESULT failure(HRESULT reason) const
    {
        // A device that has gone can make any request fail, so its absence takes the place of the
        // given reason. The client then knows to look for another device instead of another
        // format.
        return m_device.isPresent() ? reason : AUDCLNT_E_DEVICE_INVALIDATED;
    }

    const Device m_device;
    /// Shared with the stream's callback, since a service can keep the stream open beyond this object.
    const std::shared_ptr<std::atomic<HANDLE>> m_event = std::make_shared<std::atomic<HANDLE>>();

    // Set by `Initialize`, which opens one of the two streams.
    StreamFormat m_format;
    int m_capacityFrames = 0;
    bool m_isEventDriven = false;
    std::shared_ptr<CaptureStream> m_capture;
    std::shared_ptr<PlaybackStream> m_playback;
};

} // namespace

ComPtr<IUnknown> makeAudioClient(const Device& device)
{
    return make<SharedAudioClient>(device);
}

} // namespace wasapi

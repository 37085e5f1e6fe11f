#pragma once

#include "platform/win32/WaveFormat.h"

enum AUDCLNT_SHAREMODE { AUDCLNT_SHAREMODE_SHARED };

constexpr DWORD AUDCLNT_STREAMFLAGS_LOOPBACK = 0x20000;
constexpr DWORD AUDCLNT_STREAMFLAGS_EVENTCALLBACK = 0x40000;
constexpr DWORD AUDCLNT_STREAMFLAGS_NOPERSIST = 0x80000;

constexpr DWORD AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY = 0x1;
/// The packet's bytes mean nothing and stand for silence.
constexpr DWORD AUDCLNT_BUFFERFLAGS_SILENT = 0x2;

/// One stream on an endpoint. Any thread may use it once it is initialised. When the endpoint has gone, it
/// and its services answer AUDCLNT_E_DEVICE_INVALIDATED for good.
struct IAudioClient : IUnknown {
    static constexpr IID kIid{"IAudioClient"};

    virtual HRESULT Initialize(AUDCLNT_SHAREMODE mode, DWORD flags, REFERENCE_TIME bufferDuration,
                               REFERENCE_TIME periodicity, const WAVEFORMATEX* format, LPCGUID session) = 0;
    virtual HRESULT GetBufferSize(UINT32* frames) = 0;
    virtual HRESULT GetStreamLatency(REFERENCE_TIME* latency) = 0;
    /// The frames that wait to be played, or those of the next captured packet.
    virtual HRESULT GetCurrentPadding(UINT32* frames) = 0;
    /// S_OK; or S_FALSE with another format in task memory; or AUDCLNT_E_UNSUPPORTED_FORMAT.
    virtual HRESULT IsFormatSupported(AUDCLNT_SHAREMODE mode, const WAVEFORMATEX* format,
                                      WAVEFORMATEX** closestMatch) = 0;
    /// In task memory. Always 32-bit float.
    virtual HRESULT GetMixFormat(WAVEFORMATEX** format) = 0;
    /// Either period may be null.
    virtual HRESULT GetDevicePeriod(REFERENCE_TIME* defaultPeriod, REFERENCE_TIME* minimumPeriod) = 0;
    virtual HRESULT Start() = 0;
    virtual HRESULT Stop() = 0;
    /// The event is set whenever the stream has moved on, by one packet or by several.
    virtual HRESULT SetEventHandle(HANDLE event) = 0;
    /// Makes an IAudioCaptureClient for a stream that captures, an IAudioRenderClient or an IAudioClock for
    /// one that plays. A service keeps the stream open, and belongs to one thread at a time.
    virtual HRESULT GetService(REFIID iid, void** object) = 0;
};

/// Gives out packets of at most one device period.
struct IAudioCaptureClient : IUnknown {
    static constexpr IID kIid{"IAudioCaptureClient"};

    /// AUDCLNT_S_BUFFER_EMPTY with 0 frames when nothing waits. The two positions, which may be null, are
    /// those of the first frame: in frames, and on the performance counter in units of 100 ns.
    virtual HRESULT GetBuffer(BYTE** data, UINT32* frames, DWORD* flags, UINT64* devicePosition,
                              UINT64* counterPosition) = 0;
    /// All of the packet's frames, or 0 to be given it again.
    virtual HRESULT ReleaseBuffer(UINT32 frames) = 0;
    virtual HRESULT GetNextPacketSize(UINT32* frames) = 0;
};

struct IAudioRenderClient : IUnknown {
    static constexpr IID kIid{"IAudioRenderClient"};

    /// Room for that many frames, with whatever it held before.
    virtual HRESULT GetBuffer(UINT32 frames, BYTE** data) = 0;
    /// Queues the first `frames` of them. No flag is supported.
    virtual HRESULT ReleaseBuffer(UINT32 frames, DWORD flags) = 0;
};

/// Position / frequency is how many seconds of what was written have come out of the speaker.
struct IAudioClock : IUnknown {
    static constexpr IID kIid{"IAudioClock"};

    virtual HRESULT GetFrequency(UINT64* frequency) = 0;
    /// `counterPosition`, which may be null, is the performance counter in units of 100 ns.
    virtual HRESULT GetPosition(UINT64* position, UINT64* counterPosition) = 0;
};

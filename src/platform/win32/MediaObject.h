#pragma once

#include "platform/win32/PropertyStore.h"

inline constexpr GUID MEDIATYPE_Audio{"MEDIATYPE_Audio"};
inline constexpr GUID MEDIASUBTYPE_PCM{"MEDIASUBTYPE_PCM"};
inline constexpr GUID FORMAT_WaveFormatEx{"FORMAT_WaveFormatEx"};

/// The format block stays the caller's: `SetOutputType` copies what it needs.
struct DMO_MEDIA_TYPE {
    GUID majortype;
    GUID subtype;
    GUID formattype;
    ULONG cbFormat;
    BYTE* pbFormat;
};

struct IMediaBuffer : IUnknown {
    static constexpr IID kIid{"IMediaBuffer"};

    virtual HRESULT SetLength(DWORD length) = 0;
    virtual HRESULT GetMaxLength(DWORD* maxLength) = 0;
    virtual HRESULT GetBufferAndLength(BYTE** data, DWORD* length) = 0;
};

/// More output is waiting.
constexpr DWORD DMO_OUTPUT_DATA_BUFFERF_INCOMPLETE = 0x01000000;

struct DMO_OUTPUT_DATA_BUFFER {
    IMediaBuffer* pBuffer = nullptr;
    DWORD dwStatus = 0;
};

struct IMediaObject : IUnknown {
    static constexpr IID kIid{"IMediaObject"};

    virtual HRESULT SetOutputType(DWORD stream, const DMO_MEDIA_TYPE* type, DWORD flags) = 0;
    virtual HRESULT AllocateStreamingResources() = 0;
    /// Appends whole 10 ms chunks to the one buffer. S_FALSE when there are none yet; never waits for any.
    virtual HRESULT ProcessOutput(DWORD flags, DWORD bufferCount, DMO_OUTPUT_DATA_BUFFER* buffers,
                                  DWORD* status) = 0;
};

/// The voice-capture DSP, an IMediaObject and an IPropertyStore. From `AllocateStreamingResources` on it
/// captures a microphone, and gives it out as 16000 Hz mono PCM without the echo of a speaker. When the
/// microphone goes, `ProcessOutput` fails; when the speaker goes, it carries on. One thread at a time.
inline constexpr CLSID CLSID_CWMAudioAEC{"CWMAudioAEC"};

/// VT_I4: only SINGLE_CHANNEL_AEC.
inline constexpr PROPERTYKEY MFPKEY_WMAAECMA_SYSTEM_MODE{"WMAAECMA_SYSTEM_MODE"};
constexpr LONG SINGLE_CHANNEL_AEC = 0;
/// VT_BOOL: only true, by which it opens the devices itself.
inline constexpr PROPERTYKEY MFPKEY_WMAAECMA_DMO_SOURCE_MODE{"WMAAECMA_DMO_SOURCE_MODE"};
/// VT_BOOL: whether the noise suppression property applies. Otherwise noise is suppressed.
inline constexpr PROPERTYKEY MFPKEY_WMAAECMA_FEATURE_MODE{"WMAAECMA_FEATURE_MODE"};
/// VT_BOOL: only false; it never touches the microphone's volume.
inline constexpr PROPERTYKEY MFPKEY_WMAAECMA_MIC_GAIN_BOUNDER{"WMAAECMA_MIC_GAIN_BOUNDER"};
/// VT_I4: 0 turns noise suppression off.
inline constexpr PROPERTYKEY MFPKEY_WMAAECMA_FEATR_NS{"WMAAECMA_FEATR_NS"};
/// VT_I4: the speaker's position among the endpoints x 65536 + the microphone's; -1, the defaults, at first.
/// Written while it captures, it changes over to that speaker and stays with its microphone.
inline constexpr PROPERTYKEY MFPKEY_WMAAECMA_DEVICE_INDEXES{"WMAAECMA_DEVICE_INDEXES"};

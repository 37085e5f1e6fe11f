#pragma once

#include "platform/win32/PropertyStore.h"

enum EDataFlow { eRender, eCapture, eAll };
/// The sound system has one default for each direction, which serves all three roles.
enum ERole { eConsole, eMultimedia, eCommunications };

constexpr DWORD DEVICE_STATE_ACTIVE = 0x1;
constexpr DWORD DEVICE_STATE_DISABLED = 0x2;
constexpr DWORD DEVICE_STATE_NOTPRESENT = 0x4;
constexpr DWORD DEVICE_STATE_UNPLUGGED = 0x8;

/// VT_LPWSTR.
inline constexpr PROPERTYKEY PKEY_Device_FriendlyName{"Device_FriendlyName"};

/// A speaker or a microphone. It keeps its id and its name when the device is unplugged.
struct IMMDevice : IUnknown {
    static constexpr IID kIid{"IMMDevice"};

    /// Makes an IAudioClient, an IAudioEndpointVolume or, for a speaker, an IAudioSessionManager.
    virtual HRESULT Activate(REFIID iid, DWORD context, PROPVARIANT* parameters, void** object) = 0;
    virtual HRESULT OpenPropertyStore(DWORD access, IPropertyStore** properties) = 0;
    /// In task memory.
    virtual HRESULT GetId(LPWSTR* id) = 0;
};

/// The endpoints as they were when it was made.
struct IMMDeviceCollection : IUnknown {
    static constexpr IID kIid{"IMMDeviceCollection"};

    virtual HRESULT GetCount(UINT* count) = 0;
    virtual HRESULT Item(UINT position, IMMDevice** endpoint) = 0;
};

/// Called on the sound system's thread, so it must not wait, nor register or unregister a client.
struct IMMNotificationClient : IUnknown {
    static constexpr IID kIid{"IMMNotificationClient"};

    virtual HRESULT OnDeviceStateChanged(LPCWSTR id, DWORD state) = 0;
    virtual HRESULT OnDeviceAdded(LPCWSTR id) = 0;
    virtual HRESULT OnDeviceRemoved(LPCWSTR id) = 0;
    /// Once for each role. `id` is null when no endpoint is left.
    virtual HRESULT OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR id) = 0;
    virtual HRESULT OnPropertyValueChanged(LPCWSTR id, PROPERTYKEY key) = 0;
};

/// Takes `eRender` or `eCapture`, and knows active endpoints only.
struct IMMDeviceEnumerator : IUnknown {
    static constexpr IID kIid{"IMMDeviceEnumerator"};

    virtual HRESULT EnumAudioEndpoints(EDataFlow flow, DWORD states, IMMDeviceCollection** endpoints) = 0;
    /// E_NOTFOUND when there is no endpoint.
    virtual HRESULT GetDefaultAudioEndpoint(EDataFlow flow, ERole role, IMMDevice** endpoint) = 0;
    /// Takes no reference to the client.
    virtual HRESULT RegisterEndpointNotificationCallback(IMMNotificationClient* client) = 0;
    /// Once this returns, the client is not being called and never will be.
    virtual HRESULT UnregisterEndpointNotificationCallback(IMMNotificationClient* client) = 0;
};

inline constexpr CLSID CLSID_MMDeviceEnumerator{"MMDeviceEnumerator"};

/*
 * One COM object implements both callback interfaces, so the same instance can be registered with
 * an audio session and with the device enumerator. The handlers read no arguments and touch no
 * state, so they need no lock, whichever thread calls them.
 */
#pragma once

#include "platform/win32.h"

/// Answers session and endpoint notifications, and acts on none of them.
class IgnoredAudioEvents : public ComObject<IAudioSessionEvents, IMMNotificationClient> {
public:
    // These seven belong to IAudioSessionEvents, the five below to IMMNotificationClient. Both are
    // pure interfaces, so even an ignored event needs its override.
    HRESULT OnDisplayNameChanged(LPCWSTR, LPCGUID) override { return S_OK; }
    HRESULT OnIconPathChanged(LPCWSTR, LPCGUID) override { return S_OK; }
    HRESULT OnSimpleVolumeChanged(float, BOOL, LPCGUID) override { return S_OK; }
    HRESULT OnChannelVolumeChanged(DWORD, float*, DWORD, LPCGUID) override { return S_OK; }
    HRESULT OnGroupingParamChanged(LPCGUID, LPCGUID) override { return S_OK; }
    HRESULT OnStateChanged(AudioSessionState) override { return S_OK; }
    HRESULT OnSessionDisconnected(AudioSessionDisconnectReason) override { return S_OK; }

    HRESULT OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT OnDefaultDeviceChanged(EDataFlow, ERole, LPCWSTR) override { return S_OK; }
    HRESULT OnPropertyValueChanged(LPCWSTR, PROPERTYKEY) override { return S_OK; }
};

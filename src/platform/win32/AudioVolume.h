#pragma once

#include "platform/win32/Com.h"

// Levels run from 0.0 to 1.0; any other is E_INVALIDARG. Each call waits for the sound server.

/// The volume of a device itself.
struct IAudioEndpointVolume : IUnknown {
    static constexpr IID kIid{"IAudioEndpointVolume"};

    virtual HRESULT SetMasterVolumeLevelScalar(float level, LPCGUID eventContext) = 0;
    virtual HRESULT GetMasterVolumeLevelScalar(float* level) = 0;
    virtual HRESULT SetMute(BOOL isMuted, LPCGUID eventContext) = 0;
    virtual HRESULT GetMute(BOOL* isMuted) = 0;
};

/// The volume of all that this process plays on a speaker.
struct ISimpleAudioVolume : IUnknown {
    static constexpr IID kIid{"ISimpleAudioVolume"};

    virtual HRESULT SetMasterVolume(float level, LPCGUID eventContext) = 0;
    virtual HRESULT GetMasterVolume(float* level) = 0;
};

struct IAudioSessionManager : IUnknown {
    static constexpr IID kIid{"IAudioSessionManager"};

    /// A process has one session, whatever the first two arguments say.
    virtual HRESULT GetSimpleAudioVolume(LPCGUID session, DWORD isCrossProcess,
                                         ISimpleAudioVolume** volume) = 0;
};

enum AudioSessionState : int;
enum AudioSessionDisconnectReason : int;

struct IAudioSessionEvents : IUnknown {
    static constexpr IID kIid{"IAudioSessionEvents"};

    virtual HRESULT OnDisplayNameChanged(LPCWSTR name, LPCGUID eventContext) = 0;
    virtual HRESULT OnIconPathChanged(LPCWSTR path, LPCGUID eventContext) = 0;
    virtual HRESULT OnSimpleVolumeChanged(float level, BOOL isMuted, LPCGUID eventContext) = 0;
    virtual HRESULT OnChannelVolumeChanged(DWORD count, float* levels, DWORD channel,
                                           LPCGUID eventContext) = 0;
    virtual HRESULT OnGroupingParamChanged(LPCGUID grouping, LPCGUID eventContext) = 0;
    virtual HRESULT OnStateChanged(AudioSessionState state) = 0;
    virtual HRESULT OnSessionDisconnected(AudioSessionDisconnectReason reason) = 0;
};

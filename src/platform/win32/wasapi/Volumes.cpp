/*
 * Serves the volume interfaces of an endpoint from the sound system, which holds the levels and
 * mute flags. Each COM object wraps a Control, or makes an object that does, and a Control looks
 * its volume up again by endpoint id in every getter. Nothing is cached here, so two objects for
 * the same volume agree, and the sound system has to outlive them.
 */
#include "platform/win32/AudioVolume.h"
#include "platform/win32/wasapi/Wasapi.h"

namespace wasapi {
namespace {

/// One of the sound system's volumes, answering as COM does.
class Control {
public:
    Control(Device device, VolumeOf what)
        : m_device(std::move(device))
        , m_what(what)
    {
    }

    HRESULT level(float* level) const
    {
        const auto volume = m_device.system.volume(m_what, m_device.endpoint.id);
        // A failed lookup is reported before a null pointer is: with the device gone, a null
        // `level` yields AUDCLNT_E_DEVICE_INVALIDATED and not E_POINTER.
        return volume ? answer(level, volume->level) : failure();
    }

    HRESULT isMuted(BOOL* isMuted) const
    {
        const auto volume = m_device.system.volume(m_what, m_device.endpoint.id);
        return volume ? answer(isMuted, volume->isMuted) : failure();
    }

    HRESULT setLevel(float level) const
    {
        // NaN compares false, so it is refused like -0.1 or 1.5, while 0 and 1 themselves pass.
        const bool isInRange = level >= 0 && level <= 1;
        if (!isInRange)
            return E_INVALIDARG;
        return m_device.system.setLevel(m_what, m_device.endpoint.id, level) ? S_OK : failure();
    }

    HRESULT setMuted(BOOL isMuted) const
    {
        return m_device.system.setMuted(m_what, m_device.endpoint.id, isMuted != FALSE) ? S_OK : failure();
    }

private:
    // Asked only after an operation has failed, to tell an endpoint that has gone from one that is
    // still listed.
    HRESULT failure() const { return m_device.isPresent() ? E_FAIL : AUDCLNT_E_DEVICE_INVALIDATED; }

    const Device m_device;
    const VolumeOf m_what;
};

class EndpointVolume final : public ComObject<IAudioEndpointVolume> {
public:
    explicit EndpointVolume(const Device& device)
        : m_control(device, device.flow == SoundFlow::Render ? VolumeOf::Speaker : VolumeOf::Microphone)
    {
    }

    HRESULT SetMasterVolumeLevelScalar(float level, LPCGUID) override { return m_control.setLevel(level); }
    HRESULT GetMasterVolumeLevelScalar(float* level) override { return m_control.level(level); }
    HRESULT SetMute(BOOL isMuted, LPCGUID) override { return m_control.setMuted(isMuted); }
    HRESULT GetMute(BOOL* isMuted) override { return m_control.isMuted(isMuted); }

private:
    const Control m_control;
};

class SessionVolume final : public ComObject<ISimpleAudioVolume> {
public:
    explicit SessionVolume(const Device& device)
        : m_control(device, VolumeOf::Application)
    {
    }

    HRESULT SetMasterVolume(float level, LPCGUID) override { return m_control.setLevel(level); }
    HRESULT GetMasterVolume(float* level) override { return m_control.level(level); }

private:
    const Control m_control;
};

class SessionManager final : public ComObject<IAudioSessionManager> {
public:
    explicit SessionManager(Device device)
        : m_device(std::move(device))
    {
    }

    HRESULT GetSimpleAudioVolume(LPCGUID, DWORD, ISimpleAudioVolume** volume) override
    {
        // The temporary pointer drops its reference at the end of the statement, so the one that
        // QueryInterface adds for the caller keeps the object alive.
        return make<SessionVolume>(m_device)->QueryInterface(IID_PPV_ARGS(volume));
    }

private:
    const Device m_device;
};

} // namespace

ComPtr<IUnknown> makeEndpointVolume(const Device& device)
{
    return make<EndpointVolume>(device);
}

ComPtr<IUnknown> makeSessionManager(const Device& device)
{
    return make<SessionManager>(device);
}

} // namespace wasapi

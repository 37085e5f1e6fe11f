/*
 * Presents one sound device as an IMMDevice. Clients read its id and friendly name here, and get
 * through `Activate` the objects for streams, volume and sessions, which are made from the same
 * `Device`.
 */
#include "platform/win32/AudioClient.h"
#include "platform/win32/AudioVolume.h"
#include "platform/win32/MMDevice.h"
#include "platform/win32/Text.h"
#include "platform/win32/wasapi/Wasapi.h"

namespace wasapi {
namespace {

class EndpointProperties final : public ComObject<IPropertyStore> {
public:
    explicit EndpointProperties(std::string_view name)
        : m_name(fromUtf8(name))
    {
    }

    HRESULT GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override
    {
        if (!value)
            return E_POINTER;
        *value = {};
        // A device without a name is treated like an unknown key: the value stays VT_EMPTY and the
        // call succeeds. The string is in task memory because the client frees it, usually with
        // PropVariantClear.
        if (key == PKEY_Device_FriendlyName && !m_name.empty()) {
            value->vt = VT_LPWSTR;
            value->pwszVal = copyToTaskMemory(m_name);
        }
        return S_OK;
    }

    HRESULT SetValue(REFPROPERTYKEY, const PROPVARIANT&) override { return E_ACCESSDENIED; }

private:
    const std::wstring m_name;
};

class Endpoint final : public ComObject<IMMDevice> {
public:
    explicit Endpoint(Device device)
        : m_device(std::move(device))
    {
    }

    HRESULT Activate(REFIID iid, DWORD, PROPVARIANT*, void** object) override
    {
        // Comes before the interface is looked at, so a device that is gone says so even when
        // asked for something unsupported.
        if (!m_device.isPresent())
            return AUDCLNT_E_DEVICE_INVALIDATED;
        if (iid == IAudioClient::kIid)
            return makeAudioClient(m_device)->QueryInterface(iid, object);
        if (iid == IAudioEndpointVolume::kIid)
            return makeEndpointVolume(m_device)->QueryInterface(iid, object);
        // Sessions belong to playback, so a capture device falls through to E_NOINTERFACE.
        if (iid == IAudioSessionManager::kIid && m_device.flow == SoundFlow::Render)
            return makeSessionManager(m_device)->QueryInterface(iid, object);
        return E_NOINTERFACE;
    }

    HRESULT OpenPropertyStore(DWORD access, IPropertyStore** properties) override
    {
        if (access != STGM_READ)
            return E_ACCESSDENIED;
        return make<EndpointProperties>(m_device.endpoint.name)->QueryInterface(IID_PPV_ARGS(properties));
    }

    HRESULT GetId(LPWSTR* id) override
    {
        // The pointer is tested first, since the copy is made before `answer` runs and would have
        // no owner.
        return id ? answer(id, copyToTaskMemory(fromUtf8(m_device.endpoint.id))) : E_POINTER;
    }

private:
    const Device m_device;
};

} // namespace

ComPtr<IUnknown> makeEndpoint(const Device& device)
{
    return make<Endpoint>(device);
}

} // namespace wasapi

/*
 * Lets a WASAPI client list the sound system's endpoints, ask for the default one and hear of
 * changes. Listing and asking work for one direction at a time, and what they find reaches the
 * client as an object from `makeEndpoint`. For each registered client there is one relay, which
 * turns sound events into the client's callbacks until it is unregistered or the enumerator goes.
 */
#include "platform/win32/MMDevice.h"
#include "platform/win32/Text.h"
#include "platform/win32/wasapi/Wasapi.h"

#include <map>

namespace wasapi {
namespace {

// `eAll` has no counterpart in the sound system, so it gives nothing, and the callers answer
// E_INVALIDARG.
std::optional<SoundFlow> toSoundFlow(EDataFlow flow)
{
    if (flow == eAll)
        return std::nullopt;
    return flow == eRender ? SoundFlow::Render : SoundFlow::Capture;
}

class DeviceCollection final : public ComObject<IMMDeviceCollection> {
public:
    DeviceCollection(SoundSystem& system, SoundFlow flow)
        : m_system(system)
        , m_flow(flow)
        , m_endpoints(system.endpoints(flow))
    {
    }

    HRESULT GetCount(UINT* count) override { return answer(count, m_endpoints.size()); }

    HRESULT Item(UINT position, IMMDevice** endpoint) override
    {
        if (position >= m_endpoints.size())
            return E_INVALIDARG;
        // The temporary pointer lets go at the end of the statement. What keeps the endpoint alive
        // is the reference that QueryInterface gives to the caller.
        return makeEndpoint({m_system, m_flow, m_endpoints[position]})
            ->QueryInterface(IID_PPV_ARGS(endpoint));
    }

private:
    SoundSystem& m_system;
    const SoundFlow m_flow;
    // Copied once, so the count and the positions hold still while a client walks through them,
    // even if devices come or go.
    const std::vector<SoundEndpoint> m_endpoints;
};

/// Passes the sound system's events on to one client, for as long as it exists.
class NotificationRelay final : SoundListener {
public:
    NotificationRelay(SoundSystem& system, IMMNotificationClient& client)
        : m_system(system)
        , m_client(client)
    {
        m_system.addListener(this);
    }
    // The sound system knows the relay by its address, so a copy would get no events, yet its
    // destructor would still ask to be removed.
    NotificationRelay(const NotificationRelay&) = delete;
    NotificationRelay& operator=(const NotificationRelay&) = delete;
    ~NotificationRelay() { m_system.removeListener(this); }

private:
    void onSoundEvent(const SoundEvent& event) override
    {
        const std::wstring id = fromUtf8(event.endpointId);
        switch (event.kind) {
        case SoundEvent::Added:
            m_client.OnDeviceAdded(id.c_str());
            m_client.OnDeviceStateChanged(id.c_str(), DEVICE_STATE_ACTIVE);
            break;
        case SoundEvent::Removed:
            // Mirrors the order for an added device: the state changes while the client still
            // knows the device, and then it is removed.
            m_client.OnDeviceStateChanged(id.c_str(), DEVICE_STATE_NOTPRESENT);
            m_client.OnDeviceRemoved(id.c_str());
            break;
        case SoundEvent::DefaultChanged:
            // The sound system has one default for each direction, so a change is announced for
            // all three roles. `GetDefaultAudioEndpoint` ignores the role to match.
            for (const ERole role : {eConsole, eMultimedia, eCommunications}) {
                m_client.OnDefaultDeviceChanged(event.flow == SoundFlow::Render ? eRender : eCapture, role,
                                                id.empty() ? nullptr : id.c_str());
            }
            break;
        }
    }

    SoundSystem& m_system;
    // No reference is counted, so the client has to stay alive until it is unregistered.
    IMMNotificationClient& m_client;
};

class DeviceEnumerator final : public ComObject<IMMDeviceEnumerator> {
public:
    HRESULT EnumAudioEndpoints(EDataFlow dataFlow, DWORD states, IMMDeviceCollection** endpoints) override
    {
        const auto flow = toSoundFlow(dataFlow);
        // The mask has to be exactly DEVICE_STATE_ACTIVE. One that adds further states to it is
        // refused too.
        if (!flow || states != DEVICE_STATE_ACTIVE)
            return E_INVALIDARG;
        return make<DeviceCollection>(m_system, *flow)->QueryInterface(IID_PPV_ARGS(endpoints));
    }

    HRESULT GetDefaultAudioEndpoint(EDataFlow dataFlow, ERole, IMMDevice** endpoint) override
    {
        const auto flow = toSoundFlow(dataFlow);
        if (!flow)
            return E_INVALIDARG;
        const auto found = m_system.defaultEndpoint(*flow);
        if (!found)
            return E_NOTFOUND;
        return makeEndpoint({m_system, *flow, *found})->QueryInterface(IID_PPV_ARGS(endpoint));
    }

    HRESULT RegisterEndpointNotificationCallback(IMMNotificationClient* client) override
    {
        if (!client)
            return E_POINTER;
        const std::lock_guard lock(m_relaysMutex);
        // Builds the relay in its place in the map, as it can be neither copied nor moved.
        // Registering a client again succeeds without a second relay, so it gets each event once
        // and a single unregistration ends it.
        m_relays.try_emplace(client, m_system, *client);
        return S_OK;
    }

    HRESULT UnregisterEndpointNotificationCallback(IMMNotificationClient* client) override
    {
        const std::lock_guard lock(m_relaysMutex);
        // Erasing destroys the relay, and its destructor takes it off the sound system's
        // listeners.
        return m_relays.erase(client) > 0 ? S_OK : E_NOTFOUND;
    }

private:
    SoundSystem& m_system = SoundSystem::instance();
    std::mutex m_relaysMutex;
    std::map<IMMNotificationClient*, NotificationRelay> m_relays;
};

} // namespace

HRESULT createDeviceEnumerator(REFIID iid, void** object)
{
    return make<DeviceEnumerator>()->QueryInterface(iid, object);
}

} // namespace wasapi

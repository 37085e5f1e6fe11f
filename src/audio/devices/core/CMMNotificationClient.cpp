#include "audio/devices/core/CMMNotificationClient.h"

#include "audio/devices/core/CoreAudio.h"

#include <QDebug>

namespace {

constexpr const char* kUnknownName = "?????";

const char* stateName(DWORD state)
{
    switch (state) {
    case DEVICE_STATE_ACTIVE:
        return "ACTIVE";
    case DEVICE_STATE_DISABLED:
        return "DISABLED";
    case DEVICE_STATE_NOTPRESENT:
        return "NOTPRESENT";
    case DEVICE_STATE_UNPLUGGED:
        return "UNPLUGGED";
    default:
        return kUnknownName;
    }
}

const char* flowName(EDataFlow flow)
{
    switch (flow) {
    case eRender:
        return "eRender";
    case eCapture:
        return "eCapture";
    default:
        return kUnknownName;
    }
}

const char* roleName(ERole role)
{
    switch (role) {
    case eConsole:
        return "eConsole";
    case eMultimedia:
        return "eMultimedia";
    case eCommunications:
        return "eCommunications";
    default:
        return kUnknownName;
    }
}

} // namespace

CMMNotificationClient::CMMNotificationClient()
{
    if (FAILED(CoreAudio::createEnumerator(m_enumerator)))
        return;
    m_enumerator->RegisterEndpointNotificationCallback(this);
    qInfo("register end point notification callback");
}

CMMNotificationClient::~CMMNotificationClient()
{
    if (!m_enumerator)
        return;
    m_enumerator->UnregisterEndpointNotificationCallback(this);
    qInfo("Unregister end point notification callback");
}

HRESULT CMMNotificationClient::OnDeviceStateChanged(LPCWSTR, DWORD state)
{
    ++m_stateChanges;
    qInfo("end device status %s", stateName(state));
    return S_OK;
}

HRESULT CMMNotificationClient::OnDeviceAdded(LPCWSTR)
{
    qInfo("  -->Added device");
    return S_OK;
}

HRESULT CMMNotificationClient::OnDeviceRemoved(LPCWSTR)
{
    qInfo("  -->Removed device");
    return S_OK;
}

HRESULT CMMNotificationClient::OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR)
{
    if (flow == eRender && role == eConsole)
        ++m_defaultOutputChanges;
    qInfo("  -->New default device: flow = %s role = %s", flowName(flow), roleName(role));
    return S_OK;
}

HRESULT CMMNotificationClient::OnPropertyValueChanged(LPCWSTR, PROPERTYKEY)
{
    return S_OK;
}

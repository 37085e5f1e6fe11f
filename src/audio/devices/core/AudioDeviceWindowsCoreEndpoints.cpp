// Finding, naming and opening endpoints.

#include "audio/devices/core/AudioDeviceWindowsCore.h"

#include "audio/devices/core/ComApartmentScope.h"
#include "audio/devices/core/CoreAudio.h"

#include <QDebug>

#include <cstdio>

using CoreAudio::ActiveEndpoints;
using CoreAudio::FriendlyName;

namespace {

constexpr size_t kMaxNameLength = 127;
constexpr size_t kMaxIdLength = 259;

bool isVistaWithoutServicePack()
{
    const OSVERSIONINFOEXW vista{sizeof(OSVERSIONINFOEXW), 6, 0, 0, 0, VER_NT_WORKSTATION};
    DWORD fields = VER_PRODUCT_TYPE;
    DWORDLONG conditions = VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL);
    for (const DWORD field :
         {VER_MAJORVERSION, VER_MINORVERSION, VER_SERVICEPACKMAJOR, VER_SERVICEPACKMINOR}) {
        fields |= field;
        conditions = VerSetConditionMask(conditions, field, VER_LESS_EQUAL);
    }
    return VerifyVersionInfoW(&vista, fields, conditions) != FALSE;
}

std::optional<ActiveEndpoints> activeMicrophones()
{
    ComPtr<IMMDeviceEnumerator> enumerator;
    if (const HRESULT result = CoreAudio::createEnumerator(enumerator); FAILED(result)) {
        qWarning().nospace() << "Unable to instantiate device enumerator: " << result;
        return std::nullopt;
    }
    ActiveEndpoints microphones = CoreAudio::activeEndpoints(*enumerator, eCapture);
    if (SUCCEEDED(microphones.result))
        return microphones;
    qWarning().nospace() << (microphones.collection ? "Unable to get device collection length: "
                                                    : "Unable to retrieve device collection: ")
                         << microphones.result;
    return std::nullopt;
}

/// Empty also when there is none.
std::optional<ActiveEndpoints> microphonesToOpen()
{
    auto microphones = activeMicrophones();
    if (!microphones || microphones->count > 0)
        return microphones;
    qWarning("deviceCount is 0 ");
    return std::nullopt;
}

ComPtr<IMMDevice> endpointAt(IMMDeviceCollection& endpoints, UINT position)
{
    ComPtr<IMMDevice> endpoint;
    if (const HRESULT result = endpoints.Item(position, endpoint.put()); FAILED(result))
        qWarning().nospace() << "Unable to get devices, index: " << position << " ret: " << result;
    return endpoint;
}

QString idOf(IMMDevice* endpoint)
{
    LPWSTR text = nullptr;
    const bool isKnown = endpoint && endpoint->GetId(&text) == S_OK;
    const CoTaskMemPtr<WCHAR> id(text);
    return CoreAudio::toQString(isKnown ? id.get() : CoreAudio::kNotAvailable, kMaxIdLength);
}

} // namespace

bool AudioDeviceWindowsCore::CoreAudioIsSupported()
{
    if (isVistaWithoutServicePack()) {
        qWarning("*** Windows Core Audio is only supported on Vista SP1 or later "
                 "=> will revert to the Wave API ***");
        return false;
    }
    const ComApartmentScope apartment;
    ComPtr<IMMDeviceEnumerator> enumerator;
    if (SUCCEEDED(CoreAudio::createEnumerator(enumerator)))
        return true;
    qWarning("fail to call CoCreateInstance");
    return false;
}

int AudioDeviceWindowsCore::listAudioInDevices(std::vector<_ZavAudioInDevInfo>& devices)
{
    const ComApartmentScope apartment;
    devices.clear();
    const auto microphones = activeMicrophones();
    if (!microphones)
        return -1;

    for (UINT position = 0; position < microphones->count; ++position) {
        if (const auto name = readFriendlyName(*microphones->collection, position))
            devices.push_back({*name, readDeviceId(*microphones->collection, position), int(position)});
    }
    return 0;
}

bool AudioDeviceWindowsCore::getDeviceIndexById(const QString& id, int* index)
{
    std::vector<_ZavAudioInDevInfo> devices;
    listAudioInDevices(devices);
    return findDeviceIndex(devices, id, index);
}

std::optional<QString> AudioDeviceWindowsCore::readFriendlyName(IMMDeviceCollection& endpoints, UINT position)
{
    const ComPtr<IMMDevice> endpoint = endpointAt(endpoints, position);
    if (!endpoint)
        return std::nullopt;

    const FriendlyName name = CoreAudio::friendlyName(*endpoint, kMaxNameLength);
    switch (name.outcome) {
    case FriendlyName::Found:
        return name.text;
    case FriendlyName::NoStore:
        std::printf("Unable to open device %d property store: %x\n", int(position), unsigned(name.result));
        break;
    case FriendlyName::NotReadable:
        qWarning().nospace() << "Unable to retrieve friendly name for devices, index: " << position
                             << " ret: " << name.result;
        break;
    case FriendlyName::Empty:
        qWarning("VT_EMPTY == varName.vt ");
        break;
    case FriendlyName::NotText:
        qWarning("VT_LPWSTR != varName.vt ");
        break;
    case FriendlyName::NullText:
        qWarning("varName.pwszVal != NULL ");
        break;
    }
    return std::nullopt;
}

QString AudioDeviceWindowsCore::readDeviceId(IMMDeviceCollection& endpoints, UINT position)
{
    return idOf(endpointAt(endpoints, position).get());
}

QString AudioDeviceWindowsCore::_GetDeviceID(IMMDevice* endpoint)
{
    qInfo("AudioDeviceWindowsCore::_GetDeviceID");
    return idOf(endpoint);
}

std::optional<QString> AudioDeviceWindowsCore::_GetDefaultDeviceID(EDataFlow flow, ERole role)
{
    qInfo("AudioDeviceWindowsCore::_GetDefaultDeviceID");
    ComPtr<IMMDevice> endpoint;
    if (toStatus(m_deviceEnumerator->GetDefaultAudioEndpoint(flow, role, endpoint.put())) != 0)
        return std::nullopt;
    return _GetDeviceID(endpoint.get());
}

std::optional<int> AudioDeviceWindowsCore::_GetDefaultDeviceIndex(EDataFlow flow, ERole role)
{
    qInfo("AudioDeviceWindowsCore::_GetDefaultDeviceIndex");
    if (!m_deviceEnumerator) {
        qWarning("_DeviceEnumerator is null");
        return std::nullopt;
    }
    const auto defaultId = _GetDefaultDeviceID(flow, role);
    const ActiveEndpoints endpoints = CoreAudio::activeEndpoints(*m_deviceEnumerator, flow);
    if (!defaultId || toStatus(endpoints.result) != 0)
        return std::nullopt;

    for (UINT position = 0; position < endpoints.count; ++position) {
        ComPtr<IMMDevice> endpoint;
        if (toStatus(endpoints.collection->Item(position, endpoint.put())) != 0)
            return std::nullopt;
        if (_GetDeviceID(endpoint.get()) == *defaultId)
            return position;
    }
    qWarning("Unable to find collection index for default device");
    return std::nullopt;
}

bool AudioDeviceWindowsCore::openDeviceByIndex(int position)
{
    const auto microphones = microphonesToOpen();
    return microphones && openDevice(*microphones->collection, position);
}

bool AudioDeviceWindowsCore::openDeviceByName(const wchar_t* friendlyName)
{
    const auto microphones = microphonesToOpen();
    if (!microphones)
        return false;

    for (UINT position = 0; position < microphones->count; ++position) {
        if (readFriendlyName(*microphones->collection, position) == CoreAudio::toQString(friendlyName))
            return openDevice(*microphones->collection, position);
    }
    qWarning("can not find matched devices");
    return false;
}

bool AudioDeviceWindowsCore::openDevice(IMMDeviceCollection& endpoints, UINT position)
{
    if (FAILED(endpoints.Item(position, m_endpoint.put()))) {
        qWarning() << "Unable to retrieve device, index is" << position;
        return false;
    }
    m_currentCaptureIndex = static_cast<int>(position);
    return true;
}

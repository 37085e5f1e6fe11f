#include "audio/devices/core/CoreAudio.h"

#include <QDebug>

#include <array>

namespace CoreAudio {

void logError(const char* device, HRESULT result)
{
    std::array<WCHAR, 256> text{};
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, result,
                       MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text.data(), text.size(), nullptr);
    qInfo("%s Core Audio method failed (hr=0x%x)", device, static_cast<unsigned>(result));
    qInfo("Error details: %s", qUtf8Printable(toQString({text.data(), length}).trimmed()));
}

HRESULT createEnumerator(ComPtr<IMMDeviceEnumerator>& enumerator)
{
    return CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_PPV_ARGS(enumerator.put()));
}

ActiveEndpoints activeEndpoints(IMMDeviceEnumerator& enumerator, EDataFlow flow)
{
    ActiveEndpoints endpoints;
    endpoints.result = enumerator.EnumAudioEndpoints(flow, DEVICE_STATE_ACTIVE, endpoints.collection.put());
    if (SUCCEEDED(endpoints.result))
        endpoints.result = endpoints.collection->GetCount(&endpoints.count);
    return endpoints;
}

FriendlyName friendlyName(IMMDevice& endpoint, size_t maxLength)
{
    ComPtr<IPropertyStore> properties;
    if (const HRESULT result = endpoint.OpenPropertyStore(STGM_READ, properties.put()); FAILED(result))
        return {FriendlyName::NoStore, result, {}};

    ScopedPropVariant value;
    const HRESULT result = properties->GetValue(PKEY_Device_FriendlyName, &value);
    if (FAILED(result))
        return {FriendlyName::NotReadable, result, {}};
    if (value.vt == VT_EMPTY)
        return {FriendlyName::Empty, result, {}};
    if (value.vt != VT_LPWSTR)
        return {FriendlyName::NotText, result, {}};
    if (!value.pwszVal)
        return {FriendlyName::NullText, result, {}};
    return {FriendlyName::Found, result, toQString(value.pwszVal, maxLength)};
}

QString toQString(std::wstring_view text, size_t maxLength)
{
    text = text.substr(0, maxLength);
    return QString::fromWCharArray(text.data(), static_cast<int>(text.size()));
}

CoTaskMemPtr<WAVEFORMATEX> mixFormat(IAudioClient& client)
{
    WAVEFORMATEX* format = nullptr;
    return CoTaskMemPtr<WAVEFORMATEX>(SUCCEEDED(client.GetMixFormat(&format)) ? format : nullptr);
}

FormatAnswer askForFormat(IAudioClient& client, const WAVEFORMATEX& format)
{
    WAVEFORMATEX* closestMatch = nullptr;
    const HRESULT result = client.IsFormatSupported(AUDCLNT_SHAREMODE_SHARED, &format, &closestMatch);
    return {result, CoTaskMemPtr<WAVEFORMATEX>(closestMatch)};
}

} // namespace CoreAudio

#pragma once

#include "platform/win32.h"

#include <QString>

/// The Core Audio calls that the microphone, the loopback and the speaker make alike.
namespace CoreAudio {

/// Units of a REFERENCE_TIME.
constexpr REFERENCE_TIME kTicksPerMs = 10'000;

/// Stands in for a name or an id that can't be read.
inline constexpr auto kNotAvailable = L"<Device not available>";

/// Logs a failed call and the system's text for it. `device` begins the line.
void logError(const char* device, HRESULT result);

HRESULT createEnumerator(ComPtr<IMMDeviceEnumerator>& enumerator);

template <typename Interface>
HRESULT activate(IMMDevice& endpoint, ComPtr<Interface>& object)
{
    return endpoint.Activate(Interface::kIid, CLSCTX_ALL, nullptr, reinterpret_cast<void**>(object.put()));
}

/// An endpoint's index is its position in this collection.
struct ActiveEndpoints {
    HRESULT result = S_OK;
    ComPtr<IMMDeviceCollection> collection; ///< Null when it could not be had.
    UINT count = 0;
};
ActiveEndpoints activeEndpoints(IMMDeviceEnumerator& enumerator, EDataFlow flow);

struct FriendlyName {
    enum Outcome { Found, NoStore, NotReadable, Empty, NotText, NullText };

    Outcome outcome = Found;
    HRESULT result = S_OK; ///< Of the last call.
    QString text;
};
FriendlyName friendlyName(IMMDevice& endpoint, size_t maxLength);

/// The first `maxLength` characters.
QString toQString(std::wstring_view text, size_t maxLength = std::wstring_view::npos);

/// Null when the audio client does not tell.
CoTaskMemPtr<WAVEFORMATEX> mixFormat(IAudioClient& client);

/// Only S_OK accepts a format.
struct FormatAnswer {
    HRESULT result = S_OK;
    CoTaskMemPtr<WAVEFORMATEX> closestMatch;
};
FormatAnswer askForFormat(IAudioClient& client, const WAVEFORMATEX& format);

} // namespace CoreAudio

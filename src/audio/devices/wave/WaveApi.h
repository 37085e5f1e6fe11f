#pragma once

#include "audio/devices/SoundFormat.h"
#include "audio/devices/wave/WaveDeviceType.h"
#include "platform/win32.h"

#include <QDebug>

#include <optional>

// waveIn and waveOut mirror each other. What is the same for both is written against one of these two.

struct WaveInApi {
    using Device = HWAVEIN;
    static constexpr const char* kName = "waveIn";
    static constexpr const char* kDirection = "input";
    static constexpr auto open = waveInOpen;
    static constexpr auto close = waveInClose;
    static constexpr auto getPosition = waveInGetPosition;
    static constexpr auto message = waveInMessage;
    static constexpr auto getErrorText = waveInGetErrorTextW;
};

struct WaveOutApi {
    using Device = HWAVEOUT;
    static constexpr const char* kName = "waveOut";
    static constexpr const char* kDirection = "output";
    static constexpr auto open = waveOutOpen;
    static constexpr auto close = waveOutClose;
    static constexpr auto getPosition = waveOutGetPosition;
    static constexpr auto message = waveOutMessage;
    static constexpr auto getErrorText = waveOutGetErrorTextW;
};

namespace wave {

/// The number of headers in a device's ring: two seconds.
constexpr int kHeaders = 200;

/// Whom a device tells about finished buffers.
struct Callback {
    DWORD flag = CALLBACK_NULL;
    DWORD_PTR function = 0;
    DWORD_PTR instance = 0;
};

/// A name in a record of the system, which need not be terminated.
template <size_t size>
QString text(const WCHAR (&name)[size])
{
    return QString::fromWCharArray(name, static_cast<int>(std::find(name, name + size, 0) - name));
}

template <typename Api>
void logErrorText(MMRESULT error)
{
    WCHAR details[MAXERRORLENGTH] = {};
    Api::getErrorText(error, details, MAXERRORLENGTH);
    qInfo("Error details: %s", qUtf8Printable(text(details)));
}

/// With `WAVE_FORMAT_QUERY` and no `device`, only asks whether the format would do.
template <typename Api>
MMRESULT open(typename Api::Device* device, UINT number, SoundFormat format, DWORD flags = 0,
              const Callback& callback = {})
{
    const WAVEFORMATEX pcm = pcmWaveFormat(format.sampleRate, format.channels);
    return Api::open(device, number, &pcm, callback.function, callback.instance, flags | callback.flag);
}

template <typename Api>
MMRESULT openDefault(typename Api::Device* device, WaveDeviceType type, SoundFormat format,
                     const Callback& callback = {})
{
    constexpr DWORD kCommunication = WAVE_MAPPED_DEFAULT_COMMUNICATION_DEVICE;
    DWORD flags = 0;
    if (type == kDefaultDevice) {
        qInfo("opening default %s device", Api::kDirection);
    } else if (open<Api>(nullptr, WAVE_MAPPER, format, kCommunication | WAVE_FORMAT_QUERY) ==
               MMSYSERR_NOERROR) {
        qInfo("opening default communication device");
        flags = kCommunication;
    } else {
        qInfo("unable to open default communication device => using default instead");
    }
    return open<Api>(device, WAVE_MAPPER, format, flags, callback);
}

/// In frames. A failure is logged as one of `call`.
template <typename Api>
std::optional<uint32_t> position(typename Api::Device device, const char* call)
{
    MMTIME time = {};
    time.wType = TIME_SAMPLES;
    if (const MMRESULT error = Api::getPosition(device, &time, sizeof time)) {
        qWarning("%s failed (err=%d)", call, error);
        return std::nullopt;
    }
    return time.u.sample;
}

/// The id that stays with a device while its number changes.
struct InstanceId {
    std::wstring text;
    MMRESULT error = MMSYSERR_NOERROR;
    bool sizeIsKnown = false; ///< Tells which of the two queries failed.
};

template <typename Api>
InstanceId instanceId(UINT number)
{
    const auto ask = [number](UINT message, void* answer, size_t bytes) {
        const auto device = reinterpret_cast<typename Api::Device>(static_cast<DWORD_PTR>(number));
        return Api::message(device, message, reinterpret_cast<DWORD_PTR>(answer), bytes);
    };

    ULONG bytes = 0;
    if (const MMRESULT error = ask(DRV_QUERYFUNCTIONINSTANCEIDSIZE, &bytes, 0))
        return {{}, error, false};
    std::vector<WCHAR> id(bytes / sizeof(WCHAR) + 1);
    const MMRESULT error = ask(DRV_QUERYFUNCTIONINSTANCEID, id.data(), bytes);
    return {id.data(), error, true};
}

} // namespace wave

/*
 * Looks up the waveOut device's name and id, and passes volume and mute on to the mixer manager.
 * Names travel as UTF-8 in fixed buffers that `playoutDeviceInfo` clears before the helpers fill
 * them. The mixer's speaker side is opened by `InitSpeaker`, which `InitPlayout` calls before it
 * opens the ring.
 */
#include "audio/devices/wave/AudioDeviceWaveSpeaker.h"
#include "audio/devices/wave/AudioMixerManager.h"
#include "audio/devices/wave/WaveApi.h"

namespace {

constexpr uint16_t kDefaultNumber = 0xFFFF;

/// Leaves `buffer` alone when the text does not fit; `site` tells the callers apart in the log.
bool storeUtf8(const QString& text, AudioDeviceWaveSpeaker::DeviceText& buffer, int site)
{
    constexpr int kInsufficientBuffer = 122;
    const QByteArray utf8 = text.toUtf8();
    // Counted in bytes, not characters. 127 bytes fit and 128 do not, because the last one is kept
    // for the terminator.
    if (utf8.size() >= std::ssize(buffer)) {
        qInfo("WideCharToMultiByte(CP_UTF8) failed with error code %d - %d", kInsufficientBuffer, site);
        return false;
    }
    // Copies no terminator. The text ends properly only because the caller has zeroed the whole
    // buffer.
    std::ranges::copy(utf8, buffer.begin());
    return true;
}

// When the driver gives no instance id, the product name takes its place, so the id is usually
// filled either way. The site number records which step failed: 2 for the size, 3 for the id
// itself.
void storeId(UINT number, const QString& name, AudioDeviceWaveSpeaker::DeviceText& buffer)
{
    const wave::InstanceId id = wave::instanceId<WaveOutApi>(number);
    if (id.error == MMSYSERR_NOERROR) {
        storeUtf8(QString::fromStdWString(id.text), buffer, 4);
        return;
    }
    qInfo("waveOutMessage(DRV_QUERYFUNCTIONINSTANCEID%s) failed (err=%d)", id.sizeIsKnown ? "" : "SIZE",
          id.error);
    wave::logErrorText<WaveOutApi>(id.error);
    storeUtf8(name, buffer, id.sizeIsKnown ? 3 : 2);
}

} // namespace

short AudioDeviceWaveSpeaker::PlayoutDevices()
{
    return static_cast<short>(waveOutGetNumDevs());
}

int AudioDeviceWaveSpeaker::getDevicesListNames(std::vector<_ZavAudioOutDevInfo>& devices)
{
    devices.clear();
    // Not initialized here, but read only after a return of 0, and by then `playoutDeviceInfo` has
    // cleared it.
    DeviceText name;
    if (playoutDeviceInfo(0, &name, nullptr) == 0)
        devices.push_back({QString::fromUtf8(name.data()), 0});
    else
        qWarning("AudioDeviceWaveSpeaker ::no playout devices is list");
    return 0;
}

// A return of 0 means that the device was found, not that the texts are there: a name that does
// not fit leaves both buffers empty.
int AudioDeviceWaveSpeaker::playoutDeviceInfo(uint16_t number, DeviceText* name, DeviceText* id)
{
    // Has to precede the range check, which 65535 would fail. With no devices at all, 0 fails it
    // as well.
    if (number == kDefaultNumber)
        number = 0;
    // A refusal here leaves the caller's buffers untouched, while a failed query further down
    // leaves them cleared.
    if (number >= PlayoutDevices() || !name)
        return -1;
    *name = {};
    if (id)
        *id = {};

    WAVEOUTCAPSW caps = {};
    if (const MMRESULT error = waveOutGetDevCapsW(number, &caps, sizeof caps)) {
        qWarning("waveOutGetDevCapsW() failed (err=%d)", error);
        return -1;
    }
    const QString product = wave::text(caps.szPname);
    if (storeUtf8(product, *name, 1) && id)
        storeId(number, product, *id);
    return 0;
}

int AudioDeviceWaveSpeaker::InitSpeaker()
{
    m_mixerManager.EnumerateSpeakers();
    // The choice holds either a device type or a number, and the generic lambda picks the overload
    // of `OpenSpeaker` for whichever it is.
    return std::visit([this](auto device) { return m_mixerManager.OpenSpeaker(device); }, m_device);
}

bool AudioDeviceWaveSpeaker::SpeakerIsInitialized() const
{
    return m_mixerManager.SpeakerIsInitialized();
}

int AudioDeviceWaveSpeaker::SpeakerVolumeIsAvailable(bool* available)
{
    *available = false;
    // The mixer's result is dropped and 0 is returned regardless. The answer starts as false, so a
    // query that writes nothing reads as not available.
    m_mixerManager.SpeakerVolumeIsAvailable(available);
    qInfo().nospace() << "SpeakerVolumeIsAvailable is " << *available;
    return 0;
}

int AudioDeviceWaveSpeaker::SetSpeakerVolume(float volume)
{
    return m_mixerManager.SetSpeakerVolume(volume);
}

int AudioDeviceWaveSpeaker::SpeakerVolume(float* volume)
{
    // Goes through a local, so that the caller's value is unchanged when the mixer fails.
    float current = 0;
    if (m_mixerManager.SpeakerVolume(&current) != 0)
        return -1;
    *volume = current;
    return 0;
}

int AudioDeviceWaveSpeaker::MaxSpeakerVolume(uint32_t* level) const
{
    return m_mixerManager.MaxSpeakerVolume(level);
}

int AudioDeviceWaveSpeaker::MinSpeakerVolume(uint32_t* level) const
{
    return m_mixerManager.MinSpeakerVolume(level);
}

int AudioDeviceWaveSpeaker::SpeakerVolumeStepSize(uint16_t* steps) const
{
    return m_mixerManager.SpeakerVolumeStepSize(steps);
}

int AudioDeviceWaveSpeaker::SpeakerMuteIsAvailable(bool* available)
{
    *available = false;
    // Works like `SpeakerVolumeIsAvailable`: only `available` carries the answer, and it must not
    // be null.
    m_mixerManager.SpeakerMuteIsAvailable(available);
    return 0;
}

int AudioDeviceWaveSpeaker::SetSpeakerMute(bool enable)
{
    return m_mixerManager.SetSpeakerMute(enable);
}

int AudioDeviceWaveSpeaker::SpeakerMute(bool* enabled)
{
    return m_mixerManager.SpeakerMute(enabled);
}

#include "audio/devices/wave/AudioMixerManager.h"

#include "audio/devices/wave/DeviceDump.h"
#include "audio/devices/wave/WaveApi.h"

namespace {

using WithoutLine = MixerSide::WithoutLine;

struct Speaker : WaveOutApi {
    static constexpr SoundFormat kProbeFormat{48000, 2};
    static constexpr DWORD kByNumber = MIXER_OBJECTF_WAVEOUT;
    static constexpr DWORD kByHandle = MIXER_OBJECTF_HWAVEOUT;
    static constexpr const char* kByHandleName = "MIXER_OBJECTF_HWAVEOUT";
};

struct Microphone : WaveInApi {
    static constexpr SoundFormat kProbeFormat{48000, 1};
    static constexpr DWORD kByNumber = MIXER_OBJECTF_WAVEIN;
    static constexpr DWORD kByHandle = MIXER_OBJECTF_HWAVEIN;
    static constexpr const char* kByHandleName = "MIXER_OBJECTF_HWAVEIN";
};

const char* nameOf(WaveDeviceType type)
{
    return type == kDefaultDevice ? "kDefaultDevice" : "kDefaultCommunicationDevice";
}

/// A device that refuses the probe's format has no handle but does have a mixer, which `number` finds.
/// Mixer 0, the last resort, may well be other hardware.
template <typename Api>
UINT mixerOfOpenDevice(typename Api::Device device, std::optional<UINT> number)
{
    UINT mixer = 0;
    if (const MMRESULT error = mixerGetID(reinterpret_cast<HMIXEROBJ>(device), &mixer, Api::kByHandle)) {
        qInfo("mixerGetID(%s) failed (err=%d)", Api::kByHandleName, error);
        if (!number || mixerGetID(reinterpret_cast<HMIXEROBJ>(DWORD_PTR{*number}), &mixer, Api::kByNumber))
            mixer = 0;
    }
    qInfo("specified %s device <=> mixer ID %u", Api::kDirection, mixer);
    return mixer;
}

template <typename Api>
using Probe = Handle<std::remove_pointer_t<typename Api::Device>, Api::close>;

template <typename Api>
UINT mixerOf(WaveDeviceType type)
{
    typename Api::Device device = nullptr;
    if (const MMRESULT error = wave::openDefault<Api>(&device, type, Api::kProbeFormat)) {
        qInfo("%sOpen() failed (err=%d)", Api::kName, error);
        wave::logErrorText<Api>(error);
    }
    // The default device is the one with the number 0.
    return mixerOfOpenDevice<Api>(Probe<Api>(device).get(), 0);
}

template <typename Api>
UINT mixerOf(uint16_t number)
{
    typename Api::Device device = nullptr;
    if (const MMRESULT error = wave::open<Api>(&device, number, Api::kProbeFormat)) {
        qInfo("%sOpen(deviceID=%u) failed (err=%d)", Api::kName, number, error);
        wave::logErrorText<Api>(error);
    }
    return mixerOfOpenDevice<Api>(Probe<Api>(device).get(), number);
}

} // namespace

AudioMixerManager* AudioMixerManager::instance()
{
    static auto* const manager = new AudioMixerManager;
    return manager;
}

AudioMixerManager::AudioMixerManager()
{
    qInfo("AudioMixerManager::AudioMixerManager constructed\n");
}

AudioMixerManager::~AudioMixerManager()
{
    qInfo("AudioMixerManager::~AudioMixerManager destructed");
    Close();
}

int AudioMixerManager::EnumerateAll()
{
    qInfo("AudioMixerManager::EnumerateAll");
    const UINT count = Devices();
    qInfo("#mixer devices: %u", count);
    for (UINT number = 0; number < count; ++number)
        dumpMixer(MixerDevice(number));
    return 0;
}

int AudioMixerManager::EnumerateSpeakers()
{
    qInfo("AudioMixerManager::EnumerateSpeakers");
    return m_speaker.enumerate();
}

int AudioMixerManager::EnumerateMicrophones()
{
    qInfo("AudioMixerManager::EnumerateMicrophones");
    return m_microphone.enumerate();
}

int AudioMixerManager::OpenSpeaker(WaveDeviceType type)
{
    qInfo("AudioMixerManager::OpenSpeaker(%s)", nameOf(type));
    return m_speaker.open(mixerOf<Speaker>(type), WithoutLine::MentionAndOpen);
}

int AudioMixerManager::OpenSpeaker(uint16_t waveOutNumber)
{
    qInfo("AudioMixerManager::OpenSpeaker(index=%d)", waveOutNumber);
    return m_speaker.open(mixerOf<Speaker>(waveOutNumber), WithoutLine::Refuse);
}

int AudioMixerManager::OpenMicrophone(uint16_t waveInNumber)
{
    qInfo("AudioMixerManager::OpenMicrophone(index=%d)", waveInNumber);
    EnumerateMicrophones();
    return m_microphone.open(mixerOf<Microphone>(waveInNumber), WithoutLine::Open);
}

int AudioMixerManager::OpenMicrophone(WaveDeviceType type)
{
    qInfo("AudioMixerManager::OpenMicrophone(%s)", nameOf(type));
    return m_microphone.open(mixerOf<Microphone>(type), WithoutLine::Refuse);
}

int AudioMixerManager::OpenMicrophone(HWAVEIN device)
{
    return m_microphone.open(mixerOfOpenDevice<Microphone>(device, std::nullopt), WithoutLine::Refuse);
}

int AudioMixerManager::Close()
{
    qInfo("AudioMixerManager::Close");
    m_speaker.close();
    m_microphone.close();
    return 0;
}

int AudioMixerManager::CloseSpeaker()
{
    qInfo("AudioMixerManager::CloseSpeaker");
    return m_speaker.closeAndForget();
}

int AudioMixerManager::CloseMicrophone()
{
    qInfo("AudioMixerManager::CloseMicrophone");
    return m_microphone.closeAndForget();
}

bool AudioMixerManager::SpeakerIsInitialized() const
{
    qInfo("AudioMixerManager::SpeakerIsInitialized");
    return m_speaker.isOpen();
}

bool AudioMixerManager::MicrophoneIsInitialized() const
{
    qInfo("AudioMixerManager::MicrophoneIsInitialized");
    return m_microphone.isOpen();
}

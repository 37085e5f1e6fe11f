#include "audio/devices/wave/AudioDeviceWindowsWave.h"

#include "audio/devices/wave/AudioMixerManager.h"
#include "audio/devices/wave/CaptureStamper.h"
#include "audio/devices/wave/WaveInRing.h"
#include "core/Clock.h"

#include <QThread>

namespace {

std::optional<QString> nameOf(UINT number)
{
    WAVEINCAPSW caps = {};
    if (waveInGetDevCapsW(number, &caps, sizeof caps) != MMSYSERR_NOERROR)
        return std::nullopt;
    return wave::text(caps.szPname);
}

std::optional<QString> idOf(UINT number)
{
    const wave::InstanceId id = wave::instanceId<WaveInApi>(number);
    if (id.error == MMSYSERR_NOERROR)
        return QString::fromStdWString(id.text);
    qWarning("fail to get index =%d %s", number, id.sizeIsKnown ? "guid id" : "device id size");
    return std::nullopt;
}

} // namespace

AudioDeviceWindowsWave::AudioDeviceWindowsWave(int waveInIndex)
{
    if (waveInIndex >= 0) {
        m_index = waveInIndex;
        InitMicrophone();
    }
}

AudioDeviceWindowsWave::AudioDeviceWindowsWave(const wchar_t* deviceName)
{
    if (deviceName) {
        getDeviceIndexByName(&m_index, deviceName);
        InitMicrophone();
    }
}

AudioDeviceWindowsWave::~AudioDeviceWindowsWave()
{
    Terminate();
    if (m_mixerManager)
        m_mixerManager->CloseMicrophone();
}

void AudioDeviceWindowsWave::InitMicrophone()
{
    if (m_index >= 0)
        m_id = idOf(m_index).value_or(QString());
    m_mixerManager = std::make_unique<AudioMixerManager>();
    m_mixerManager->OpenMicrophone(static_cast<uint16_t>(m_index));
    m_mixerManager->MaxMicrophoneVolume(&m_volumeRange.max);
    m_mixerManager->MinMicrophoneVolume(&m_volumeRange.min);
}

int AudioDeviceWindowsWave::listAudioInDevices(std::vector<_ZavAudioInDevInfo>& devices)
{
    const int count = static_cast<int>(waveInGetNumDevs());
    for (int index = 0; index < count; ++index) {
        const auto name = nameOf(index);
        if (!name) {
            qWarning("fail to get index =%d device name", index);
            break;
        }
        devices.push_back({*name, idOf(index).value_or(*name), index});
    }
    return 0;
}

bool AudioDeviceWindowsWave::getDeviceIndexById(const QString& id, int* index)
{
    std::vector<_ZavAudioInDevInfo> devices;
    listAudioInDevices(devices);
    return findDeviceIndex(devices, id, index);
}

int AudioDeviceWindowsWave::getDeviceIndexByName(int* index, const wchar_t* name)
{
    *index = -1;
    const int count = static_cast<int>(waveInGetNumDevs());
    for (int number = 0; number < count && *index < 0; ++number) {
        if (nameOf(number) == QString::fromWCharArray(name))
            *index = number;
    }
    return 0;
}

int AudioDeviceWindowsWave::Initialize(CaptureSink* owner, bool storeMode, int /*frameMs*/)
{
    const std::lock_guard lock(m_captureMutex);
    m_owner = owner;
    m_storeMode = storeMode;

    // The numbers may have shifted since the mixer was opened, and sound and volume must be one device's.
    int index = m_index;
    if (index < 0 || (!m_id.isEmpty() && !getDeviceIndexById(m_id, &index))) {
        qWarning("can not input right device index");
        return -1;
    }

    const auto format = findCaptureFormat([index](SoundFormat candidate) {
        return wave::open<WaveInApi>(nullptr, index, candidate, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR;
    });
    if (!format)
        return -1;

    m_format = *format;
    m_delay.reset();
    m_ring = WaveInRing::open(index, m_format);
    return m_ring ? 0 : -1;
}

bool AudioDeviceWindowsWave::Start(bool /*ownThread*/)
{
    const std::lock_guard lock(m_captureMutex);
    if (!m_ring)
        return false;

    const auto position = wave::position<WaveInApi>(m_ring->device(), "waveInGetPosition(TIME_SAMPLES)");
    if (waveInStart(m_ring->device()) != MMSYSERR_NOERROR) {
        qWarning("failt to call waveInStart");
        return false;
    }
    m_delay.emplace(m_format.chunkFrames(), position.value_or(0));
    return true;
}

bool AudioDeviceWindowsWave::Dowork(bool ownThread)
{
    if (!ownThread) {
        const std::lock_guard lock(m_captureMutex);
        if (m_delay)
            captureLoop();
        setLoopEnded();
    }
    return true;
}

void AudioDeviceWindowsWave::Stop()
{
    m_isStopping = true;
}

void AudioDeviceWindowsWave::Terminate()
{
    Stop();
    const std::lock_guard lock(m_captureMutex);
    m_delay.reset();
    m_ring.reset();
    m_isStopping = false;
}

void AudioDeviceWindowsWave::captureLoop()
{
    CaptureStamper stamper;
    while (!m_isStopping) {
        if (!m_ring->hasChunk()) {
            QThread::msleep(kChunkMs);
            continue;
        }
        deliverChunk(stamper);
        if (!m_ring->advance())
            return;
    }
}

void AudioDeviceWindowsWave::deliverChunk(CaptureStamper& stamper)
{
    const int backlog = m_ring->backlog();
    const int64_t timestampUs =
        stamper.timestampUs(Clock::nowMs(), backlog, PlayoutClock::instance().getPlayoutClock());
    const int delayMs =
        m_delay->recordingDelayMs(wave::position<WaveInApi>(m_ring->device(), "waveInGetPosition()"));

    deliver(m_ring->currentChunk(), delayMs, timestampUs);
}

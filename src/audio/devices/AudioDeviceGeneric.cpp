/*
 * Joins a capture thread to whoever uses its sound: `deliver` either calls the owner directly or
 * queues a copy, which `readData` hands out in order. One mutex guards both the queue and the
 * wake-up counter, and one condition variable announces changes to either. The static helpers
 * serve the opening of a device, by looking up its index and by settling its format.
 */
#include "audio/devices/AudioDeviceGeneric.h"

#include "core/Settings.h"

#include <QDebug>

AudioDeviceGeneric::AudioDeviceGeneric()
{
    qInfo("AudioDeviceGeneric:: AudioDeviceGeneric()");
}

AudioDeviceGeneric::~AudioDeviceGeneric()
{
    qInfo("AudioDeviceGeneric::~AudioDeviceGeneric()");
}

void AudioDeviceGeneric::storeData(std::span<const int16_t> chunk, int64_t timestampUs)
{
    // Copied before the lock is taken, so the allocation does not hold up a reader.
    StoreData stored{{chunk.begin(), chunk.end()}, timestampUs};
    const std::lock_guard lock(m_queueMutex);
    m_queue.push_back(std::move(stored));
    m_queueChanged.notify_all();
}

int AudioDeviceGeneric::readData(std::span<int16_t> out, int64_t* timestampUs, int timeoutMs)
{
    *timestampUs = 0;

    std::unique_lock lock(m_queueMutex);
    // The counter is compared with its value on entry, so `wakeAll` ends only the waits already
    // under way and is not remembered for later calls.
    const auto hasNews = [this, wakeUps = m_wakeUps] { return !m_queue.empty() || m_wakeUps != wakeUps; };
    if (!m_queueChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), hasNews)) {
        lock.unlock();
        qInfo("%d ms elapsed , but no data can ben got", timeoutMs);
        return 0;
    }
    if (m_queue.empty())
        return 0;

    const StoreData stored = std::move(m_queue.front());
    m_queue.pop_front();
    lock.unlock();

    // The chunk has already left the queue, so its sound is lost: 960 samples offered to a room of
    // 480 give 480 zeros and the result 480.
    if (stored.samples.size() > out.size()) {
        qInfo("do not support this case");
        std::ranges::fill(out, 0);
        return static_cast<int>(out.size());
    }
    std::ranges::copy(stored.samples, out.begin());
    *timestampUs = stored.timestampUs;
    return static_cast<int>(stored.samples.size());
}

int AudioDeviceGeneric::queuedCount() const
{
    const std::lock_guard lock(m_queueMutex);
    return static_cast<int>(m_queue.size());
}

void AudioDeviceGeneric::wakeAll()
{
    const std::lock_guard lock(m_queueMutex);
    ++m_wakeUps;
    m_queueChanged.notify_all();
}

void AudioDeviceGeneric::deliver(std::span<const int16_t> chunk, int captureDelayMs, int64_t timestampUs)
{
    if (m_storeMode)
        storeData(chunk, timestampUs);
    else if (m_owner)
        m_owner->on_record_data(chunk, captureDelayMs, timestampUs);
}

bool AudioDeviceGeneric::findDeviceIndex(const std::vector<_ZavAudioInDevInfo>& devices, const QString& id,
                                         int* index)
{
    const auto found = std::ranges::find(devices, id, &_ZavAudioInDevInfo::id);
    if (found == devices.end())
        return false;
    *index = found->index;
    return true;
}

int AudioDeviceGeneric::getCaptureChannels()
{
    if (const auto channels = Settings::integer("ZAVCamera/AUDIO_CAPTURE_CHANNELS"))
        return *channels;
    qInfo("can not get AUDIO_CAPTURE_CHANNELS value, set it to 0");
    return 0;
}

std::optional<SoundFormat>
AudioDeviceGeneric::findCaptureFormat(const std::function<bool(SoundFormat)>& accepts)
{
    const int setting = getCaptureChannels();
    // A setting of 1 gives the range 1 to 1, and 2 gives 2 to 2. With 0 both counts are tried at
    // each rate before the next rate: 48000 Hz stereo, 48000 Hz mono, then 44100 Hz stereo.
    const int most = setting == 1 ? 1 : 2;
    const int fewest = setting == 2 ? 2 : 1;

    for (const int rate : kPreferredSampleRates) {
        for (int channels = most; channels >= fewest; --channels) {
            if (const SoundFormat format{rate, channels}; accepts(format))
                return format;
            qInfo("nChannels: %d nSamplesPerSec: %d is not supported", channels, rate);
        }
    }
    qWarning("can not find matched parameter");
    return std::nullopt;
}

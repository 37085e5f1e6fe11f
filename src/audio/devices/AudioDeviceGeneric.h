#pragma once

#include "ZavDeviceInfo.h"
#include "audio/devices/CaptureSink.h"
#include "audio/devices/SoundFormat.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

/// A source of sound in chunks of 10 ms.
///
/// In owner mode each chunk goes straight to a `CaptureSink` on the capture thread. In store mode it goes
/// into the device's queue, from which a recorder pulls it. The order of calls is `Initialize`, `Start`,
/// `Dowork`, then from another thread `Stop`, then `Terminate`; a `Stop` that comes early still ends the
/// loop. The volume, boost and mute operations may come from any thread. An `int` result is 0 or negative.
class AudioDeviceGeneric : public QObject {
    Q_OBJECT

public:
    AudioDeviceGeneric();
    ~AudioDeviceGeneric() override;

    /// With `ownThread` false the caller promises to run the capture loop through `Dowork`.
    virtual bool Start(bool ownThread) = 0;
    /// With `ownThread` false, runs the capture loop until `Stop` or a failure.
    virtual bool Dowork(bool ownThread) = 0;
    virtual void Stop() = 0;
    /// Opens the device and fixes its format. `owner` is null in store mode.
    virtual int Initialize(CaptureSink* owner, bool storeMode, int frameMs) = 0;
    /// Waits for a loop that is still running, then releases the device.
    virtual void Terminate() = 0;

    /// Volumes run from 0.0 to 1.0.
    virtual int GetMicphoneVolume(float* volume) = 0;
    virtual int SetMicphoneVolume(float volume) = 0;
    virtual int MicrophoneVolumeIsAvailable(bool* available) = 0;
    virtual int MicrophoneBoostIsAvailable(bool* available) = 0;
    virtual int SetMicrophoneBoost(bool enable) = 0;
    virtual int MicrophoneBoost(bool* enabled) = 0;
    virtual int MicrophoneMuteIsAvailable(bool* available) = 0;
    virtual int SetMicrophoneMute(bool enable) = 0;
    virtual int MicrophoneMute(bool* enabled) = 0;

    /// Pairs a built-in echo canceller with the speaker that is now the default. Capture thread.
    virtual void ResetBuildInAec() = 0;

    /// Valid once `Initialize` has succeeded.
    SoundFormat format() const { return m_format; }
    int getSampleRate() const { return m_format.sampleRate; }
    uint16_t getChannels() const { return static_cast<uint16_t>(m_format.channels); }
    int getBytesPerSample() const { return SoundFormat::kBytesPerSample; }
    int getBlockAlign() const { return m_format.blockAlign(); }
    bool isBuiltInAecUsed() const { return m_builtInAecUsed; }

    /// Whether the capture loop has ended, so that nothing more will be queued.
    bool hasLoopEnded() const { return m_loopEnded; }

    /// Queues a copy of the chunk. Any thread.
    void storeData(std::span<const int16_t> chunk, int64_t timestampUs);

    /// Takes the oldest chunk, waiting for one if need be, and returns its number of samples; 0 after the
    /// timeout or `wakeAll`. A chunk that does not fit is replaced by silence without a time stamp.
    int readData(std::span<int16_t> out, int64_t* timestampUs, int timeoutMs);

    int queuedCount() const;
    void wakeAll();

signals:
    /// When the first sound was captured, in microseconds of the performance counter. Capture thread.
    void sendFirstPktTime(qulonglong timestampUs);
    /// Capture ended or stalled without having been stopped. Capture thread.
    void aCaptureExcept();

protected:
    void setLoopEnded() { m_loopEnded = true; }

    /// Hands the chunk to the queue or to the owner, whichever the mode is.
    void deliver(std::span<const int16_t> chunk, int captureDelayMs, int64_t timestampUs);

    /// Leaves `index` alone when none of the devices has exactly that id.
    static bool findDeviceIndex(const std::vector<_ZavAudioInDevInfo>& devices, const QString& id,
                                int* index);

    /// The "ZAVCamera/AUDIO_CAPTURE_CHANNELS" setting: 1 mono only, 2 stereo only, else either.
    static int getCaptureChannels();

    /// The best format that a microphone accepts. Logs each refusal, and the lack of any.
    static std::optional<SoundFormat> findCaptureFormat(const std::function<bool(SoundFormat)>& accepts);

    // Set by `Initialize`, before any other thread reads them.
    CaptureSink* m_owner = nullptr;
    bool m_storeMode = false;
    SoundFormat m_format;
    bool m_builtInAecUsed = false;

private:
    struct StoreData {
        std::vector<int16_t> samples;
        int64_t timestampUs = 0;
    };

    mutable std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<StoreData> m_queue; ///< Oldest first. Guarded by `m_queueMutex`.
    unsigned m_wakeUps = 0;        ///< Calls of `wakeAll`. Guarded by `m_queueMutex`.
    std::atomic<bool> m_loopEnded = false;
};

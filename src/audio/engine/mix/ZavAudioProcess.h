#pragma once

#include "ZavDeviceInfo.h"
#include "audio/devices/AudioSelfCapture.h"
#include "audio/engine/mix/AudioSettings.h"
#include "audio/engine/mix/CallList.h"
#include "audio/engine/mix/FarEndListener.h"
#include "audio/engine/mix/MicListener.h"
#include "audio/engine/mix/PlayoutTap.h"
#include "audio/engine/mix/SoundOutput.h"

#include <QDeadlineTimer>
#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class PlayoutLoop;

/// The owner of sound output, and the place where senders and recorders meet it. Any thread.
///
/// It is never deleted. The settings and the speaker are dropped by a stop and made again at their next
/// use, while senders and recorders stay listed, so they carry on when playout is started again.
/// Each removal waits for a call in progress. The playout clock is `PlayoutClock::instance()`.
class ZavAudioProcess final : public QObject, public PlayoutSource {
    Q_OBJECT

public:
    static ZavAudioProcess* instance();

    /// Starts the playout thread unless it runs.
    void startAudioProcess();
    /// Ends the playout thread and, unless called on it, waits for it. Returns whether it was running.
    bool stopAudioProcess();
    bool isRunning();

    /// Passed on to the mixer by the playout thread; lost when there is none.
    void setAudioDelayMS(int delayMs);

    /// Each answers -1 when there is no output device.
    int set_audio_output_volume(float volume);
    int get_audio_output_volume(float& volume);
    int listAudioOutDevices(std::vector<_ZavAudioOutDevInfo>& devices);

    /// These ask the host when they are the first to need the settings: not for the 10 ms paths.
    bool aec_enabled();
    int core_audio_enabled();

    /// Whether the microphone that was opened last cancels echo itself.
    void set_dmo_flag(bool flag);

    /// The echo cancellers that are fed what the speaker plays.
    void AddPlayerObject(FarEndListener* player);
    void ErasePlayerObject(FarEndListener* player);

    void setSelfCapture(AudioSelfCapture* capture) override { m_tap.add(capture); }
    void clearSelfCapture(AudioSelfCapture* capture) override { m_tap.remove(capture); }

    /// Whether recordings take the engine's own playout rather than the system's sound.
    bool selfCaptureFlag() const { return _selfCaptureFlag; }
    void setSelfCaptureFlag(bool flag) { _selfCaptureFlag = flag; }

    /// The recorders that are given the microphone's sound.
    void addMicRecorder(MicListener* recorder);
    void removeMicRecorder(MicListener* recorder);
    int micRecorderCount() const { return m_recorders.size(); }
    void pushMicData(SoundFormat format, std::span<const int16_t> chunk, int64_t timestampUs, bool reset);

    /// Whether the microphone alone is being recorded.
    void setMicRecordActive(bool active) { m_micRecordActive = active; }
    bool isMicRecordActive() const { return m_micRecordActive; }

signals:
    // All of them on the playout thread.

    /// The playout loop has ended.
    void finished();
    /// The speaker was reopened on what is now the default device.
    void speakerChanged();
    /// Comes before the speaker is reopened.
    void defaultOutputChanged();
    /// A microphone or a speaker came or went.
    void endpointStateChanged();

private:
    ZavAudioProcess();

    AudioSettings settings();
    std::shared_ptr<PlayoutLoop> latestLoop();
    void shutDown(QDeadlineTimer deadline);

    std::mutex m_settingsMutex;
    std::optional<AudioSettings> m_settings; ///< Guarded by `m_settingsMutex`.

    std::mutex m_loopMutex;
    std::shared_ptr<PlayoutLoop> m_loop; ///< Kept after it has ended. Guarded by `m_loopMutex`.

    SoundOutput m_output;
    CallList<FarEndListener> m_players;
    CallList<MicListener> m_recorders;
    PlayoutTap m_tap;
    std::atomic<bool> m_deviceCancelsEcho = false;
    std::atomic<bool> _selfCaptureFlag = true;
    std::atomic<bool> m_micRecordActive = false;
};

#pragma once

#include "core/Worker.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QTimer>

#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

class CMMNotificationClient;

/// Plays one remote participant through a Qt audio output on the default speaker, and follows that default.
/// It stands in for the mixer while echo cancellation is off, and shares its thread with every other user of
/// Qt's sound output (see `QtAudioHome`).
class NetworkAudioPlayout final : public Worker {
    Q_OBJECT

public:
    /// Fills its argument with sound in the playout format. Called on the worker's thread.
    using Pull = std::function<void(std::span<int16_t>)>;

    explicit NetworkAudioPlayout(Pull pull);
    ~NetworkAudioPlayout() override;

    /// Waits for a pull in progress, after which none follows. It never waits for the sound system, which may
    /// have stopped answering. Any thread, and from inside a pull.
    void detach();

public slots:
    void startReadAudio();

private slots:
    void pullTimerExpired();

private:
    void quit() override;

    void init_audio_output();
    void openOutput(const QAudioDeviceInfo& speaker);
    bool followDefaultSpeaker();
    void writePeriods();
    void dropWhatIsDue();
    void reviveOutput();
    bool pullPeriod();

    const Pull m_pull;
    std::recursive_mutex m_pullMutex;
    bool m_isDetached = false; ///< Guarded by `m_pullMutex`.

    std::unique_ptr<CMMNotificationClient> m_notifications;
    int m_seenOutChangeCount = 0;
    QTimer m_pullTimer;
    std::unique_ptr<QAudioOutput> m_output;
    QIODevice* m_sink = nullptr; ///< Owned by the output; null when that failed to start.
    QString m_deviceName;
    std::vector<int16_t> m_period;
    bool m_isInOutage = false;    ///< From a stop of the output until it plays again.
    int64_t m_droppedUntilMs = 0; ///< Meanwhile, the time up to which the sound due has been dropped.
    int64_t m_lastReviveMs = 0;
};

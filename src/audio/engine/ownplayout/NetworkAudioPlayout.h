#pragma once

#include "core/Worker.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class CMMNotificationClient;
class PlayoutHandOver;
class StandInOutput;

/// Plays one remote participant through a Qt audio output on the default speaker, and follows that default.
/// It stands in for the mixer while echo cancellation is off. It writes what the player's `PlayoutFeeder`
/// hands over, and shares its thread with every other user of Qt's sound output (see `QtAudioHome`), which
/// therefore never waits for a player's decoding or for the host.
class NetworkAudioPlayout final : public Worker {
    Q_OBJECT

public:
    explicit NetworkAudioPlayout(std::shared_ptr<PlayoutHandOver> handOver);
    ~NetworkAudioPlayout() override;

public slots:
    void startReadAudio();

private slots:
    void pullTimerExpired();

private:
    void quit() override;

    void init_audio_output();
    void openOutput(const QAudioDeviceInfo& speaker);
    bool openStandIn();
    void closeOutput();
    void releaseQtOutput();
    bool followDefaultSpeaker();
    void followWithStandIn();
    void writePeriods();
    bool writeToQt();
    void reviveOutput();

    const std::shared_ptr<PlayoutHandOver> m_handOver;
    std::unique_ptr<CMMNotificationClient> m_notifications;
    int m_seenOutChangeCount = 0;
    QTimer m_pullTimer; ///< Runs only while there is an output, or one to open again.
    std::unique_ptr<QAudioOutput> m_output;
    QIODevice* m_sink = nullptr;              ///< Owned by the output; null when that failed to start.
    std::unique_ptr<StandInOutput> m_standIn; ///< In place of Qt's output, once that has given up.
    QString m_deviceName;
    std::vector<int16_t> m_period;
    bool m_isTicking = false;
    bool m_isInOutage = false; ///< From a stop of the output until it plays again.
    int64_t m_outageBeganMs = 0;
    int64_t m_lastReviveMs = 0;
};

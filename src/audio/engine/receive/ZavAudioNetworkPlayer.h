#pragma once

#include "audio/engine/base/BasicAudioPlayer.h"
#include "audio/engine/base/LevelReporter.h"
#include "audio/engine/mix/MixerInput.h"
#include "audio/engine/mix/RemoteAudioReceiver.h"
#include "core/Worker.h"

class NetworkAudioPlayout;
class NetworkAudioReader;
class PlayoutFeeder;

/// Plays one remote participant's webcam or screen audio: through the mixer, or by itself while echo
/// cancellation is off. An open player keeps the type, the ids and the way of playing of its open.
///
/// The host's thread opens and closes. Packets and pulls reach it only in between.
class ZavAudioNetworkPlayer final : public BasicAudioPlayer, public MixerInput, public RemoteAudioReceiver {
    Q_OBJECT

public:
    ZavAudioNetworkPlayer();
    ~ZavAudioNetworkPlayer() override;

    int open_audio(const QString& unused) override;
    int close_audio() override;
    int openVolNotify() override;
    int closeVolNotify() override;

    void feed_audio_data(uint32_t transportSeq, std::span<const uint8_t> packet) override;
    bool read_frame(PlayoutChunk& chunk) override;
    void set_delay_ms(int delayMs) override;

signals:
    void readAudioRequested();

private:
    static constexpr int kReadsPerLevel = 10;

    bool canOpen();
    void startOwnPlayout();
    void read(std::span<int16_t> out);

    /// Null while closed. Shared with a read in progress, which a close from inside it must not pull away.
    std::shared_ptr<NetworkAudioReader> m_reader;
    // Null unless the player plays by itself: it pulls on a thread of its own, and plays on Qt's.
    WorkerPtr<PlayoutFeeder> m_feeder;
    WorkerPtr<NetworkAudioPlayout> m_playout;
    bool m_isWebcam = false;
    LevelReporter m_level{kReadsPerLevel};
};

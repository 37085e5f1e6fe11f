#pragma once

#include "audio/engine/base/BasicAudioPlayer.h"
#include "audio/engine/mix/MixerInput.h"
#include "audio/engine/mix/RemoteAudioReceiver.h"
#include "audio/engine/receive/NetworkVoice.h"
#include "core/Worker.h"

class NetworkAudioPlayout;
class PlayoutFeeder;

/// Plays one remote participant's webcam or screen audio: through the mixer, or by itself while echo
/// cancellation is off. An open player keeps the type, the ids and the way of playing of its open.
///
/// The host's thread opens and closes. Packets and pulls reach it only in between. A close does not wait
/// for a resend request or a level report that is on its way to the host; what they bring afterwards is
/// dropped. Deleting the player while a level report is on its way on another thread leaves the deletion to
/// that thread, once the report is over.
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
    std::shared_ptr<MixerFollowUp> takeFollowUp() override { return m_voice; }
    void set_delay_ms(int delayMs) override;

signals:
    void readAudioRequested();

private:
    bool canOpen();
    void startOwnPlayout();

    const std::shared_ptr<SignalDoor> m_self;
    /// Null while closed. Shared with a pull, which may outlast the close.
    std::shared_ptr<NetworkVoice> m_voice;
    // Null unless the player plays by itself: it pulls on a thread of its own, and plays on Qt's.
    WorkerPtr<PlayoutFeeder> m_feeder;
    WorkerPtr<NetworkAudioPlayout> m_playout;
    bool m_isWebcam = false;
    std::atomic<bool> m_tellsLevel = false;
};

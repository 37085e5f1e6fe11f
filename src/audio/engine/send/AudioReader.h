#pragma once

#include "audio/devices/CaptureSink.h"
#include "audio/engine/base/AudioPacket.h"
#include "audio/engine/base/ZavResampler.h"
#include "audio/engine/players/ZavAudioPcmPlayer.h"
#include "audio/engine/send/BlockStamper.h"
#include "audio/engine/send/SenderState.h"
#include "audio/engine/send/VoiceProcessor.h"

#include <optional>

#include <opus.h>

/// The send chain of one open microphone or desktop-sound player. It resamples and cleans each captured
/// chunk; each second chunk completes a block, which is gated, amplified, metered, encoded and sent.
///
/// All of it runs on the capture thread, without allocating. Delete it once the capture loop has returned.
class AudioReader final : public QObject, public CaptureSink {
    Q_OBJECT

public:
    AudioReader(SenderState& sender, local_audio_state& capture);
    ~AudioReader() override;

    void on_record_data(std::span<const int16_t> chunk, int captureDelayMs, int64_t timestampUs) override;

public slots:
    /// Prepares for chunks of `format`. Until that has succeeded, chunks are dropped.
    void startReadAudio(SoundFormat format);

signals:
    void finished();
    /// The preparation is over, whether or not it succeeded.
    void openfinished();

private:
    static constexpr size_t kChunkSamples = kVoiceFormat.chunkSamples();

    bool isMicrophone() const { return m_capture.input_source == AUDIO_MICPHONE; }
    void logVolume() const;
    void init_local_audio(SoundFormat format);
    bool init_opus_audio_encode();
    VoiceProcessor::Profile voiceProfile() const;

    void followSpeakerChange();
    void encode_audio_pcm_data(std::span<const int16_t> chunk, int captureDelayMs, int64_t timestampUs);
    void handleBlock(int64_t timestampUs);
    void apply_soft_gain();
    void listenToSelf();
    /// False when the host closed the player in answer to the level.
    bool compute_volume_level();
    void pushToRecorders(int64_t timestampUs);
    void send_audio_packet();

    SenderState& m_sender;
    local_audio_state& m_capture;
    const std::shared_ptr<SignalDoor> m_door = m_sender.door;
    VoiceProcessor m_voice;
    Handle<OpusEncoder, opus_encoder_destroy> m_encoder;
    std::optional<ZavResampler> m_resampler; ///< Made last, so it tells that the chain is ready.
    AudioPlayerPtr<ZavAudioPcmPlayer> m_listenSelfPlayer;
    BlockStamper m_stamper;
    std::array<int16_t, 2 * kChunkSamples> m_block{};
    size_t m_filledSamples = 0;
    AudioPacket::Buffer m_packet{};
    bool m_firstPush = true;

    /// Those that the device has not been told of yet. Shared with the playout thread's slot, which may
    /// still be running when the reader is deleted.
    const std::shared_ptr<std::atomic<int>> m_speakerChanges = std::make_shared<std::atomic<int>>(0);
};

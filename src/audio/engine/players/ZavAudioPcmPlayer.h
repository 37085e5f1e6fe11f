#pragma once

#include "audio/engine/base/BasicAudioPlayer.h"
#include "audio/engine/base/ZavResampler.h"
#include "audio/engine/mix/MixerInput.h"
#include "core/FFmpeg.h"

#include <atomic>
#include <mutex>
#include <optional>

/// Plays the PCM that it is handed. One producer sets the format, hands over the sound and marks its end,
/// and pays for the conversion to the playout format; the playout thread only copies chunks out.
class ZavAudioPcmPlayer final : public BasicAudioPlayer, public MixerInput {
    Q_OBJECT

public:
    ZavAudioPcmPlayer();
    ~ZavAudioPcmPlayer() override;

    int set_audio_player_parameter(unsigned char channels, unsigned char bits, int sampleRate) override;
    int set_audio_player_data(const unsigned char* data, int samples) override;
    void set_volume_multiplier(float multiplier) override;
    int pause_audio() override;

    /// Whether a format has been set that can be played. Producer.
    bool isPlayable() const { return m_resampler && m_resampler->isValid(); }

    /// Lets all that is queued play out, however little. `playFileFinished` follows, on the playout thread.
    void set_no_more_data();

    /// Input that finds this much queued is dropped: nothing pulls the player while the playout is stopped,
    /// and a host may feed it faster than it plays. Long enough for a clip that a host hands over whole, and
    /// far above the lead that the decoders keep.
    static constexpr int kDefaultQueueLimitMs = 60'000;

    /// For a producer to which late sound is of no use. Producer, best before the first data.
    void setQueueLimitMs(int limitMs);

    /// A producer that may outrun the playout paces itself by this.
    int queued_duration_ms() const;
    /// In chunks of 10 ms.
    int played_frame_count() const { return m_playedChunks; }

    bool read_frame(PlayoutChunk& chunk) override;

private:
    enum class Pull { Played, Buffering, RanDry, Finished };

    int convert(std::span<const int16_t> samples);
    int enqueue(std::span<int16_t> samples);
    Pull pull(PlayoutChunk& chunk);
    int queuedChunks() const;

    // The producer's.
    int m_channels = 0;
    bool m_parametersSet = false;
    std::optional<ZavResampler> m_resampler;
    size_t m_partialSamples = 0; ///< How much of its last chunk the queue holds, when not all of it.
    int m_queueLimitSamples = kDefaultQueueLimitMs / kChunkMs * kPlayoutFormat.chunkSamples();
    bool m_isOverflowing = false; ///< Whether the last input was dropped, so that each overflow logs once.

    mutable std::mutex m_mutex;
    const ff::AudioFifo m_queue; ///< In the playout format. Guarded by `m_mutex`, as are the two flags.
    bool m_started = false;
    bool m_endOfInput = false;

    std::atomic<int> m_playedChunks = 0;
    std::atomic<float> m_gain = 1;
    std::atomic<bool> m_muted = false;
};

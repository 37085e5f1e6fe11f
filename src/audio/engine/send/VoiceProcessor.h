#pragma once

#include "audio/devices/SoundFormat.h"
#include "audio/engine/mix/FarEndListener.h"
#include "audio/engine/send/Biquad.h"

#include <atomic>
#include <memory>

namespace webrtc {
class AudioProcessing;
}

/// Cleans captured sound in the voice format: cancels the echo of what the engine plays, suppresses noise and
/// tells voice from silence. The far end comes from the playout thread; the rest is the capture thread's.
class VoiceProcessor final : public FarEndListener {
public:
    enum class Profile {
        Microphone,
        MicrophoneWithoutCanceller,
        DesktopSound, ///< May be music, so it is neither denoised nor gated.
    };

    VoiceProcessor();
    ~VoiceProcessor();

    /// Must have succeeded before any other call.
    bool init_audio_process(Profile profile);

    /// Cleans `chunk` in place, or leaves it as it is and returns false.
    bool process_audio_frame(std::span<int16_t, VoiceChunk().size()> chunk, int captureDelayMs);

    /// Whether there was no voice in either of the last two chunks.
    bool is_silence() const { return m_chunksWithoutVoice == kChunksPerVerdict; }

    int add_far_end_audio(std::span<const int16_t> samples, int renderDelayMs) override;

private:
    static constexpr int kChunksPerVerdict = 2;
    struct Frames;

    /// Serialises the two threads itself.
    std::unique_ptr<webrtc::AudioProcessing> m_library;
    const std::unique_ptr<Frames> m_frames;
    std::array<BiquadState, 2> m_highPass; ///< Set up, but not in the signal path.
    bool m_cancelsEcho = false;
    bool m_detectsVoice = false;
    int m_chunksWithoutVoice = 0;
    std::atomic<int> m_renderDelayMs = 0;
};

#pragma once

#include "platform/sound/SoundStream.h"

#include <array>
#include <memory>

namespace webrtc {
class AudioProcessing;
}

/// Takes what a speaker plays out of a microphone's sound, 10 ms at a time. Belongs to one thread.
class EchoRemover {
public:
    static constexpr StreamFormat kFormat{16000, 1};
    static constexpr int kChunkFrames = 160;
    using Chunk = std::array<int16_t, kChunkFrames>;

    /// How much later than the microphone's chunk the speaker's is to be heard. The canceller only
    /// finds an echo that follows its cause, and this keeps it so whatever the time stamps' errors.
    static constexpr int64_t kSpeakerLeadUs = 40'000;

    EchoRemover();
    ~EchoRemover();

    void suppressNoise(bool isOn);
    /// Forgets the way that the echo has taken so far.
    void reset();

    void process(Chunk& microphone, const Chunk& speaker);

private:
    std::unique_ptr<webrtc::AudioProcessing> m_processing;
};

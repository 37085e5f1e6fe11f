#pragma once

#include <cstdint>
#include <span>

/// A network player as the remote-audio registry sees it.
class RemoteAudioReceiver {
public:
    /// One packet as it came off the wire, unchecked. Called on the feeding thread under the registry's lock.
    virtual void feed_audio_data(uint32_t transportSeq, std::span<const uint8_t> packet) = 0;

protected:
    ~RemoteAudioReceiver() = default;
};

#pragma once

#include "audio/devices/SoundFormat.h"
#include "audio/engine/receive/JitterQueue.h"
#include "core/LogThrottle.h"
#include "core/ResendCredit.h"
#include "platform/Handle.h"

#include <functional>
#include <mutex>

#include <opus.h>

/// Turns one remote participant's packets into an unbroken stream of sound in the playout format.
/// One thread reads; packets and the delay may come from any other.
class NetworkAudioReader {
public:
    /// Asks for the packets with these transport numbers again. Called on the reading thread.
    using Retransmit = std::function<void(std::vector<unsigned>& numbers)>;

    explicit NetworkAudioReader(Retransmit retransmit);

    /// Must have succeeded before the first read.
    bool init_opus_audio_decode();

    /// Takes a packet as it came off the wire. A malformed one is dropped.
    void put_audio_packet(uint32_t transportSeq, std::span<const uint8_t> bytes);
    void set_delay_ms(int delayMs);

    /// Fills all of `out`, with silence where there is nothing to play, and asks for what is missing.
    void read_audio_data(std::span<int16_t> out);

    /// `read_audio_data` in its two steps, for a reader that must not call the host where it fills: the
    /// first notes the numbers to ask for, and the second asks for them. On the reading thread.
    void fill(std::span<int16_t> out);
    void ask_for_missing();

private:
    std::optional<JitterQueue::Frame> get_audio_packet();
    void note_missing();
    /// Decodes into `m_frame` and returns the number of samples; below 1 when there are none.
    int decode_audio_frame();

    const Retransmit m_retransmit;

    std::mutex m_queueMutex;
    JitterQueue m_queue;         ///< Guarded by `m_queueMutex`.
    ResendCredit m_resendCredit; ///< Guarded by `m_queueMutex`.

    // The reading thread's own.
    Handle<OpusDecoder, opus_decoder_destroy> m_decoder;
    std::array<int16_t, kPlayoutFormat.chunkSamples() * AudioPacket::kBlockMs / kChunkMs> m_frame{};
    std::span<const int16_t> m_unread; ///< What is left of `m_frame`.
    std::vector<unsigned> m_missing;   ///< Yet to be asked for.
    // A peer can cause either at will.
    LogThrottle m_oversizedPackets;
    LogThrottle m_restarts;
    int m_popsSinceRequest = 0;
};

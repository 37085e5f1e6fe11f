/*
 * Builds and reads audio packets that consist of an eight-byte counter, a length byte and an Opus
 * payload, and records what the engine sends. Encoding and decoding call libopus directly, so the
 * engine's packets are judged without its own code. The callbacks that `collectSentAudio` sets
 * append to two outboxes, one for the webcam and one for the screen. Both are guarded by a mutex,
 * and readers get a copy of the contents.
 */
#include "support/AudioWire.h"

#include "ZavMediaProtocol.h"

#include <array>
#include <mutex>
#include <stdexcept>

#include <opus.h>

namespace {

constexpr size_t kCounterBytes = 8;
constexpr size_t kHeaderBytes = kCounterBytes + 1;

class Outbox {
public:
    int add(int id, const char* data, unsigned length)
    {
        const std::lock_guard lock(m_mutex);
        m_sent.classRoomID = id;
        m_sent.packets.emplace_back(data, data + length);
        return 0;
    }

    SentAudio contents()
    {
        const std::lock_guard lock(m_mutex);
        return m_sent;
    }

private:
    std::mutex m_mutex;
    SentAudio m_sent;
};

// Never destroyed: a sender that is left open still calls while the process exits.
Outbox* const webcamOutbox = new Outbox;
Outbox* const screenOutbox = new Outbox;

} // namespace

WirePacket wirePacket(uint64_t frameCounter, std::span<const uint8_t> payload)
{
    WirePacket packet;
    // Lowest byte first: a counter of 258 becomes 2, 1 and then six zeros. `frameCounterOf`
    // reverses this.
    for (size_t i = 0; i < kCounterBytes; ++i)
        packet.push_back(frameCounter >> (8 * i));
    // The length has a single byte, so a payload may hold at most 255 bytes.
    packet.push_back(payload.size());
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

uint64_t frameCounterOf(const WirePacket& packet)
{
    uint64_t counter = 0;
    for (size_t i = 0; i < kCounterBytes; ++i)
        counter |= uint64_t{packet.at(i)} << (8 * i);
    return counter;
}

std::vector<WirePacket> encodeForWire(const Samples& sound, uint64_t firstCounter)
{
    const std::unique_ptr<OpusEncoder, void (*)(OpusEncoder*)> encoder(
        opus_encoder_create(kWireSampleRate, 1, OPUS_APPLICATION_VOIP, nullptr), opus_encoder_destroy);
    opus_encoder_ctl(encoder.get(), OPUS_SET_BITRATE(32000));
    opus_encoder_ctl(encoder.get(), OPUS_SET_INBAND_FEC(1));
    opus_encoder_ctl(encoder.get(), OPUS_SET_PACKET_LOSS_PERC(30));

    std::vector<WirePacket> packets;
    // As large as the length byte can express; this size is also the limit handed to the encoder.
    std::array<uint8_t, UINT8_MAX> payload{};
    // A tail shorter than a block is dropped: 1000 samples give three packets, and the last 40
    // samples are left out.
    for (size_t start = 0; start + kWireBlockSamples <= sound.size(); start += kWireBlockSamples) {
        const int bytes =
            opus_encode(encoder.get(), &sound[start], kWireBlockSamples, payload.data(), payload.size());
        packets.push_back(wirePacket(firstCounter++, std::span(payload).first(bytes)));
    }
    return packets;
}

Samples decodeFromWire(std::span<const WirePacket> packets)
{
    const std::unique_ptr<OpusDecoder, void (*)(OpusDecoder*)> decoder(
        opus_decoder_create(kWireSampleRate, 1, nullptr), opus_decoder_destroy);
    Samples sound(packets.size() * kWireBlockSamples);
    int16_t* block = sound.data();
    for (const WirePacket& packet : packets) {
        // The size is tested first, so that the length byte is read only where there is one. A
        // payload of 40 bytes needs a packet of exactly 49, and an empty payload is refused.
        if (packet.size() <= kHeaderBytes || packet.size() != kHeaderBytes + packet[kCounterBytes] ||
            opus_decode(decoder.get(), &packet[kHeaderBytes], packet[kCounterBytes], block, kWireBlockSamples,
                        0) != kWireBlockSamples)
            throw std::runtime_error("malformed audio packet");
        block += kWireBlockSamples;
    }
    return sound;
}

void collectSentAudio()
{
    ZavMediaProtocol::setSendWebcamAudioCallback(
        [](int id, const char* data, unsigned length) { return webcamOutbox->add(id, data, length); });
    ZavMediaProtocol::setSendScreenAudioCallback(
        [](int id, const char* data, unsigned length) { return screenOutbox->add(id, data, length); });
}

SentAudio sentWebcamAudio()
{
    return webcamOutbox->contents();
}

SentAudio sentScreenAudio()
{
    return screenOutbox->contents();
}

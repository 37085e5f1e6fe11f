/*
 * Writes and reads the packet header in place: the counter in bytes 0 to 7, the payload length in
 * byte 8, the payload from byte 9.
 */
#include "audio/engine/base/AudioPacket.h"

#include <QtEndian>

#include <algorithm>

namespace {

constexpr size_t kLengthOffset = sizeof(uint64_t);

} // namespace

std::span<const uint8_t> AudioPacket::seal(Buffer& buffer, uint64_t frameCounter, uint8_t payloadBytes)
{
    qToLittleEndian<quint64>(frameCounter, buffer.data());
    buffer[kLengthOffset] = payloadBytes;
    // The unused tail of the buffer is left out: a payload of 100 bytes gives a packet of 109.
    return std::span(buffer).first(kHeaderBytes + payloadBytes);
}

std::optional<RemoteAudioPacket> RemoteAudioPacket::parse(uint32_t transportSeq,
                                                          std::span<const uint8_t> bytes)
{
    // The size check comes first, so the subtraction cannot wrap and the length byte exists. With
    // 12 bytes and a stated length of 5, 3 is less than 5 and the packet is refused; surplus bytes
    // are ignored.
    if (bytes.size() < AudioPacket::kHeaderBytes ||
        bytes.size() - AudioPacket::kHeaderBytes < bytes[kLengthOffset])
        return std::nullopt;

    RemoteAudioPacket packet{qFromLittleEndian<quint64>(bytes.data()), transportSeq, bytes[kLengthOffset]};
    std::ranges::copy(bytes.subspan(AudioPacket::kHeaderBytes, packet.payloadBytes), packet.payload.begin());
    return packet;
}

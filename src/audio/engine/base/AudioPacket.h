#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

/// One block of a sender's sound on the wire: a 64-bit little-endian frame counter, one byte for the length
/// of the payload, and the payload, which is one Opus packet.
namespace AudioPacket {

constexpr int kBlockMs = 20;
constexpr size_t kHeaderBytes = 9;
constexpr size_t kMaxPayloadBytes = UINT8_MAX;

using Buffer = std::array<uint8_t, kHeaderBytes + kMaxPayloadBytes>;

/// Where the encoder writes.
inline std::span<uint8_t> payloadOf(Buffer& buffer)
{
    return std::span(buffer).subspan(kHeaderBytes);
}

/// Puts the header before a payload that is already in place, and returns the whole packet.
std::span<const uint8_t> seal(Buffer& buffer, uint64_t frameCounter, uint8_t payloadBytes);

} // namespace AudioPacket

/// A received packet.
struct RemoteAudioPacket {
    /// Nothing when `bytes` is shorter than a header, or than its header says.
    static std::optional<RemoteAudioPacket> parse(uint32_t transportSeq, std::span<const uint8_t> bytes);

    uint64_t frameCounter = 0;
    uint32_t transportSeq = 0; ///< The host's own number for it, by which it is asked for again.
    uint8_t payloadBytes = 0;
    std::array<uint8_t, AudioPacket::kMaxPayloadBytes> payload{};
};

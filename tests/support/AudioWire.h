#pragma once

#include "support/Sound.h"

/// The other end of the line, built on libopus alone: what a peer sends and what it makes of our packets.
using WirePacket = std::vector<uint8_t>;

constexpr int kWireSampleRate = 16000;
constexpr int kWireBlockSamples = 320;

WirePacket wirePacket(uint64_t frameCounter, std::span<const uint8_t> payload);
uint64_t frameCounterOf(const WirePacket& packet);

/// One packet for each whole block, with in-band FEC, numbered from `firstCounter`.
std::vector<WirePacket> encodeForWire(const Samples& sound, uint64_t firstCounter = 1);

/// The packets' sound, one after the other. Throws on a packet that is not well-formed.
Samples decodeFromWire(std::span<const WirePacket> packets);

/// Plays the host for the audio Send callbacks, from now on.
void collectSentAudio();

struct SentAudio {
    int classRoomID = 0; ///< As given with the latest packet.
    std::vector<WirePacket> packets;
};

/// All that has been sent so far.
SentAudio sentWebcamAudio();
SentAudio sentScreenAudio();

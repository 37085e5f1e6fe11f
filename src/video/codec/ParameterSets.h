#pragma once

#include "video/transport/H264.h"

#include <cstdint>
#include <span>
#include <vector>

/// The H.264 parameter sets that a stream goes on with, for a decoder that is opened afresh: a sender may
/// send them only once, or in an access unit of their own. Belongs to the decoder's thread.
///
/// A peer may send a set of every id, kilobytes each, and FFmpeg builds every set that a decoder is opened
/// with anew: with a set of each id, an open costs ten times an honest 1080p picture. An honest stream goes
/// on with one or two of each kind, so only a few are kept, the latest of each id, and of those the ones that
/// the stream's slices referred to or that came last.
class ParameterSets {
public:
    /// What an access unit holds, as far as a decoder's answer to it goes.
    struct Contents {
        bool parameterSets = false;
        bool slices = false;
    };

    /// Keeps the parameter sets of an Annex-B access unit, and notes those that its slices refer to.
    Contents take(std::span<const uint8_t> accessUnit);

    /// Those kept, in Annex B, for a decoder's extra data: each picture parameter set behind the sequence
    /// parameter set that it builds on, those used last first. Empty when none came.
    std::vector<uint8_t> annexB() const;

    void clear();

    /// Of each kind.
    static constexpr size_t kMostKept = 4;
    /// An honest parameter set, scaling lists and all, is a few hundred bytes.
    static constexpr size_t kMostBytes = 4096;

private:
    struct Kept {
        uint32_t id = 0;
        uint32_t sequenceId = 0; ///< That a picture parameter set builds on.
        uint64_t lastUse = 0;    ///< Of `m_uses`.
        std::vector<uint8_t> unit;
    };

    void note(const h264::NalUnit& unit, const h264::Ids& ids);
    void keep(std::vector<Kept>& kind, uint32_t id, uint32_t sequenceId, std::span<const uint8_t> unit);
    /// Notes that a slice refers to the picture parameter set of this id.
    void use(uint32_t pictureId);

    std::vector<Kept> m_sequence;
    std::vector<Kept> m_picture;
    uint64_t m_uses = 0;
};

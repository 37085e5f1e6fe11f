#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

/// The H.264 parameter sets that a stream has sent, the latest of each id. A sender may send them only once,
/// or in an access unit of their own, so a decoder that is opened afresh starts with them.
class ParameterSets {
public:
    /// What an access unit holds, as far as a decoder's answer to it goes.
    struct Contents {
        bool parameterSets = false;
        bool slices = false;
    };

    /// Keeps the parameter sets of an Annex-B access unit.
    Contents take(std::span<const uint8_t> accessUnit);

    /// Those kept, in Annex B, the sequence parameter sets first, for a decoder's extra data. Empty when none
    /// came.
    std::vector<uint8_t> annexB() const;

    void clear();

private:
    /// Ids beyond these are none that a decoder takes.
    static constexpr uint32_t kSequenceIds = 32;
    static constexpr uint32_t kPictureIds = 256;

    std::map<uint32_t, std::vector<uint8_t>> m_sequence;
    std::map<uint32_t, std::vector<uint8_t>> m_picture;
};

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The one place where the engine reads H.264: the NAL units of an access unit, and the few numbers at their
// start that tell which parameter sets they are or refer to.

namespace h264 {

/// The types of NAL unit that the engine tells apart. Those from the first to the IDR slice hold slices.
enum NalType { kNonIdrSlice = 1, kIdrSlice = 5, kSequenceParameterSet = 7, kPictureParameterSet = 8 };

/// Ids beyond these are none that a decoder takes.
constexpr uint32_t kSequenceIds = 32;
constexpr uint32_t kPictureIds = 256;

/// One NAL unit, from its start code of three bytes to the next start code: a start code of four bytes
/// leaves its first zero at the end of the unit before, as do trailing zeros.
struct NalUnit {
    std::span<const uint8_t> bytes;

    int type() const;
    bool holdsSlices() const { return type() >= kNonIdrSlice && type() <= kIdrSlice; }
    bool isParameterSet() const { return type() == kSequenceParameterSet || type() == kPictureParameterSet; }
    /// Without the zeros at its end, which belong to no unit.
    std::span<const uint8_t> trimmed() const;
};

/// The ids at the start of a unit: a sequence parameter set's own; a picture parameter set's own and that of
/// the sequence parameter set that it builds on; the picture parameter set that a slice builds on (and no
/// sequence id). None when the unit is cut short, or names an id that no decoder takes.
struct Ids {
    uint32_t sequence = 0;
    uint32_t picture = 0;
};
std::optional<Ids> idsOf(const NalUnit& unit);

/// Reads the bits of a NAL unit's payload through its emulation prevention bytes.
class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> payload);

    std::optional<uint32_t> bits(int count);
    /// Exp-Golomb, as H.264 writes its unsigned numbers; none beyond 32 bits.
    std::optional<uint32_t> number();

private:
    std::optional<int> bit();

    std::span<const uint8_t> m_rest;
    uint8_t m_byte = 0;
    int m_bitsLeft = 0; ///< Of `m_byte`.
    int m_zeros = 0;    ///< Zero bytes just read, for the emulation prevention byte that may follow.
};

} // namespace h264

/// The bytes from the first start code that has a NAL header behind it; empty when there is none.
std::span<const uint8_t> h264_find_start_code(std::span<const uint8_t> data);

/// The type of the NAL unit behind a start code of three or four bytes.
int h264_nal_type(const uint8_t* startCode);

/// The NAL units of an Annex-B access unit in order.
std::vector<h264::NalUnit> h264_nal_units(std::span<const uint8_t> accessUnit);

/// Whether a decoder can begin with this Annex-B access unit: its first unit that holds a slice or a
/// sequence parameter set is an IDR slice or that parameter set.
bool h264_is_key_frame(std::span<const uint8_t> accessUnit);

#include "video/codec/ParameterSets.h"

#include "video/transport/H264.h"

#include <optional>

namespace {

/// Where the NAL header stands behind the short start code that `h264_find_start_code` finds.
constexpr size_t kHeaderAt = 3;

/// An honest parameter set, scaling lists and all, is a few hundred bytes; this bounds what a peer's cost.
constexpr size_t kMostParameterSetBytes = 4096;

/// Bytes in the sequence parameter set before its id: profile, constraints and level.
constexpr size_t kBytesBeforeSequenceId = 3;

/// The first Exp-Golomb number of a NAL unit's payload after `skipBytes`, read through its emulation
/// prevention bytes; none when it is cut short or too long to be an id.
std::optional<uint32_t> firstNumber(std::span<const uint8_t> payload, size_t skipBytes)
{
    std::vector<uint8_t> bytes;
    for (size_t index = 0, zeros = 0; index < payload.size() && bytes.size() < skipBytes + 8; ++index) {
        if (zeros >= 2 && payload[index] == 3) {
            zeros = 0;
            continue;
        }
        zeros = payload[index] == 0 ? zeros + 1 : 0;
        bytes.push_back(payload[index]);
    }
    size_t bit = skipBytes * 8;
    const auto next = [&]() -> std::optional<int> {
        if (bit >= bytes.size() * 8)
            return std::nullopt;
        const int value = (bytes[bit / 8] >> (7 - bit % 8)) & 1;
        ++bit;
        return value;
    };
    int leadingZeros = 0;
    for (std::optional<int> b = next(); b != 1; b = next()) {
        if (!b || ++leadingZeros > 16)
            return std::nullopt;
    }
    uint32_t value = 1;
    for (int index = 0; index < leadingZeros; ++index) {
        const std::optional<int> b = next();
        if (!b)
            return std::nullopt;
        value = value << 1 | static_cast<uint32_t>(*b);
    }
    return value - 1;
}

} // namespace

ParameterSets::Contents ParameterSets::take(std::span<const uint8_t> accessUnit)
{
    Contents contents;
    for (std::span<const uint8_t> nal : h264_nal_units(accessUnit)) {
        const int type = h264_nal_type(nal.data());
        // The leading zero of a long start code that follows, or trailing zeros.
        while (nal.size() > kHeaderAt && nal.back() == 0)
            nal = nal.first(nal.size() - 1);

        contents.slices = contents.slices || (type >= h264::kNonIdrSlice && type <= h264::kIdrSlice);
        if (type != h264::kSequenceParameterSet && type != h264::kPictureParameterSet)
            continue;
        contents.parameterSets = true;
        const bool sequence = type == h264::kSequenceParameterSet;
        const std::optional<uint32_t> id =
            firstNumber(nal.subspan(kHeaderAt + 1), sequence ? kBytesBeforeSequenceId : 0);
        if (!id || *id >= (sequence ? kSequenceIds : kPictureIds) || nal.size() > kMostParameterSetBytes)
            continue;
        std::vector<uint8_t>& kept = (sequence ? m_sequence : m_picture)[*id];
        kept.assign({0, 0, 0, 1});
        kept.insert(kept.end(), nal.begin() + static_cast<std::ptrdiff_t>(kHeaderAt), nal.end());
    }
    return contents;
}

std::vector<uint8_t> ParameterSets::annexB() const
{
    std::vector<uint8_t> bytes;
    for (const auto* sets : {&m_sequence, &m_picture}) {
        for (const auto& [id, unit] : *sets)
            bytes.insert(bytes.end(), unit.begin(), unit.end());
    }
    return bytes;
}

void ParameterSets::clear()
{
    m_sequence.clear();
    m_picture.clear();
}

#include "video/transport/H264.h"

#include <algorithm>
#include <array>

namespace {

/// The long start code is this one after a zero.
constexpr std::array<uint8_t, 3> kStartCode{0, 0, 1};
constexpr uint8_t kNalTypeMask = 0x1F;
constexpr uint8_t kEmulationPrevention = 3;

/// Where the payload stands behind the short start code and the NAL header.
constexpr size_t kPayloadAt = kStartCode.size() + 1;

/// Bytes in the sequence parameter set before its id: profile, constraints and level.
constexpr int kBitsBeforeSequenceId = 24;

/// An Exp-Golomb number of more leading zeros is beyond 32 bits.
constexpr int kMostLeadingZeros = 31;

} // namespace

namespace h264 {

int NalUnit::type() const
{
    return h264_nal_type(bytes.data());
}

std::span<const uint8_t> NalUnit::trimmed() const
{
    std::span<const uint8_t> unit = bytes;
    while (unit.size() > kPayloadAt && unit.back() == 0)
        unit = unit.first(unit.size() - 1);
    return unit;
}

std::optional<Ids> idsOf(const NalUnit& unit)
{
    // A unit may end right after its start code, where a start code follows.
    BitReader reader(unit.bytes.size() > kPayloadAt ? unit.bytes.subspan(kPayloadAt)
                                                    : std::span<const uint8_t>());
    const auto read = [&reader](uint32_t& field) {
        const std::optional<uint32_t> value = reader.number();
        field = value.value_or(0);
        return value.has_value();
    };
    Ids ids;
    bool whole = false;
    if (unit.type() == kSequenceParameterSet) {
        whole = reader.bits(kBitsBeforeSequenceId) && read(ids.sequence);
    } else if (unit.type() == kPictureParameterSet) {
        whole = read(ids.picture) && read(ids.sequence);
    } else if (unit.holdsSlices()) {
        // The first macroblock and the slice's type come before it.
        uint32_t skipped = 0;
        whole = read(skipped) && read(skipped) && read(ids.picture);
    }
    if (!whole || ids.sequence >= kSequenceIds || ids.picture >= kPictureIds)
        return std::nullopt;
    return ids;
}

BitReader::BitReader(std::span<const uint8_t> payload)
    : m_rest(payload)
{
}

std::optional<int> BitReader::bit()
{
    if (m_bitsLeft == 0) {
        if (m_zeros >= 2 && !m_rest.empty() && m_rest.front() == kEmulationPrevention) {
            m_rest = m_rest.subspan(1);
            m_zeros = 0;
        }
        if (m_rest.empty())
            return std::nullopt;
        m_byte = m_rest.front();
        m_rest = m_rest.subspan(1);
        m_zeros = m_byte == 0 ? m_zeros + 1 : 0;
        m_bitsLeft = 8;
    }
    --m_bitsLeft;
    return m_byte >> m_bitsLeft & 1;
}

std::optional<uint32_t> BitReader::bits(int count)
{
    uint32_t value = 0;
    for (int index = 0; index < count; ++index) {
        const std::optional<int> next = bit();
        if (!next)
            return std::nullopt;
        value = value << 1 | static_cast<uint32_t>(*next);
    }
    return value;
}

std::optional<uint32_t> BitReader::number()
{
    int leadingZeros = 0;
    for (std::optional<int> next = bit(); next != 1; next = bit()) {
        if (!next || ++leadingZeros > kMostLeadingZeros)
            return std::nullopt;
    }
    const std::optional<uint32_t> rest = bits(leadingZeros);
    if (!rest)
        return std::nullopt;
    return static_cast<uint32_t>((uint64_t{1} << leadingZeros) - 1 + *rest);
}

} // namespace h264

std::span<const uint8_t> h264_find_start_code(std::span<const uint8_t> data)
{
    const std::span rest(std::search(data.begin(), data.end(), kStartCode.begin(), kStartCode.end()),
                         data.end());
    return rest.size() > kStartCode.size() ? rest : std::span<const uint8_t>();
}

int h264_nal_type(const uint8_t* startCode)
{
    return startCode[startCode[2] == 1 ? 3 : 4] & kNalTypeMask;
}

std::vector<h264::NalUnit> h264_nal_units(std::span<const uint8_t> accessUnit)
{
    std::vector<h264::NalUnit> units;
    for (auto unit = h264_find_start_code(accessUnit); !unit.empty();) {
        const auto following = h264_find_start_code(unit.subspan(kStartCode.size()));
        units.push_back({unit.first(unit.size() - following.size())});
        unit = following;
    }
    return units;
}

bool h264_is_key_frame(std::span<const uint8_t> accessUnit)
{
    for (const h264::NalUnit& unit : h264_nal_units(accessUnit)) {
        if (unit.type() == h264::kNonIdrSlice)
            return false;
        if (unit.type() == h264::kIdrSlice || unit.type() == h264::kSequenceParameterSet)
            return true;
    }
    return false;
}

#include "video/transport/H264.h"

#include <algorithm>
#include <array>

namespace {

/// The long start code is this one after a zero.
constexpr std::array<uint8_t, 3> kStartCode{0, 0, 1};
constexpr uint8_t kNalTypeMask = 0x1F;

} // namespace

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

std::vector<std::span<const uint8_t>> h264_nal_units(std::span<const uint8_t> accessUnit)
{
    std::vector<std::span<const uint8_t>> units;
    for (auto unit = h264_find_start_code(accessUnit); !unit.empty();) {
        const auto following = h264_find_start_code(unit.subspan(kStartCode.size()));
        units.push_back(unit.first(unit.size() - following.size()));
        unit = following;
    }
    return units;
}

bool h264_is_key_frame(std::span<const uint8_t> accessUnit)
{
    for (auto unit = h264_find_start_code(accessUnit); !unit.empty();
         unit = h264_find_start_code(unit.subspan(kStartCode.size()))) {
        const int type = h264_nal_type(unit.data());
        if (type == h264::kNonIdrSlice)
            return false;
        if (type == h264::kIdrSlice || type == h264::kSequenceParameterSet)
            return true;
    }
    return false;
}

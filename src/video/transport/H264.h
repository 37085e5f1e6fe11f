#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace h264 {

/// The types of NAL unit that the engine tells apart. Those from the first to the IDR slice hold slices.
enum NalType { kNonIdrSlice = 1, kIdrSlice = 5, kSequenceParameterSet = 7, kPictureParameterSet = 8 };

} // namespace h264

/// The bytes from the first start code that has a NAL header behind it; empty when there is none.
std::span<const uint8_t> h264_find_start_code(std::span<const uint8_t> data);

/// The type of the NAL unit behind a start code of three or four bytes.
int h264_nal_type(const uint8_t* startCode);

/// The NAL units of an Annex-B access unit in order, each from its start code of three bytes up to the next
/// start code: a start code of four bytes leaves its first zero at the end of the unit before.
std::vector<std::span<const uint8_t>> h264_nal_units(std::span<const uint8_t> accessUnit);

/// Whether a decoder can begin with this Annex-B access unit.
bool h264_is_key_frame(std::span<const uint8_t> accessUnit);

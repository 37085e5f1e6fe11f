#pragma once

#include <cstdint>
#include <span>

/// The bytes from the first start code that has a NAL header behind it; empty when there is none.
std::span<const uint8_t> h264_find_start_code(std::span<const uint8_t> data);

/// The type of the NAL unit behind a start code of three or four bytes.
int h264_nal_type(const uint8_t* startCode);

/// Whether a decoder can begin with this Annex-B access unit.
bool h264_is_key_frame(std::span<const uint8_t> accessUnit);

#include "core/upload_data.h"

#include "core/FFmpeg.h"

#include <algorithm>

upload_data::upload_data(const char* bytes, int length)
    : m_bytes(bytes, bytes + std::max(length, 0))
{
}

upload_data::upload_data(const AVPacket& packet, uint8_t fps)
    : m_bytes(static_cast<size_t>(packet.size) + 1, fps)
{
    std::copy_n(packet.data, packet.size, m_bytes.begin() + 1);
}

/*
 * Shares an encoded payload by reference count, or copies raw bytes into a new one.
 */
#include "video/VideoPacket.h"

#include <algorithm>

VideoPacket::VideoPacket()
    : m_packet(av_packet_alloc())
{
    Q_CHECK_PTR(m_packet.get());
}

VideoPacket::VideoPacket(const AVPacket& packet, int fps)
    : VideoPacket()
{
    m_fps = fps;
    // Without data the packet stays empty, and its stamps and flags aren't taken over.
    if (packet.data)
        av_packet_ref(m_packet.get(), &packet);
}

VideoPacket::VideoPacket(std::span<const uint8_t> payload)
    : VideoPacket()
{
    if (av_new_packet(m_packet.get(), static_cast<int>(payload.size())) >= 0)
        std::ranges::copy(payload, m_packet->data);
}

VideoPacket::VideoPacket(const VideoPacket& other)
    : VideoPacket(*other.m_packet, other.m_fps)
{
}

VideoPacket& VideoPacket::operator=(const VideoPacket& other)
{
    // The copy is complete before anything changes, so assigning a packet to itself works.
    VideoPacket copy(other);
    m_packet.swap(copy.m_packet);
    m_fps = copy.m_fps;
    return *this;
}

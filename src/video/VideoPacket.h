#pragma once

#include "core/FFmpeg.h"

#include <QMetaType>

#include <span>

/// One encoded picture. A copy has its own time stamps and flags; the payload, which nobody changes, is
/// shared and lives as long as any copy.
class VideoPacket {
public:
    VideoPacket();
    explicit VideoPacket(const AVPacket& packet, int fps = 0);

    /// A copy of received bytes, without time stamps or flags. Empty when memory is short.
    explicit VideoPacket(std::span<const uint8_t> payload);
    VideoPacket(const VideoPacket& other);
    VideoPacket& operator=(const VideoPacket& other);

    AVPacket* packet() { return m_packet.get(); }
    const AVPacket* packet() const { return m_packet.get(); }

    /// The frame rate of the encoder that made the packet; 0 for one that was read or received.
    int fps() const { return m_fps; }
    int flags() const { return m_packet->flags; }

private:
    ff::Packet m_packet; ///< Never null; without a payload when the value is empty.
    int m_fps = 0;
};

Q_DECLARE_METATYPE(VideoPacket)

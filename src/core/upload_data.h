#pragma once

#include <QMetaType>

#include <cstdint>
#include <span>
#include <vector>

struct AVPacket;

/// Bytes on their way between the host and the video pipeline. A copy owns its own.
class upload_data {
public:
    upload_data() = default;

    /// A received slice; empty when `length` is below 1.
    upload_data(const char* bytes, int length);

    /// An encoded frame as it is sliced for sending: the frame rate, then the packet's payload.
    upload_data(const AVPacket& packet, uint8_t fps);

    int size() const { return static_cast<int>(m_bytes.size()); }
    const char* data() const { return reinterpret_cast<const char*>(m_bytes.data()); }
    std::span<const uint8_t> bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

Q_DECLARE_METATYPE(upload_data)

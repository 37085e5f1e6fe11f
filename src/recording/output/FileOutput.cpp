#include "recording/output/FileOutput.h"

namespace {

// Generous bounds on what a container adds.
constexpr int64_t kHeadersBytes = 16 * 1024;
constexpr int64_t kIndexBytesPerPacket = 64;

} // namespace

FileOutput::FileOutput(const QString& path)
    : m_path(path)
    , m_muxer(path, nullptr)
    , m_finalBytes(kHeadersBytes)
{
}

bool FileOutput::open(bool indexFirst, const std::function<bool()>& keepWaiting)
{
    if (!m_claim.emplace(m_path, keepWaiting).isHeld() || !m_muxer.open(indexFirst))
        return false;
    m_reservation.emplace(m_path);
    return true;
}

int FileOutput::write(const AVPacket& packet)
{
    m_finalBytes += packet.size + kIndexBytesPerPacket;

    // Once full, always full: pictures that follow a gap can't be decoded.
    m_isFull = m_isFull || !m_reservation->reserve(m_finalBytes);
    return m_isFull ? AVERROR(ENOSPC) : m_muxer.write(packet);
}

void FileOutput::finish()
{
    m_muxer.finish();
    m_reservation.reset();
    m_claim.reset();
}

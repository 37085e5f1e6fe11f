#include "recording/output/FileOutput.h"

#include "recording/output/IndexFirst.h"

#include <utility>

namespace {

// Generous bounds on what a container adds.
constexpr int64_t kHeadersBytes = 16 * 1024;
constexpr int64_t kIndexBytesPerPacket = 64;

/// At most this much of a recording is held back from the file while it runs.
constexpr const char* kFragmentUs = "1000000";

} // namespace

FileOutput::FileOutput(const QString& path)
    : m_path(path)
    , m_muxer(path, nullptr)
    , m_finalBytes(kHeadersBytes)
{
}

bool FileOutput::open(bool indexFirst, const std::function<bool()>& keepWaiting)
{
    if (!m_claim.emplace(m_path, keepWaiting).isHeld())
        return false;

    // An MP4 gets its index at the end: one whose process dies before that would not play. It is written in
    // fragments, each of which plays as soon as it is there, and put in one piece when it is finished.
    m_isInFragments = indexFirst && m_muxer.takesMovFlags();
    ff::Dictionary options;
    if (m_isInFragments) {
        options.set("movflags", "frag_keyframe+empty_moov+delay_moov+default_base_moof");
        options.set("frag_duration", kFragmentUs);
    } else {
        options.set("movflags", indexFirst ? "faststart" : nullptr);
    }
    if (!m_muxer.open(options))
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
    const bool isComplete = m_muxer.finish();
    m_reservation.reset();
    if (std::exchange(m_isInFragments, false) && isComplete)
        putIndexFirst(m_path);
    m_claim.reset();
}

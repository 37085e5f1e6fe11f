/*
 * Passes played chunks to the registered captures. A capture is added unbegun, `begin` fixes its
 * first time stamp, and from then on `push` counts its chunks. The mutex is held through the calls
 * to a capture, which is why `remove` waits for them.
 */
#include "audio/engine/mix/PlayoutTap.h"

#include "audio/devices/PlayoutClock.h"

void PlayoutTap::add(AudioSelfCapture* capture)
{
    // Takes the mutex itself, so it must come before the lock. A capture added twice is listed
    // once, as the newest and unbegun.
    remove(capture);
    const std::lock_guard lock(m_mutex);
    m_taps.push_back({.capture = capture});
    PlayoutClock::instance().setPlayoutClock(0, 0);
}

void PlayoutTap::remove(AudioSelfCapture* capture)
{
    const std::lock_guard lock(m_mutex);
    const auto isIt = [capture](const Tap& tap) { return tap.capture == capture; };
    if (std::erase_if(m_taps, isIt) != 0 && m_taps.empty())
        PlayoutClock::instance().setPlayoutClock(0, 0);
}

bool PlayoutTap::hasNewCapture() const
{
    const std::lock_guard lock(m_mutex);
    return !std::ranges::all_of(m_taps, &Tap::begun);
}

void PlayoutTap::begin(int64_t nowMs, int queuedChunks)
{
    const std::lock_guard lock(m_mutex);
    for (Tap& tap : m_taps) {
        if (std::exchange(tap.begun, true))
            continue;
        tap.startMs = nowMs;
        // With 3 chunks of 10 ms queued at 1000 ms, the first stamp is 1030000 us.
        tap.firstTimestampUs = nowMs * 1000 + int64_t{queuedChunks} * kChunkUs;
        tap.capture->emitFirstPktTime(tap.firstTimestampUs);
    }
}

void PlayoutTap::push(const PlayoutChunk& chunk, int64_t nowMs)
{
    const std::lock_guard lock(m_mutex);
    for (Tap& tap : m_taps) {
        if (!tap.begun)
            continue;
        // Derived from the count of chunks, not the clock, so stamps stay evenly spaced even when
        // a push comes late.
        tap.capture->pushPlayoutFrame(chunk, tap.firstTimestampUs + tap.frames++ * kChunkUs);
        if (&tap == &m_taps.back())
            PlayoutClock::instance().setPlayoutClock(tap.frames, nowMs - tap.startMs);
    }
}

/*
 * Simulates a sound device's stream by moving frame counters and queues whenever a test calls,
 * with no clock driving it. The test's calls and the engine's ends share one ScriptedStream:
 * captured packets wait there for CaptureEnd to read them, and frames from PlaybackEnd wait for
 * play() to consume them. m_mutex guards the state that changes, and m_played <= m_left <=
 * m_entered holds between calls. Code that needs both mutexes takes m_progressMutex first.
 */
#include "support/ScriptedStream.h"

#include "platform/sound/SteadyTime.h"

#include <algorithm>

template <typename Interface>
class ScriptedStream::End : public Interface {
public:
    explicit End(std::shared_ptr<ScriptedStream> script)
        : m_script(std::move(script))
    {
    }

    ~End() override
    {
        // Waits for an `onProgress` that is under way, so that none runs once the engine's end is
        // gone. Taking m_mutex first could deadlock with tellProgress().
        const std::lock_guard progressLock(m_script->m_progressMutex);
        const auto held = lock();
        m_script->m_isOpen = m_script->m_isRunning = false;
    }

    bool start() override { return setRunning(true); }
    bool stop() override { return setRunning(false); }

    void discard() override
    {
        const auto held = lock();
        m_script->m_packets.clear();
        // Dropped frames count as played, so no position goes back. What written() returns is
        // kept.
        m_script->m_played = m_script->m_left = m_script->m_entered;
    }

    bool isLost() const override
    {
        const auto held = lock();
        return m_script->m_isLost;
    }

    int64_t latencyUs() const override
    {
        const auto held = lock();
        return m_script->m_latencyUs;
    }

protected:
    std::unique_lock<std::mutex> lock() const { return std::unique_lock(m_script->m_mutex); }
    // Needs the lock, as does every use of the flags below.
    bool isFailing() const { return m_script->m_isLost || m_script->m_isRefusing; }
    const StreamFormat& format() const { return m_script->m_request.format; }

    const std::shared_ptr<ScriptedStream> m_script;

private:
    bool setRunning(bool isRunning)
    {
        const auto held = lock();
        // A refused call leaves the stream running or stopped as it was.
        if (!isFailing())
            m_script->m_isRunning = isRunning;
        return !isFailing();
    }
};

class ScriptedStream::CaptureEnd : public End<CaptureStream> {
public:
    using End::End;

    int available() const override
    {
        const auto held = lock();
        // Counts the front packet alone, as one read() does not go beyond it either.
        return m_script->m_packets.empty() ? 0 : m_script->m_packets.front().block.frames;
    }

    CapturedBlock read(std::span<std::byte> into) override
    {
        const auto held = lock();
        if (m_script->m_packets.empty())
            return {0, m_script->m_left};

        auto& [bytes, rest] = m_script->m_packets.front();
        CapturedBlock block = rest;
        // Whole frames only. With a packet of 480 frames and room for 200, this returns 200 and
        // leaves 280 at the front, their time moved on by the length of 200 frames.
        block.frames = std::min(rest.frames, int(into.size()) / format().bytesPerFrame());
        block.position = m_script->m_left;
        const auto end = bytes.begin() + block.frames * format().bytesPerFrame();
        std::copy(bytes.begin(), end, into.begin());
        bytes.erase(bytes.begin(), end);

        m_script->m_left += block.frames;
        rest.frames -= block.frames;
        rest.timeUs += format().durationUsOf(block.frames);
        // The gap lies before the packet, so only its first part reports it.
        rest.followsGap = false;
        if (rest.frames == 0)
            m_script->m_packets.pop_front();
        return block;
    }

    uint64_t position() const override
    {
        const auto held = lock();
        return m_script->m_entered;
    }
};

class ScriptedStream::PlaybackEnd : public End<PlaybackStream> {
public:
    using End::End;

    bool write(std::span<const std::byte> frames) override
    {
        const auto held = lock();
        // All or nothing: with a capacity of 960 and 500 frames queued, writing 480 would make
        // 980, so nothing is taken. A stopped stream accepts frames too.
        const uint64_t entered = m_script->m_entered + frames.size() / format().bytesPerFrame();
        if (isFailing() || entered - m_script->m_left > uint64_t(m_script->m_request.capacityFrames))
            return false;
        m_script->m_entered = entered;
        m_script->m_written.insert(m_script->m_written.end(), frames.begin(), frames.end());
        return true;
    }

    PlaybackPosition position() const override
    {
        const auto held = lock();
        return {m_script->m_entered, m_script->m_left, m_script->m_played};
    }
};

ScriptedStream::ScriptedStream(StreamRequest request)
    : m_request(std::move(request))
{
}

bool ScriptedStream::isOpen() const
{
    const std::lock_guard lock(m_mutex);
    return m_isOpen;
}

bool ScriptedStream::isRunning() const
{
    const std::lock_guard lock(m_mutex);
    return m_isRunning;
}

int ScriptedStream::queuedFrames() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_entered - m_left);
}

void ScriptedStream::captureBytes(std::span<const std::byte> bytes, const PacketMarks& marks)
{
    const int frames = int(bytes.size()) / m_request.format.bytesPerFrame();
    // Without a given time, the packet starts its own length before now: 480 frames at 48000 Hz
    // start 10 ms ago.
    const int64_t timeUs = marks.timeUs.value_or(steadyTimeUs() - m_request.format.durationUsOf(frames));
    {
        const std::lock_guard lock(m_mutex);
        m_packets.push_back(
            {{bytes.begin(), bytes.end()}, {frames, 0, timeUs, marks.isSilent, marks.followsGap}});
        m_entered += frames;
    }
    tellProgress();
}

void ScriptedStream::play(int frames)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_isRunning)
            return;
        // May pass m_entered when the queue runs dry. With 1000 left, 1200 entered, 480 frames
        // asked for and a latency of 480 frames, demand is 1480, m_left stops at 1200 and m_played
        // reaches 1000. A further play(480) brings m_played to 1200, so the tail drains.
        const auto demand = int64_t(m_left) + frames;
        m_left = std::min(uint64_t(demand), m_entered);
        // The lower bound keeps the played position from going back when the latency grows.
        m_played = std::clamp<int64_t>(demand - m_request.format.framesIn(m_latencyUs), m_played, m_left);
    }
    tellProgress();
}

std::vector<int16_t> ScriptedStream::written() const
{
    const std::lock_guard lock(m_mutex);
    std::vector<int16_t> samples(m_written.size() / sizeof(int16_t));
    // Takes the bytes as 16-bit samples, whatever the stream's format says.
    std::ranges::copy(m_written, std::as_writable_bytes(std::span(samples)).begin());
    return samples;
}

void ScriptedStream::skip(uint64_t frames)
{
    const std::lock_guard lock(m_mutex);
    // All three move together, which leaves queuedFrames() unchanged.
    m_entered += frames;
    m_left += frames;
    m_played += frames;
}

void ScriptedStream::setLatencyUs(int64_t latencyUs)
{
    const std::lock_guard lock(m_mutex);
    m_latencyUs = latencyUs;
}

void ScriptedStream::refuse(bool isRefusing)
{
    const std::lock_guard lock(m_mutex);
    m_isRefusing = isRefusing;
}

void ScriptedStream::lose()
{
    {
        const std::lock_guard lock(m_mutex);
        m_isLost = true;
        m_isRunning = false;
    }
    // Lets the engine notice the loss. m_mutex is free again by now, because tellProgress() locks
    // it through isOpen().
    tellProgress();
}

std::unique_ptr<CaptureStream> ScriptedStream::asCapture()
{
    // Shares ownership with the end, so this object must already be held by a shared_ptr.
    return std::make_unique<CaptureEnd>(shared_from_this());
}

std::unique_ptr<PlaybackStream> ScriptedStream::asPlayback()
{
    return std::make_unique<PlaybackEnd>(shared_from_this());
}

void ScriptedStream::tellProgress()
{
    const std::lock_guard lock(m_progressMutex);
    // The callback runs without m_mutex, so it can read or write through its end.
    if (m_request.onProgress && isOpen())
        m_request.onProgress();
}

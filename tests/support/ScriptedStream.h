#pragma once

#include "platform/sound/SoundStream.h"

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

/// What a test may say about the sound that it has a stream capture.
struct PacketMarks {
    bool isSilent = false;
    bool followsGap = false;
    /// By default the packet ends now.
    std::optional<int64_t> timeUs = {};
};

/// The device's end of a stream of the ScriptedSoundSystem: nothing moves unless the test moves it. The
/// stream's `onProgress` runs on the thread that does so. It stays valid after the engine has closed the
/// stream.
class ScriptedStream : public std::enable_shared_from_this<ScriptedStream> {
public:
    explicit ScriptedStream(StreamRequest request);

    const StreamRequest& request() const { return m_request; }
    bool isOpen() const;
    bool isRunning() const;
    /// Captured and not yet read, or written and not yet played.
    int queuedFrames() const;

    /// Queues one packet in the stream's format, whether or not the stream runs or has room.
    template <typename Sample>
    void capture(const std::vector<Sample>& samples, PacketMarks marks = {})
    {
        captureBytes(std::as_bytes(std::span(samples)), marks);
    }

    /// Has the device take that many frames, or as many as are queued. Does nothing while it is stopped.
    void play(int frames);
    /// All that has been written, played or not.
    std::vector<int16_t> written() const;

    /// Moves every position on without any sound, such as to just before 32 bits wrap.
    void skip(uint64_t frames);
    /// What is consumed counts as played only this much later. 0 at first.
    void setLatencyUs(int64_t latencyUs);
    /// Makes `start`, `stop` and `write` fail, without the stream being lost.
    void refuse(bool isRefusing = true);
    void lose();

    /// The engine's end.
    std::unique_ptr<CaptureStream> asCapture();
    std::unique_ptr<PlaybackStream> asPlayback();

private:
    template <typename Interface>
    class End;
    class CaptureEnd;
    class PlaybackEnd;

    struct Packet {
        std::vector<std::byte> bytes;
        CapturedBlock block;
    };

    void captureBytes(std::span<const std::byte> bytes, const PacketMarks& marks);
    void tellProgress();

    const StreamRequest m_request;
    /// Held while `onProgress` runs.
    std::mutex m_progressMutex;
    mutable std::mutex m_mutex;
    bool m_isOpen = true;
    bool m_isRunning = false;
    bool m_isRefusing = false;
    bool m_isLost = false;
    int64_t m_latencyUs = 0;
    /// Frames that have entered and left the queue.
    uint64_t m_entered = 0;
    uint64_t m_left = 0;
    uint64_t m_played = 0;
    std::deque<Packet> m_packets;
    std::vector<std::byte> m_written;
};

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

enum class SampleType { Int16, Float32 };

/// Interleaved sound in the machine's byte order.
struct StreamFormat {
    int sampleRate = 48000;
    int channels = 2;
    SampleType sampleType = SampleType::Int16;
    /// The speaker positions as a wave format has them; 0 for the usual ones of that many channels.
    uint32_t channelMask = 0;

    int bytesPerSample() const { return sampleType == SampleType::Int16 ? 2 : 4; }
    int bytesPerFrame() const { return channels * bytesPerSample(); }
    int64_t framesIn(int64_t durationUs) const { return durationUs * sampleRate / 1'000'000; }
    int64_t durationUsOf(int64_t frames) const { return frames * 1'000'000 / sampleRate; }

    bool operator==(const StreamFormat&) const = default;
};

struct StreamRequest {
    std::string endpointId;
    StreamFormat format;
    /// How many frames the stream's queue holds.
    int capacityFrames = 0;
    /// Optional. Called on the sound system's thread whenever the stream has moved on, about every 10 ms, and
    /// when it is lost. It may use any stream, and take a lock under which others use streams, but it must
    /// not open or destroy one, nor call anything else that waits. It can come before the opening call has
    /// returned. The stream's destructor waits for it, so destroy a stream outside the locks that it takes.
    std::function<void()> onProgress;
};

/// A stream stays on the endpoint that it was opened on, and is stopped at first. Any thread may use it.
/// No operation waits for the sound server, and none but `start`, `stop` and `discard` allocates.
class SoundStream {
public:
    virtual ~SoundStream() = default;

    /// False when the stream is lost. Starting a running stream or stopping a stopped one does nothing.
    virtual bool start() = 0;
    /// Pauses: the queue and the position stay. False when the stream is lost.
    virtual bool stop() = 0;
    /// Throws away what is queued. The position goes on as if it had been read or played.
    virtual void discard() = 0;

    /// True, for good, once the endpoint or the server has gone.
    virtual bool isLost() const = 0;
    /// What the device adds to the queue's delay, as last measured. For a loopback: how long after it has
    /// been mixed the sound is heard.
    virtual int64_t latencyUs() const = 0;
};

struct CapturedBlock {
    int frames = 0;
    /// How many frames the stream had captured before the first of these.
    uint64_t position = 0;
    /// When the first frame was captured (for a loopback: mixed), by `steadyTimeUs`. Never in the future.
    int64_t timeUs = 0;
    /// The bytes mean nothing and stand for silence.
    bool isSilent = false;
    /// Sound was lost just before this block, because the queue had overflowed.
    bool followsGap = false;
};

class CaptureStream : public SoundStream {
public:
    /// How many frames the next `read` can give. More may wait behind them, under other flags.
    virtual int available() const = 0;
    /// Takes the oldest frames from the queue, as many as are available and fit.
    virtual CapturedBlock read(std::span<std::byte> into) = 0;
    /// How many frames have been captured since the stream was opened, whether read or not.
    virtual uint64_t position() const = 0;
};

/// Frames since the stream was opened: played <= consumed <= written, and none ever goes back. They stand
/// still while the queue is empty, so the silence of an underrun is not counted.
struct PlaybackPosition {
    uint64_t written = 0;
    /// Taken from the queue by the device. `written - consumed` is the padding that a writer paces itself by.
    uint64_t consumed = 0;
    /// Out of the speaker. `written - played` is the delay that an echo canceller needs.
    uint64_t played = 0;
};

class PlaybackStream : public SoundStream {
public:
    /// Queues whole frames, also while stopped. False, with nothing queued, when the stream is lost or they
    /// do not all fit. After an underrun, playing resumes with the first frame written.
    virtual bool write(std::span<const std::byte> frames) = 0;
    virtual PlaybackPosition position() const = 0;
};

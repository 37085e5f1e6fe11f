#pragma once

#include "platform/sound/SoundStream.h"
#include "platform/sound/pulse/PulseConnection.h"

#include <pulse/stream.h>

/// What capture and playback have in common: a stream of the server's, kept on its device, with regular
/// timing reports. Everything but construction and destruction needs the loop's lock.
class PulseStream final : private PulseLoop::Client {
public:
    /// Called on the loop's thread, with the lock held.
    class Owner {
    public:
        /// The report describes the moment `timeUs`.
        virtual void onTiming(const pa_timing_info& timing, int64_t timeUs) = 0;
        virtual void onCaptured(const std::byte* /*dataOrNullForSilence*/, size_t /*bytes*/) {}
        /// Whenever the loop is awake while the stream runs.
        virtual void onTurn() {}

    protected:
        ~Owner() = default;
    };

    static constexpr int64_t kFragmentUs = 10'000;
    static constexpr int kCommonFlags = PA_STREAM_START_CORKED | PA_STREAM_DONT_MOVE;

    static bool isValid(const StreamFormat& format);

    PulseStream(PulseConnection& connection, pa_stream_direction_t direction, StreamRequest request,
                Owner& owner);
    ~PulseStream();

    /// Makes the stream, has `connect` tie it to a device, and waits until the server has set it up.
    bool open(PulseLoop::Lock& lock, const std::function<int(pa_stream*)>& connect);

    [[nodiscard]] PulseLoop::Lock lock() const { return m_connection.loop().lock(); }
    const StreamRequest& request() const { return m_request; }
    uint32_t fragmentBytes() const;
    pa_stream* get() const { return m_stream.get(); }
    bool isLost() const { return pa_stream_get_state(get()) != PA_STREAM_READY; }
    bool isRunning() const { return m_isRunning; }

    /// False when the stream is lost.
    bool setRunning(bool isRunning);

private:
    static void close(pa_stream* stream);
    void readCaptured();
    void readTiming();
    void askForTiming(int64_t nowUs);

    int64_t work(int64_t nowUs) override;
    bool takeNews(int64_t nowUs) override;
    void deliver() override;

    PulseConnection& m_connection;
    const pa_stream_direction_t m_direction;
    const StreamRequest m_request;
    Owner& m_owner;
    Handle<pa_stream, close> m_stream;
    PulseOperation m_timingRequest;
    int64_t m_timingAskedUs = 0;
    int64_t m_nextTimingUs = 0;
    int64_t m_nextProgressUs = 0;
    bool m_isRunning = false;
    bool m_hasCaptured = false;
    bool m_hasToldLoss = false;
};

#pragma once

#include "recording/output/Muxer.h"
#include "recording/output/PushSecrets.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

/// A recording's FLV push. The network is spoken to on a thread of its own, so that a slow, frozen or dead
/// server holds up nobody. All calls come from the recorder's thread.
class PushOutput {
public:
    enum class State { Closed, Connecting, Open, Refused };

    /// `tcUrl` is the application URL that an RTMP server is told.
    PushOutput(const QString& url, const QString& tcUrl);
    ~PushOutput();

    /// Whether the URL names one of FFmpeg's protocols that send a stream to another machine.
    bool goesToTheNetwork() const;

    /// For adding streams before `connect`.
    Muxer& muxer() { return m_muxer; }

    void connect();
    State state() const { return m_state; }

    /// Queues the packet, and returns the result of the latest one that was sent.
    int write(const AVPacket& packet);

    /// Whether the server has taken nothing for more than 10 s.
    bool hasStalled() const { return m_hasStalled; }

    /// Sends what is queued and hangs up. A server that holds that up for a second is cut off.
    void finish();

private:
    static int io_interrupt_callback(void* opaque);

    void run();
    bool open();
    ff::Packet waitForPacket();

    const QString m_url;
    const QString m_tcUrl;
    const PushSecrets m_urlSecrets;
    const PushSecrets m_tcUrlSecrets;

    // The sending thread's, from `connect` on.
    Muxer m_muxer;
    int64_t m_lastIoUs = 0;

    std::atomic<State> m_state = State::Closed;
    std::atomic<int> m_latestResult = 0;
    std::atomic<bool> m_hasStalled = false;
    std::atomic<bool> m_isCutOff = false;

    std::mutex m_mutex; ///< Guards the fields below.
    std::condition_variable m_changed;
    std::deque<ff::Packet> m_queue;
    bool m_awaitsKeyPicture = false;
    bool m_isFinishing = false;
    bool m_isSending = false; ///< Whether the thread is at work.

    std::thread m_thread;
};

#pragma once

#include "platform/sound/pulse/PulseLoop.h"

#include <pulse/context.h>

using PulseOperation = Handle<pa_operation, pa_operation_unref>;

/// For a request whose answer nobody waits for.
inline void forget(pa_operation* operation)
{
    if (operation)
        pa_operation_unref(operation);
}

/// Keeps a connection to the sound server whenever there is one, and asks it questions that a dead or frozen
/// server cannot make hang. Everything but construction and destruction needs the loop's lock.
class PulseConnection final : private PulseLoop::Client {
public:
    /// `onChange` is told, on the loop's thread, of each new connection, and with null of each that has been
    /// lost or could not be made. The destructor tells it too, on its own thread.
    PulseConnection(PulseLoop& loop, std::function<void(pa_context*)> onChange);
    ~PulseConnection();

    PulseLoop& loop() const { return m_loop; }

    /// Null without a server that answers. Good until the lock is next released.
    pa_context* context(PulseLoop::Lock& lock);

    /// Waits for something that the server has been asked to bring about.
    bool await(PulseLoop::Lock& lock, const std::function<bool()>& isAnswered);

    /// Sends a request and waits for its answer. Its callback is never called after this has returned.
    bool ask(PulseLoop::Lock& lock, const std::function<pa_operation*(pa_context*)>& request);

private:
    static void disconnect(pa_context* context);

    int64_t work(int64_t nowUs) override;
    /// The only news is that it is time to try connecting.
    bool takeNews(int64_t nowUs) override;
    void deliver() override;
    void probe();

    PulseLoop& m_loop;
    const std::function<void(pa_context*)> m_onChange;
    Handle<pa_context, disconnect> m_context;
    bool m_isReady = false;
    /// An answer is overdue. Until the server shows life again, callers are not kept waiting one by one.
    bool m_isSilent = false;
    int64_t m_nextAttemptUs = 0;
};

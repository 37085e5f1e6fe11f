/*
 * Makes, watches and remakes the link to the sound server from the loop's turns. work notices a
 * context that is lost or ready and tells m_onChange; when there is none and the interval has
 * passed, takeNews claims the attempt and deliver makes it. Other threads come through ask and
 * await, which sleep while the loop turns. After a time-out, m_isSilent shortens the wait of later
 * callers until the probe is answered or the context is dropped.
 */
#include "platform/sound/pulse/PulseConnection.h"

#include <pulse/introspect.h>

using namespace std::chrono_literals;

namespace {

constexpr int64_t kReconnectIntervalUs = 500'000;
constexpr auto kAnswerTimeout = 3s;
constexpr auto kSilentServerTimeout = 50ms;

} // namespace

PulseConnection::PulseConnection(PulseLoop& loop, std::function<void(pa_context*)> onChange)
    : m_loop(loop)
    , m_onChange(std::move(onChange))
{
    const auto lock = m_loop.lock();
    m_loop.add(this);
}

PulseConnection::~PulseConnection()
{
    auto lock = m_loop.lock();
    m_loop.remove(this, lock);
    // The loop turns on, and its other clients must not use the context that goes here.
    m_onChange(nullptr);
    m_context.reset();
}

pa_context* PulseConnection::context(PulseLoop::Lock& lock)
{
    // Returns at once unless m_isSilent is set; then the caller gives the server 50 ms to show
    // life, not the 3 s of await.
    const bool isAnswering = m_loop.waitUntil(lock, kSilentServerTimeout, [this] { return !m_isSilent; });
    return isAnswering && m_isReady ? m_context.get() : nullptr;
}

bool PulseConnection::await(PulseLoop::Lock& lock, const std::function<bool()>& isAnswered)
{
    if (m_loop.waitUntil(lock, kAnswerTimeout, isAnswered))
        return true;
    if (m_isReady && !m_isSilent)
        probe();
    return false;
}

bool PulseConnection::ask(PulseLoop::Lock& lock, const std::function<pa_operation*(pa_context*)>& request)
{
    pa_context* const server = context(lock);
    const PulseOperation operation(server ? request(server) : nullptr);
    if (!operation)
        return false;
    // Cancelling keeps the callback from running later, when what it refers to may be gone. The
    // state is then not DONE, so the result is false.
    if (!await(lock, [&] { return pa_operation_get_state(operation.get()) != PA_OPERATION_RUNNING; }))
        pa_operation_cancel(operation.get());
    return pa_operation_get_state(operation.get()) == PA_OPERATION_DONE;
}

void PulseConnection::disconnect(pa_context* context)
{
    pa_context_disconnect(context);
    pa_context_unref(context);
}

/// After a change it asks for another turn at once, in which the loop's other clients act on it.
int64_t PulseConnection::work(int64_t nowUs)
{
    // This starts at 0, so the first attempt is due on the first turn.
    if (!m_context)
        return m_nextAttemptUs;

    const pa_context_state_t state = pa_context_get_state(m_context.get());
    if (!PA_CONTEXT_IS_GOOD(state)) {
        m_context.reset();
        m_isReady = m_isSilent = false;
        m_nextAttemptUs = nowUs + kReconnectIntervalUs;
        m_onChange(nullptr);
        return nowUs;
    }
    if (state == PA_CONTEXT_READY && !m_isReady) {
        m_isReady = true;
        m_onChange(m_context.get());
        return nowUs;
    }
    return kNever;
}

bool PulseConnection::takeNews(int64_t nowUs)
{
    const bool isAttemptDue = !m_context && nowUs >= m_nextAttemptUs;
    // Set before the attempt, because the loop asks again after a delivery: if pa_context_new
    // gives null, the next try still waits 500 ms.
    if (isAttemptDue)
        m_nextAttemptUs = nowUs + kReconnectIntervalUs;
    return isAttemptDue;
}

void PulseConnection::deliver()
{
    // Without the lock, because this reads files and asks the display for its settings.
    pa_context* const context = pa_context_new(m_loop.api(), "ZavCamera");
    const auto lock = m_loop.lock();
    m_context.reset(context);
    // Starting a sound server is the desktop's business.
    if (context)
        pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
}

// Any reply counts as life, so its content is ignored.
void PulseConnection::probe()
{
    const auto onAnswer = [](pa_context*, const pa_server_info*, void* self) {
        static_cast<PulseConnection*>(self)->m_isSilent = false;
    };
    m_isSilent = true;
    forget(pa_context_get_server_info(m_context.get(), onAnswer, this));
}

#include "platform/sound/pulse/PulseLoop.h"

#include "platform/ThreadPriority.h"
#include "platform/sound/SteadyTime.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <poll.h>
#include <pthread.h>

namespace {

constexpr int kTickMs = 10;

/// Waking up costs more than all the work, and the server's messages trickle in several to a fragment. While
/// streams run, which keeps the timeout short, they are therefore collected once a tick.
int pollInTicks(pollfd* descriptors, unsigned long count, int timeoutMs)
{
    if (timeoutMs <= 0 || timeoutMs > 2 * kTickMs)
        return poll(descriptors, count, timeoutMs);
    if (const int ready = poll(descriptors, count, 0); ready != 0)
        return ready;

    // The first descriptor is the one that `wake` rings.
    poll(descriptors, 1, std::min(timeoutMs, kTickMs));
    return poll(descriptors, count, 0);
}

int pollUnlocked(pollfd* descriptors, unsigned long count, int timeoutMs, void* userdata)
{
    auto* const mutex = static_cast<std::mutex*>(userdata);
    mutex->unlock();
    const int ready = pollInTicks(descriptors, count, timeoutMs);
    mutex->lock();
    // A failure would end the library's loop for good, and the next turn may well succeed.
    return std::max(ready, 0);
}

} // namespace

PulseLoop::PulseLoop()
    : m_mainloop(pa_mainloop_new())
{
    if (!m_mainloop)
        throw std::system_error(errno, std::generic_category(), "pa_mainloop_new");
    pa_mainloop_set_poll_func(m_mainloop.get(), pollUnlocked, &m_mutex);
    m_thread = std::thread(&PulseLoop::run, this);
}

PulseLoop::~PulseLoop()
{
    {
        const Lock held = lock();
        m_isStopping = true;
        wake();
    }
    m_thread.join();
}

void PulseLoop::add(Client* client)
{
    m_clients.push_back(client);
    wake();
}

void PulseLoop::remove(Client* client, Lock& lock)
{
    std::erase(m_clients, client);
    m_hasTurned.wait(lock, [&] { return m_delivering != client; });
}

bool PulseLoop::waitUntil(Lock& lock, std::chrono::milliseconds timeout,
                          const std::function<bool()>& condition)
{
    return m_hasTurned.wait_for(lock, timeout, condition);
}

void PulseLoop::run()
{
    pthread_setname_np(pthread_self(), "zav-sound");
    favourThisThread();
    Lock held = lock();
    while (!m_isStopping) {
        pa_mainloop_prepare(m_mainloop.get(), letClientsWork());
        pa_mainloop_poll(m_mainloop.get());
        pa_mainloop_dispatch(m_mainloop.get());
        deliverNews(held);
        m_hasTurned.notify_all();
    }
}

int PulseLoop::letClientsWork()
{
    const int64_t nowUs = steadyTimeUs();
    int64_t nextUs = Client::kNever;
    for (Client* client : m_clients)
        nextUs = std::min(nextUs, client->work(nowUs));
    return nextUs == Client::kNever ? -1 : int(std::max<int64_t>(nextUs - nowUs, 0));
}

void PulseLoop::deliverNews(Lock& lock)
{
    const int64_t nowUs = steadyTimeUs();
    // The list may change during any delivery, so each search starts afresh.
    for (;;) {
        const auto found =
            std::ranges::find_if(m_clients, [&](Client* client) { return client->takeNews(nowUs); });
        if (found == m_clients.end())
            return;
        Client* const client = *found;
        m_delivering = client;
        lock.unlock();
        client->deliver();
        lock.lock();
        m_delivering = nullptr;
    }
}

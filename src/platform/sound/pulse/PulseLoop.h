#pragma once

#include "platform/Handle.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <pulse/mainloop.h>

/// The thread that runs libpulse, and the lock that guards every object of that library. Unlike the library's
/// own threaded loop, it can wait with a deadline and call the engine back with the lock released.
class PulseLoop {
public:
    using Lock = std::unique_lock<std::mutex>;

    /// Takes part in every turn of the loop, on the loop's thread.
    class Client {
    public:
        static constexpr int64_t kNever = INT64_MAX;

        /// With the lock held: does what is due, and returns the time at which it next has something to do.
        virtual int64_t work(int64_t nowUs) = 0;
        /// With the lock held: whether `deliver` has something to tell. Asking takes the news.
        virtual bool takeNews(int64_t /*nowUs*/) { return false; }
        /// With the lock released.
        virtual void deliver() {}

    protected:
        ~Client() = default;
    };

    PulseLoop();
    ~PulseLoop();

    [[nodiscard]] Lock lock() const { return Lock(m_mutex); }

    pa_mainloop_api* api() const { return pa_mainloop_get_api(m_mainloop.get()); }

    // All of these need the lock.
    void wake() { pa_mainloop_wakeup(m_mainloop.get()); }
    void add(Client* client);
    /// Waits for a delivery that is under way.
    void remove(Client* client, Lock& lock);
    /// Lets the loop run until `condition` holds. False when the time ran out.
    bool waitUntil(Lock& lock, std::chrono::milliseconds timeout, const std::function<bool()>& condition);

private:
    void run();
    /// Returns how long the loop may sleep, in microseconds; -1 for as long as it likes.
    int letClientsWork();
    void deliverNews(Lock& lock);

    mutable std::mutex m_mutex;
    std::condition_variable m_hasTurned;
    Handle<pa_mainloop, pa_mainloop_free> m_mainloop;
    std::vector<Client*> m_clients;
    const Client* m_delivering = nullptr;
    bool m_isStopping = false;
    std::thread m_thread;
};

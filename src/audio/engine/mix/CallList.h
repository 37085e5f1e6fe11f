#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

enum class Added { Yes, AlreadyListed, Full };

/// Objects that one thread calls in turn while others add and remove them. Does not own them.
///
/// No lock that `add` or `remove` needs is held during a call. A call may therefore reach the host, and the
/// host may make and delete players from there, without a deadlock.
template <typename Member>
class CallList {
public:
    explicit CallList(size_t capacity = SIZE_MAX)
        : m_capacity(capacity)
    {
    }

    Added add(Member* member)
    {
        const std::lock_guard lock(m_mutex);
        if (std::ranges::find(m_members, member) != m_members.end())
            return Added::AlreadyListed;
        if (m_members.size() == m_capacity)
            return Added::Full;
        m_members.push_back(member);
        return Added::Yes;
    }

    /// Waits for a call to `member` that another thread is making. Returns whether it was listed.
    bool remove(Member* member)
    {
        std::unique_lock lock(m_mutex);
        const auto found = std::ranges::find(m_members, member);
        const bool listed = found != m_members.end();
        if (listed) {
            const auto index = static_cast<size_t>(found - m_members.begin());
            m_next -= index < m_next;
            m_end -= index < m_end;
            m_members.erase(found);
        }
        m_callEnded.wait(lock, [&] { return m_called != member || m_caller == std::this_thread::get_id(); });
        return listed;
    }

    int size() const
    {
        const std::lock_guard lock(m_mutex);
        return static_cast<int>(m_members.size());
    }

    /// Calls the members in the order of adding; those added meanwhile wait for the next round.
    /// Rounds of different threads take turns. Does not allocate.
    template <typename Call>
    void forEach(Call call)
    {
        const std::lock_guard turn(m_roundMutex);
        std::unique_lock lock(m_mutex);
        m_caller = std::this_thread::get_id();
        for (m_next = 0, m_end = m_members.size(); m_next < m_end;) {
            Member* const member = m_called = m_members[m_next++];
            lock.unlock();
            call(*member);
            lock.lock();
            m_called = nullptr;
            m_callEnded.notify_all();
        }
    }

private:
    const size_t m_capacity;
    std::mutex m_roundMutex;

    mutable std::mutex m_mutex; ///< Guards all that follows.
    std::condition_variable m_callEnded;
    std::vector<Member*> m_members;
    size_t m_next = 0; ///< The round in progress has yet to call the members from here up to `m_end`.
    size_t m_end = 0;
    Member* m_called = nullptr;
    std::thread::id m_caller;
};

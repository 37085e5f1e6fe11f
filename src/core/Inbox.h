#pragma once

#include "core/LogThrottle.h"

#include <QDebug>
#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

/// Carries values from any thread to a receiver's thread, in order, and never makes the sender wait.
///
/// What waits is bounded: when the receiver falls behind by more than `capacity` (counted by `cost`), the
/// oldest values go, and a warning says how many, unless that is what the receiver wants. The
/// receiver wakes once for all that has come meanwhile. Made as a shared object, since a sender may still be
/// inside `put` when the receiver goes; the receiver calls `close` before it is destroyed, on its own thread.
template <typename T>
class Inbox : public std::enable_shared_from_this<Inbox<T>> {
public:
    /// Receiver's thread. `afterLoss` is set for the first value that follows dropped ones.
    using Handler = std::function<void(const T& value, bool afterLoss)>;
    using Cost = std::function<size_t(const T& value)>;

    /// What it means when values are dropped.
    enum class Drops {
        AreLosses,
        AreWanted, ///< The receiver would rather skip than fall behind, so there is nothing to tell.
    };

    static std::shared_ptr<Inbox> make(const char* name, QObject& receiver, size_t capacity, Cost cost,
                                       Handler handler, Drops drops = Drops::AreLosses)
    {
        return std::shared_ptr<Inbox>(
            new Inbox(name, receiver, capacity, std::move(cost), std::move(handler), drops));
    }

    /// Any thread.
    void put(const T& value)
    {
        const size_t cost = m_cost(value);
        uint64_t dropped = 0;
        {
            const std::lock_guard lock(m_mutex);
            if (!m_receiver)
                return;
            m_waiting.push_back({value, cost, false});
            m_waitingCost += cost;
            for (; m_waitingCost > m_capacity && m_waiting.size() > 1; ++dropped) {
                m_waitingCost -= m_waiting.front().cost;
                m_waiting.pop_front();
                m_waiting.front().afterLoss = true;
            }
            if (!m_deliveryDue) {
                m_deliveryDue = true;
                QMetaObject::invokeMethod(
                    m_receiver, [self = this->shared_from_this()] { self->deliver(); }, Qt::QueuedConnection);
            }
        }
        for (; dropped > 0 && m_drops == Drops::AreLosses; --dropped) {
            if (const auto count = m_dropLines.count())
                qWarning().noquote() << QString("[%1] Fell behind, and dropped the oldest").arg(m_name)
                                     << LogThrottle::times(*count);
        }
    }

    /// Receiver's thread: whether values wait beyond the one being handled.
    bool hasWaiting()
    {
        if (m_delivered < m_delivering.size())
            return true;
        const std::lock_guard lock(m_mutex);
        return !m_waiting.empty();
    }

    /// Receiver's thread: nothing is delivered any more, and what waits is released.
    void close()
    {
        std::deque<Entry> waiting;
        const std::lock_guard lock(m_mutex);
        m_receiver = nullptr;
        std::swap(waiting, m_waiting);
    }

private:
    struct Entry {
        T value;
        size_t cost;
        bool afterLoss;
    };

    Inbox(const char* name, QObject& receiver, size_t capacity, Cost cost, Handler handler, Drops drops)
        : m_name(name)
        , m_capacity(capacity)
        , m_cost(std::move(cost))
        , m_handler(std::move(handler))
        , m_drops(drops)
        , m_receiver(&receiver)
    {
    }

    /// Receiver's thread: hands on what has come, for as long as the inbox is open, which a handler may end.
    void deliver()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_deliveryDue = false;
            std::swap(m_waiting, m_delivering);
            m_waitingCost = 0;
        }
        for (m_delivered = 0; m_delivered < m_delivering.size() && isOpen();) {
            const Entry& entry = m_delivering[m_delivered++];
            m_handler(entry.value, entry.afterLoss);
        }
        m_delivering.clear();
        m_delivered = 0;
    }

    bool isOpen()
    {
        const std::lock_guard lock(m_mutex);
        return m_receiver != nullptr;
    }

    const char* const m_name;
    const size_t m_capacity;
    const Cost m_cost;
    const Handler m_handler;
    const Drops m_drops;
    LogThrottle m_dropLines;

    std::mutex m_mutex;
    QObject* m_receiver;            ///< Null once closed. Guarded by `m_mutex`.
    std::deque<Entry> m_waiting;    ///< Guarded by `m_mutex`.
    size_t m_waitingCost = 0;       ///< Of `m_waiting`. Guarded by `m_mutex`.
    bool m_deliveryDue = false;     ///< A delivery is queued at the receiver. Guarded by `m_mutex`.
    std::deque<Entry> m_delivering; ///< The receiver's thread's alone.
    size_t m_delivered = 0; ///< Of `m_delivering`, handed on or being handled. The receiver's thread's.
};

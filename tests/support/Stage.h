#pragma once

#include <QObject>

#include <memory>
#include <mutex>
#include <vector>

/// Runs `task` on a worker's thread in one go, as if its inputs had queued up while it was busy. Returns
/// when the worker has also handled what the task made it queue.
template <typename Task>
void runOn(QObject& worker, Task task)
{
    QMetaObject::invokeMethod(&worker, task, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(
        &worker, [] {}, Qt::BlockingQueuedConnection);
}

/// Keeps the first argument of each emission of a signal, from whichever thread.
template <typename T>
class Emitted {
public:
    template <typename Sender, typename Signal>
    Emitted(Sender* sender, Signal signal)
        : m_connection(QObject::connect(sender, signal, [state = m_state](const T& value) {
            const std::lock_guard lock(state->mutex);
            state->values.push_back(value);
        }))
    {
    }
    ~Emitted() { QObject::disconnect(m_connection); }
    Q_DISABLE_COPY_MOVE(Emitted)

    std::vector<T> all() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->values;
    }

    int count() const { return static_cast<int>(all().size()); }

    T last() const
    {
        const std::vector<T> values = all();
        return values.at(values.size() - 1);
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<T> values;
    };

    const std::shared_ptr<State> m_state = std::make_shared<State>();
    const QMetaObject::Connection m_connection;
};

#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <utility>

/// The input of a stage that would rather skip than fall behind: of all the values that queued up while
/// it was busy, it handles only the last. Belongs to its owner's thread.
template <typename T>
class NewestOnly {
public:
    NewestOnly(QObject& owner, std::function<void(const T&)> handler)
        : m_owner(owner)
        , m_handler(std::move(handler))
    {
    }

    void offer(const T& value)
    {
        // The handling goes to the back of the event queue, behind every value that is already waiting.
        if (!m_newest)
            QMetaObject::invokeMethod(
                &m_owner, [this] { flush(); }, Qt::QueuedConnection);
        m_newest.emplace(value);
    }

    /// Handles the waiting value, if any, right now.
    void flush()
    {
        if (const std::optional<T> value = std::exchange(m_newest, std::nullopt))
            m_handler(*value);
    }

private:
    QObject& m_owner;
    const std::function<void(const T&)> m_handler;
    std::optional<T> m_newest;
};

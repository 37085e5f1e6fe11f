#include "core/SliceSubscription.h"

#include <mutex>

/// Shared with the feeding thread, which may still be inside the connection when it is cut.
struct SliceSubscription::Route {
    std::mutex mutex;
    QObject* receiver = nullptr; ///< Null once the subscription has ended. Guarded by `mutex`.
    Handler handler;
};

SliceSubscription::SliceSubscription(ZavMediaManager::SliceSignal signal, uint64_t cid, uint64_t uid,
                                     QObject& receiver, Handler handler)
    : m_route(std::make_shared<Route>())
{
    m_route->receiver = &receiver;
    m_route->handler = std::move(handler);

    auto forward = [route = m_route, cid, uid](qulonglong sliceCid, qulonglong sliceUid, uint msgid,
                                               const upload_data& slice) {
        if (sliceCid != cid || sliceUid != uid)
            return;
        const std::lock_guard lock(route->mutex);
        if (route->receiver)
            QMetaObject::invokeMethod(
                route->receiver, [route, msgid, slice] { route->handler(msgid, slice); },
                Qt::QueuedConnection);
    };
    m_connection = QObject::connect(ZavMediaManager::instance(), signal, std::move(forward));
}

SliceSubscription::~SliceSubscription()
{
    QObject::disconnect(m_connection);
    const std::lock_guard lock(m_route->mutex);
    m_route->receiver = nullptr;
}

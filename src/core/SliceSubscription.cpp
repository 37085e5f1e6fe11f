#include "core/SliceSubscription.h"

#include <mutex>
#include <utility>
#include <vector>

/// Shared with the feeding thread, which may still be inside the connection when it is cut.
///
/// The host feeds a frame as a burst of slices. They wait here and go over together, so that the receiver
/// wakes up once a burst instead of once a slice.
struct SliceSubscription::Route : std::enable_shared_from_this<Route> {
    struct Slice {
        uint msgid;
        upload_data bytes;
    };

    /// Feeding thread: queues the slice, and calls the receiver over unless it has been called already.
    void offer(uint msgid, const upload_data& slice)
    {
        const std::lock_guard lock(mutex);
        if (!receiver)
            return;
        waiting.push_back({msgid, slice});
        if (waiting.size() == 1)
            QMetaObject::invokeMethod(
                receiver, [self = shared_from_this()] { self->deliver(); }, Qt::QueuedConnection);
    }

    /// Receiver's thread: hands on what has come, in order, for as long as the subscription lasts, which a
    /// handler may end.
    void deliver()
    {
        {
            const std::lock_guard lock(mutex);
            std::swap(waiting, delivering);
        }
        for (const Slice& slice : delivering) {
            if (!isOpen())
                break;
            handler(slice.msgid, slice.bytes);
        }
        delivering.clear(); // Keeps its room for the next burst.
    }

    bool isOpen()
    {
        const std::lock_guard lock(mutex);
        return receiver != nullptr;
    }

    std::mutex mutex;
    QObject* receiver = nullptr;   ///< Null once the subscription has ended. Guarded by `mutex`.
    std::vector<Slice> waiting;    ///< Guarded by `mutex`.
    std::vector<Slice> delivering; ///< The receiver's thread's alone.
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
        if (sliceCid == cid && sliceUid == uid)
            route->offer(msgid, slice);
    };
    m_connection = QObject::connect(ZavMediaManager::instance(), signal, std::move(forward));
}

SliceSubscription::~SliceSubscription()
{
    QObject::disconnect(m_connection);
    const std::lock_guard lock(m_route->mutex);
    m_route->receiver = nullptr;
}

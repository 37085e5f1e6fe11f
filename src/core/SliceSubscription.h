#pragma once

#include "core/ZavMediaManager.h"

#include <functional>
#include <memory>

/// Delivers the slices of one remote sender to a receiver's thread for as long as it exists.
///
/// Other senders' slices are turned away on the feeding thread, before they are copied or queued, so a
/// stream costs the same however many others there are. Must not outlive its receiver.
class SliceSubscription {
public:
    using Handler = std::function<void(uint msgid, const upload_data& slice)>;

    SliceSubscription(ZavMediaManager::SliceSignal signal, uint64_t cid, uint64_t uid, QObject& receiver,
                      Handler handler);
    ~SliceSubscription();
    Q_DISABLE_COPY_MOVE(SliceSubscription)

private:
    struct Route;

    std::shared_ptr<Route> m_route;
    QMetaObject::Connection m_connection;
};

#pragma once

#include "core/Inbox.h"
#include "core/ZavMediaManager.h"

#include <functional>
#include <memory>

/// Delivers the slices of one remote sender to a receiver's thread for as long as it exists.
///
/// Other senders' slices are turned away on the feeding thread, before they are copied or queued, so a
/// stream costs the same however many others there are. The host feeds a frame as a burst of slices: they
/// go over together, so that the receiver wakes up once a burst instead of once a slice. A receiver that is
/// held up loses the oldest of what waits for it rather than delaying the newest, and the host's feed never
/// waits for it. Must not outlive its receiver.
class SliceSubscription {
public:
    using Handler = std::function<void(uint msgid, const upload_data& slice)>;

    /// Seconds of a high-rate stream: a receiver that falls further behind is better off with what is new.
    static constexpr size_t kMostWaitingBytes = 4 << 20;

    SliceSubscription(ZavMediaManager::SliceSignal signal, uint64_t cid, uint64_t uid, QObject& receiver,
                      Handler handler);
    ~SliceSubscription();
    Q_DISABLE_COPY_MOVE(SliceSubscription)

private:
    struct Slice {
        uint msgid;
        upload_data bytes;
    };

    std::shared_ptr<Inbox<Slice>> m_inbox;
    QMetaObject::Connection m_connection;
};

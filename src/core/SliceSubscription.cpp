/*
 * Filters a manager's signal down to one sender's slices and carries them through an inbox to the
 * receiver's thread.
 */
#include "core/SliceSubscription.h"

#include <utility>

namespace {

/// What a slice that waits costs beyond its bytes.
constexpr size_t kSliceOverheadBytes = 64;

} // namespace

SliceSubscription::SliceSubscription(ZavMediaManager::SliceSignal signal, uint64_t cid, uint64_t uid,
                                     QObject& receiver, Handler handler)
    : m_inbox(Inbox<Slice>::make(
          "SliceSubscription", receiver, kMostWaitingBytes,
          [](const Slice& slice) { return static_cast<size_t>(slice.bytes.size()) + kSliceOverheadBytes; },
          [handler = std::move(handler)](const Slice& slice, bool) { handler(slice.msgid, slice.bytes); }))
{
    // Holds a share of the inbox rather than `this`, so a call still running during destruction
    // finds the inbox alive.
    auto forward = [inbox = m_inbox, cid, uid](qulonglong sliceCid, qulonglong sliceUid, uint msgid,
                                               const upload_data& slice) {
        if (sliceCid == cid && sliceUid == uid)
            inbox->put({msgid, slice});
    };
    // With no receiver object given, the lambda runs directly on the emitting thread.
    m_connection = QObject::connect(ZavMediaManager::instance(), signal, std::move(forward));
}

SliceSubscription::~SliceSubscription()
{
    // Disconnecting first keeps new slices out; after `close`, a late `put` returns without
    // queueing.
    QObject::disconnect(m_connection);
    m_inbox->close();
}

#pragma once

#include <algorithm>
#include <cstddef>

/// How many message ids a receiver may still ask the host to send again on a peer's behalf. Whatever
/// arrives from the peer earns a few, up to a cap, so that what the host resends follows what the peer sent:
/// one who sends little cannot make it resend much, and one who was honest for a while cannot cash in all
/// that at once. Belongs to whoever guards the receiver's state.
class ResendCredit {
public:
    /// `idsPerArrival` for each slice or packet that arrives, and never more than `mostIds` in all.
    /// A new receiver starts with `initialIds`.
    ResendCredit(size_t idsPerArrival, size_t mostIds, size_t initialIds = 0)
        : m_idsPerArrival(idsPerArrival)
        , m_mostIds(mostIds)
        , m_ids(std::min(initialIds, mostIds))
    {
    }

    /// For one slice or packet that arrived.
    void earn() { m_ids = std::min(m_ids + m_idsPerArrival, m_mostIds); }

    /// What may be asked for now.
    size_t ids() const { return m_ids; }

    /// Asks for `count` ids, which must be no more than `ids()`.
    void spend(size_t count) { m_ids -= std::min(count, m_ids); }

private:
    const size_t m_idsPerArrival;
    const size_t m_mostIds;
    size_t m_ids;
};

#pragma once

#include "platform/sound/SoundSystem.h"

/// The endpoints of one flow, and what happens to them from one look at the server to the next.
/// Not thread-safe.
class EndpointList {
public:
    struct Entry {
        SoundEndpoint endpoint;
        /// Tells a device that has been plugged in again from one that has stayed.
        uint32_t serial = 0;
    };

    explicit EndpointList(SoundFlow flow);

    /// Takes the new state, and appends what has changed to `events`.
    void update(std::vector<Entry> entries, const std::string& defaultId, std::vector<SoundEvent>& events);

    std::vector<SoundEndpoint> endpoints() const;
    int count() const { return int(m_entries.size()); }
    bool contains(const std::string& id) const { return find(id) != nullptr; }
    std::optional<SoundEndpoint> defaultEndpoint() const;

private:
    const Entry* find(const std::string& id) const;
    std::optional<Entry> chooseDefault(const std::string& wantedId) const;

    const SoundFlow m_flow;
    std::vector<Entry> m_entries;
    std::optional<Entry> m_default;
};

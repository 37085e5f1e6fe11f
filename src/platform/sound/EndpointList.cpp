#include "platform/sound/EndpointList.h"

#include <algorithm>

namespace {

using Entry = EndpointList::Entry;

bool isSameDevice(const Entry& a, const Entry& b)
{
    return a.serial == b.serial && a.endpoint.id == b.endpoint.id;
}

bool isAmong(const Entry& entry, const std::vector<Entry>& entries)
{
    return std::ranges::any_of(entries, [&](const Entry& other) { return isSameDevice(entry, other); });
}

} // namespace

EndpointList::EndpointList(SoundFlow flow)
    : m_flow(flow)
{
}

void EndpointList::update(std::vector<Entry> entries, const std::string& defaultId,
                          std::vector<SoundEvent>& events)
{
    for (const Entry& entry : m_entries) {
        if (!isAmong(entry, entries))
            events.push_back({SoundEvent::Removed, m_flow, entry.endpoint.id});
    }
    for (const Entry& entry : entries) {
        if (!isAmong(entry, m_entries))
            events.push_back({SoundEvent::Added, m_flow, entry.endpoint.id});
    }
    m_entries = std::move(entries);

    std::optional<Entry> chosen = chooseDefault(defaultId);
    const bool isUnchanged = chosen && m_default ? isSameDevice(*chosen, *m_default) : !chosen && !m_default;
    if (!isUnchanged)
        events.push_back({SoundEvent::DefaultChanged, m_flow, chosen ? chosen->endpoint.id : std::string()});
    m_default = std::move(chosen);
}

std::vector<SoundEndpoint> EndpointList::endpoints() const
{
    std::vector<SoundEndpoint> endpoints;
    endpoints.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        endpoints.push_back(entry.endpoint);
    return endpoints;
}

std::optional<SoundEndpoint> EndpointList::defaultEndpoint() const
{
    return m_default ? std::optional(m_default->endpoint) : std::nullopt;
}

const Entry* EndpointList::find(const std::string& id) const
{
    const auto found =
        std::ranges::find_if(m_entries, [&](const Entry& entry) { return entry.endpoint.id == id; });
    return found == m_entries.end() ? nullptr : &*found;
}

/// The server's default may be none of ours, such as a speaker's monitor.
std::optional<Entry> EndpointList::chooseDefault(const std::string& wantedId) const
{
    if (const Entry* wanted = find(wantedId))
        return *wanted;
    if (const Entry* previous = m_default ? find(m_default->endpoint.id) : nullptr)
        return *previous;
    return m_entries.empty() ? std::nullopt : std::optional(m_entries.front());
}

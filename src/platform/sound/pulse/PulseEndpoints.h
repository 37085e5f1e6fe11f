#pragma once

#include "platform/sound/EndpointList.h"
#include "platform/sound/pulse/PulseLoop.h"

#include <pulse/context.h>

/// A copy of the server's sinks, sources and defaults, kept up to date through its notifications.
/// Everything but construction and destruction needs the loop's lock.
class PulseEndpoints final : private PulseLoop::Client {
public:
    /// `onEvent` is called on the loop's thread, without the lock.
    PulseEndpoints(PulseLoop& loop, std::function<void(const SoundEvent&)> onEvent);
    ~PulseEndpoints();

    /// Null when there is no server.
    void follow(pa_context* context);

    /// False until the first listing is in, or there has turned out to be no server, and that has been told.
    bool areKnown() const { return m_areKnown && m_events.empty() && m_eventsToDeliver.empty(); }
    const EndpointList& of(SoundFlow flow) const
    {
        return flow == SoundFlow::Render ? m_speakers : m_microphones;
    }

private:
    struct Listing {
        std::vector<EndpointList::Entry> sinks;
        std::vector<EndpointList::Entry> sources;
        std::string defaultSink;
        std::string defaultSource;
        bool hasFailed = false;
    };

    template <typename Info>
    static void onDevice(pa_context*, const Info* info, int end, void* self);
    void onDefaults(const char* sink, const char* source);
    void adopt(Listing listing);

    int64_t work(int64_t nowUs) override;
    bool takeNews(int64_t nowUs) override;
    void deliver() override;

    PulseLoop& m_loop;
    const std::function<void(const SoundEvent&)> m_onEvent;
    pa_context* m_context = nullptr;
    EndpointList m_speakers{SoundFlow::Render};
    EndpointList m_microphones{SoundFlow::Capture};
    bool m_areKnown = false;
    bool m_isStale = false;
    bool m_isListing = false;
    Listing m_incoming;
    std::vector<SoundEvent> m_events;
    /// Changed only by the loop's thread, which may therefore read it without the lock.
    std::vector<SoundEvent> m_eventsToDeliver;
};

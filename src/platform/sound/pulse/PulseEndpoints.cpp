/*
 * Mirrors the server's devices by listing them afresh after a change instead of applying single
 * changes. A notification just sets m_isStale; work then sends three requests, whose answers
 * gather in m_incoming until onDefaults adopts them. adopt updates both lists and collects their
 * events in m_events, which takeNews moves aside under the lock and deliver reports without it.
 */
#include "platform/sound/pulse/PulseEndpoints.h"

#include "platform/sound/pulse/PulseConnection.h"

#include <utility>

#include <pulse/introspect.h>
#include <pulse/subscribe.h>

namespace {

template <typename Info>
EndpointList::Entry entryOf(const Info& info)
{
    // Only the server knows where the further channels of a device stand, so it is left to mix them down.
    const int channels = std::min<int>(info.sample_spec.channels, 2);
    // A six-channel device at 48000 Hz is offered as two channels at 48000 Hz; a mono one stays
    // mono.
    const StreamFormat format{int(info.sample_spec.rate), channels, SampleType::Float32};
    return {{info.name, info.description ? info.description : info.name, format}, info.index};
}

} // namespace

PulseEndpoints::PulseEndpoints(PulseLoop& loop, std::function<void(const SoundEvent&)> onEvent)
    : m_loop(loop)
    , m_onEvent(std::move(onEvent))
{
    const auto lock = m_loop.lock();
    m_loop.add(this);
}

PulseEndpoints::~PulseEndpoints()
{
    auto lock = m_loop.lock();
    m_loop.remove(this, lock);
}

void PulseEndpoints::follow(pa_context* context)
{
    m_context = context;
    m_isListing = false;
    // Without a context nothing is stale, which keeps work from asking a null one.
    m_isStale = context != nullptr;
    if (!context) {
        adopt({});
        return;
    }

    const auto onChange = [](pa_context*, pa_subscription_event_type_t, uint32_t, void* self) {
        static_cast<PulseEndpoints*>(self)->m_isStale = true;
    };
    const int subjects =
        PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER;
    pa_context_set_subscribe_callback(context, onChange, this);
    forget(pa_context_subscribe(context, pa_subscription_mask_t(subjects), nullptr, nullptr));
}

template <typename Info>
void PulseEndpoints::onDevice(pa_context*, const Info* info, int end, void* self)
{
    Listing& listing = static_cast<PulseEndpoints*>(self)->m_incoming;
    // A negative end is an error and a positive one closes the list; info describes a device when
    // end is 0. Sources that monitor a sink are left out.
    if (end != 0)
        listing.hasFailed |= end < 0;
    else if constexpr (std::is_same_v<Info, pa_sink_info>)
        listing.sinks.push_back(entryOf(*info));
    else if (info->monitor_of_sink == PA_INVALID_INDEX)
        listing.sources.push_back(entryOf(*info));
}

/// The server answers in order, so this completes a listing.
void PulseEndpoints::onDefaults(const char* sink, const char* source)
{
    m_isListing = false;
    m_incoming.defaultSink = sink ? sink : "";
    m_incoming.defaultSource = source ? source : "";
    // A partial list would make devices seem removed, so the old one stays and the next turn asks
    // again.
    if (m_incoming.hasFailed)
        m_isStale = true;
    else
        adopt(std::move(m_incoming));
}

void PulseEndpoints::adopt(Listing listing)
{
    m_speakers.update(std::move(listing.sinks), listing.defaultSink, m_events);
    m_microphones.update(std::move(listing.sources), listing.defaultSource, m_events);
    m_areKnown = true;
}

int64_t PulseEndpoints::work(int64_t)
{
    if (!m_isStale || m_isListing)
        return kNever;

    const auto onServer = [](pa_context*, const pa_server_info* info, void* userdata) {
        auto* const self = static_cast<PulseEndpoints*>(userdata);
        self->m_incoming.hasFailed |= !info;
        self->onDefaults(info ? info->default_sink_name : nullptr,
                         info ? info->default_source_name : nullptr);
    };
    // Cleared before asking, so a change during the listing sets it again and brings another
    // listing once this one is in.
    m_isStale = false;
    m_isListing = true;
    m_incoming = {};
    forget(pa_context_get_sink_info_list(m_context, onDevice<pa_sink_info>, this));
    forget(pa_context_get_source_info_list(m_context, onDevice<pa_source_info>, this));
    forget(pa_context_get_server_info(m_context, onServer, this));
    return kNever;
}

bool PulseEndpoints::takeNews(int64_t)
{
    // The loop asks again after deliver, and that call empties m_eventsToDeliver; until then
    // areKnown stays false.
    m_eventsToDeliver = std::exchange(m_events, {});
    return !m_eventsToDeliver.empty();
}

void PulseEndpoints::deliver()
{
    for (const SoundEvent& event : m_eventsToDeliver)
        m_onEvent(event);
}

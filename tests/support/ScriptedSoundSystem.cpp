/*
 * Stands in for the machine's sound system with endpoints, formats, volumes and failures that a
 * test scripts. Edits to the endpoints go through `change`, which updates a flow's list under the
 * mutex and announces the resulting events after releasing it. The open functions share `open`,
 * which checks the endpoint, the format and the scripted failures and then records the stream.
 * Tests fetch the recorded streams by endpoint id through `capture`, `loopback` and `playback`.
 */
#include "support/ScriptedSoundSystem.h"

#include <algorithm>

namespace {

constexpr StreamFormat kMixFormat{48000, 2, SampleType::Float32};

auto hasId(const std::string& id)
{
    // The predicate refers to `id` and doesn't copy it, so it must not outlive the argument.
    return [&id](const EndpointList::Entry& entry) { return entry.endpoint.id == id; };
}

} // namespace

ScriptedSoundSystem::ScriptedSoundSystem()
{
    // Both endpoints are in place before `replace` receives this object, so it is never handed
    // over empty.
    plug(SoundFlow::Render, {"speaker", "Speaker", kMixFormat});
    plug(SoundFlow::Capture, {"mic", "Microphone", kMixFormat});
    replace(this);
}

ScriptedSoundSystem::~ScriptedSoundSystem()
{
    replace(nullptr);
}

void ScriptedSoundSystem::plug(SoundFlow flow, const SoundEndpoint& endpoint)
{
    change(flow, [&](Side& side) {
        // Plugging in a known id replaces the endpoint where it stands, so a test can change its
        // name or format without a second entry.
        const auto found = std::ranges::find_if(side.entries, hasId(endpoint.id));
        if (found == side.entries.end())
            side.entries.push_back({endpoint});
        else
            found->endpoint = endpoint;
    });
}

void ScriptedSoundSystem::plug(SoundFlow flow, const std::string& id)
{
    plug(flow, {id, id, kMixFormat});
}

void ScriptedSoundSystem::unplug(const std::string& id)
{
    // The caller gives no flow, so the id is removed from both.
    for (const SoundFlow flow : {SoundFlow::Render, SoundFlow::Capture})
        change(flow, [&](Side& side) { std::erase_if(side.entries, hasId(id)); });

    std::unique_lock lock(m_mutex);
    // The copy shares ownership of the streams and lets `lose` run without the mutex, so code that
    // it triggers may call back into this object. By then the endpoint is already gone from the
    // lists.
    const auto streams = m_streams;
    lock.unlock();
    for (const auto& [call, stream] : streams) {
        if (stream->request().endpointId == id)
            stream->lose();
    }
}

void ScriptedSoundSystem::setDefault(SoundFlow flow, const std::string& id)
{
    change(flow, [&](Side& side) { side.defaultId = id; });
}

void ScriptedSoundSystem::acceptOnly(const std::string& id, std::vector<StreamFormat> formats)
{
    const std::lock_guard lock(m_mutex);
    // Replaces any earlier list for this id. An empty list refuses all formats, while an id
    // without a list accepts any.
    m_acceptedFormats[id] = std::move(formats);
}

void ScriptedSoundSystem::fail(Call call, bool isFailing)
{
    const std::lock_guard lock(m_mutex);
    // A failure lasts until the same call is made with false; it isn't used up by one attempt.
    if (isFailing)
        m_failingCalls.insert(call);
    else
        m_failingCalls.erase(call);
}

std::shared_ptr<ScriptedStream> ScriptedSoundSystem::capture(const std::string& id) const
{
    return newest(Call::OpenCapture, id);
}

std::shared_ptr<ScriptedStream> ScriptedSoundSystem::loopback(const std::string& id) const
{
    return newest(Call::OpenLoopback, id);
}

std::shared_ptr<ScriptedStream> ScriptedSoundSystem::playback(const std::string& id) const
{
    return newest(Call::OpenPlayback, id);
}

int ScriptedSoundSystem::openStreamCount() const
{
    const std::lock_guard lock(m_mutex);
    // Streams stay in `m_streams` after they close, so its size would count too many.
    return int(std::ranges::count_if(m_streams, [](const auto& opened) { return opened.second->isOpen(); }));
}

std::vector<SoundEndpoint> ScriptedSoundSystem::endpoints(SoundFlow flow) const
{
    const std::lock_guard lock(m_mutex);
    return side(flow).list.endpoints();
}

int ScriptedSoundSystem::endpointCount(SoundFlow flow) const
{
    const std::lock_guard lock(m_mutex);
    return side(flow).list.count();
}

std::optional<SoundEndpoint> ScriptedSoundSystem::defaultEndpoint(SoundFlow flow) const
{
    const std::lock_guard lock(m_mutex);
    return side(flow).list.defaultEndpoint();
}

bool ScriptedSoundSystem::supports(SoundFlow flow, const std::string& endpointId,
                                   const StreamFormat& format) const
{
    const std::lock_guard lock(m_mutex);
    const auto accepted = m_acceptedFormats.find(endpointId);
    // An endpoint must be present in the given flow, even when formats have been set for its id.
    return side(flow).list.contains(endpointId) &&
           (accepted == m_acceptedFormats.end() || std::ranges::count(accepted->second, format) > 0);
}

std::optional<SoundVolume> ScriptedSoundSystem::volume(VolumeOf what, const std::string& endpointId)
{
    const std::lock_guard lock(m_mutex);
    const SoundVolume* const volume = volumeFor(Call::GetVolume, what, endpointId);
    return volume ? std::optional(*volume) : std::nullopt;
}

bool ScriptedSoundSystem::setLevel(VolumeOf what, const std::string& endpointId, float level)
{
    const std::lock_guard lock(m_mutex);
    SoundVolume* const volume =
        level >= 0 && level <= 1 ? volumeFor(Call::SetVolume, what, endpointId) : nullptr;
    if (volume)
        volume->level = level;
    return volume != nullptr;
}

bool ScriptedSoundSystem::setMuted(VolumeOf what, const std::string& endpointId, bool isMuted)
{
    const std::lock_guard lock(m_mutex);
    SoundVolume* const volume = volumeFor(Call::SetVolume, what, endpointId);
    if (volume)
        volume->isMuted = isMuted;
    return volume != nullptr;
}

std::unique_ptr<CaptureStream> ScriptedSoundSystem::openCapture(StreamRequest request)
{
    // The caller gets a stream object of its own, while `m_streams` keeps the scripted one for the
    // test.
    const auto stream = open(Call::OpenCapture, std::move(request));
    return stream ? stream->asCapture() : nullptr;
}

std::unique_ptr<CaptureStream> ScriptedSoundSystem::openLoopback(StreamRequest request)
{
    const auto stream = open(Call::OpenLoopback, std::move(request));
    return stream ? stream->asCapture() : nullptr;
}

std::unique_ptr<PlaybackStream> ScriptedSoundSystem::openPlayback(StreamRequest request)
{
    const auto stream = open(Call::OpenPlayback, std::move(request));
    return stream ? stream->asPlayback() : nullptr;
}

void ScriptedSoundSystem::change(SoundFlow flow, const std::function<void(Side&)>& edit)
{
    // Events are gathered under the lock but announced after it, so that a listener may query this
    // object without blocking on the mutex.
    std::vector<SoundEvent> events;
    {
        const std::lock_guard lock(m_mutex);
        Side& changed = side(flow);
        edit(changed);
        changed.list.update(changed.entries, changed.defaultId, events);
    }
    for (const SoundEvent& event : events)
        announce(event);
}

SoundVolume* ScriptedSoundSystem::volumeFor(Call call, VolumeOf what, const std::string& id)
{
    // Whatever isn't the microphone is looked up among the speakers.
    const Side& owner = what == VolumeOf::Microphone ? m_microphones : m_speakers;
    // Callers must hold the mutex for as long as they use the pointer. The first access to a
    // volume creates it with default values, and these persist under the pair of kind and id even
    // if the endpoint is unplugged.
    return owner.list.contains(id) && !m_failingCalls.contains(call) ? &m_volumes[{what, id}] : nullptr;
}

std::shared_ptr<ScriptedStream> ScriptedSoundSystem::open(Call call, StreamRequest request)
{
    // A loopback stream listens to a speaker, so its endpoint is looked up in the render flow, as
    // for playback.
    const SoundFlow flow = call == Call::OpenCapture ? SoundFlow::Capture : SoundFlow::Render;
    // `supports` takes the mutex itself, so it has to run before the lock below.
    if (!supports(flow, request.endpointId, request.format))
        return nullptr;
    const std::lock_guard lock(m_mutex);
    // A scripted failure leaves no trace in `m_streams`, so `newest` still finds the stream opened
    // before it.
    if (m_failingCalls.contains(call))
        return nullptr;
    return m_streams.emplace_back(call, std::make_shared<ScriptedStream>(std::move(request))).second;
}

std::shared_ptr<ScriptedStream> ScriptedSoundSystem::newest(Call call, const std::string& id) const
{
    const std::lock_guard lock(m_mutex);
    // Searched from the back because an endpoint may have been opened several times: after a
    // reopening, the test gets the later stream. It may be closed already.
    const auto found = std::find_if(m_streams.rbegin(), m_streams.rend(), [&](const auto& opened) {
        return opened.first == call && opened.second->request().endpointId == id;
    });
    return found == m_streams.rend() ? nullptr : found->second;
}

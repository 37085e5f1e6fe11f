/*
 * Joins the loop, the connection, the endpoint lists and the volumes into one sound system. News
 * flows from the connection to m_endpoints and from there, as events, to announce. Questions about
 * endpoints are answered from the lists under the loop's lock, while volumes and streams go on to
 * the server once the endpoint has been found there.
 */
#include "platform/sound/pulse/PulseSoundSystem.h"

#include "platform/sound/pulse/PulseCaptureStream.h"
#include "platform/sound/pulse/PulsePlaybackStream.h"

namespace {

// A stream that fails to open is destroyed here, so callers get an open stream or null.
template <typename Stream, typename... Arguments>
std::unique_ptr<Stream> open(Arguments&&... arguments)
{
    auto stream = std::make_unique<Stream>(std::forward<Arguments>(arguments)...);
    return stream->open() ? std::move(stream) : nullptr;
}

} // namespace

// m_connection calls follow even from its destructor, so m_endpoints must be built before it and
// outlive it. announce runs without the lock, which lets a listener ask for endpoints.
PulseSoundSystem::PulseSoundSystem()
    : m_endpoints(m_loop, [this](const SoundEvent& event) { announce(event); })
    , m_connection(m_loop, [this](pa_context* context) { m_endpoints.follow(context); })
    , m_volumes(m_connection)
{
    auto lock = m_loop.lock();
    // No server counts as known too, since follow adopts empty lists for null. If the time runs
    // out, construction ends all the same, and devices found later arrive as events.
    m_connection.await(lock, [this] { return m_endpoints.areKnown(); });
}

std::vector<SoundEndpoint> PulseSoundSystem::endpoints(SoundFlow flow) const
{
    const auto lock = m_loop.lock();
    return m_endpoints.of(flow).endpoints();
}

int PulseSoundSystem::endpointCount(SoundFlow flow) const
{
    const auto lock = m_loop.lock();
    return m_endpoints.of(flow).count();
}

std::optional<SoundEndpoint> PulseSoundSystem::defaultEndpoint(SoundFlow flow) const
{
    const auto lock = m_loop.lock();
    return m_endpoints.of(flow).defaultEndpoint();
}

bool PulseSoundSystem::supports(SoundFlow flow, const std::string& endpointId,
                                const StreamFormat& format) const
{
    // The server converts between any two formats.
    const auto lock = m_loop.lock();
    return m_endpoints.of(flow).contains(endpointId) && PulseStream::isValid(format);
}

std::optional<SoundVolume> PulseSoundSystem::volume(VolumeOf what, const std::string& endpointId)
{
    auto lock = m_loop.lock();
    return hasVolume(what, endpointId) ? m_volumes.get(lock, what, endpointId) : std::nullopt;
}

bool PulseSoundSystem::setLevel(VolumeOf what, const std::string& endpointId, float level)
{
    auto lock = m_loop.lock();
    return hasVolume(what, endpointId) && m_volumes.setLevel(lock, what, endpointId, level);
}

bool PulseSoundSystem::setMuted(VolumeOf what, const std::string& endpointId, bool isMuted)
{
    auto lock = m_loop.lock();
    return hasVolume(what, endpointId) && m_volumes.setMuted(lock, what, endpointId, isMuted);
}

std::unique_ptr<CaptureStream> PulseSoundSystem::openCapture(StreamRequest request)
{
    if (!canOpen(SoundFlow::Capture, request))
        return nullptr;
    return open<PulseCaptureStream>(m_connection, std::move(request));
}

std::unique_ptr<CaptureStream> PulseSoundSystem::openLoopback(StreamRequest request)
{
    if (!canOpen(SoundFlow::Render, request))
        return nullptr;
    // PulseAudio names a sink's monitor source this way. The suffix comes after the check, because
    // monitors are not in the lists.
    request.endpointId += ".monitor";
    return open<PulseCaptureStream>(m_connection, std::move(request));
}

std::unique_ptr<PlaybackStream> PulseSoundSystem::openPlayback(StreamRequest request)
{
    if (!canOpen(SoundFlow::Render, request))
        return nullptr;
    return open<PulsePlaybackStream>(m_connection, m_volumes, std::move(request));
}

// Takes the lock through supports, so the caller must not hold it: the mutex is not recursive. The
// endpoint may still go before the stream opens.
bool PulseSoundSystem::canOpen(SoundFlow flow, const StreamRequest& request) const
{
    return request.capacityFrames > 0 && supports(flow, request.endpointId, request.format);
}

// Needs the lock held by the caller, unlike canOpen. Application volumes are looked up among the
// speakers.
bool PulseSoundSystem::hasVolume(VolumeOf what, const std::string& endpointId) const
{
    return m_endpoints.of(what == VolumeOf::Microphone ? SoundFlow::Capture : SoundFlow::Render)
        .contains(endpointId);
}

#include "audio/engine/ownplayout/StandInOutput.h"

#include "audio/devices/SoundFormat.h"
#include "audio/engine/ownplayout/PlayoutHandOver.h"
#include "core/Clock.h"

namespace {

/// As much as Qt's output is given.
constexpr int kQueueMs = 200;

const StreamFormat kFormat{kPlayoutFormat.sampleRate, kPlayoutFormat.channels, SampleType::Int16};

} // namespace

std::unique_ptr<StandInOutput> StandInOutput::open()
{
    auto speaker = SoundSystem::instance().defaultEndpoint(SoundFlow::Render);
    if (!speaker)
        return nullptr;
    StreamRequest request{speaker->id, kFormat, static_cast<int>(kFormat.framesIn(kQueueMs * 1000)), {}};
    auto stream = SoundSystem::instance().openPlayback(std::move(request));
    if (!stream)
        return nullptr;
    return std::unique_ptr<StandInOutput>(new StandInOutput(std::move(*speaker), std::move(stream)));
}

bool StandInOutput::hasSpeaker()
{
    return SoundSystem::instance().endpointCount(SoundFlow::Render) > 0;
}

StandInOutput::StandInOutput(SoundEndpoint speaker, std::unique_ptr<PlaybackStream> stream)
    : m_speaker(std::move(speaker))
    , m_stream(std::move(stream))
{
}

void StandInOutput::writeFrom(PlayoutHandOver& handOver)
{
    PlayoutChunk chunk;
    const auto capacity = static_cast<uint64_t>(kFormat.framesIn(kQueueMs * 1000));
    for (;;) {
        const PlaybackPosition at = m_stream->position();
        if (at.written - at.consumed + chunk.size() > capacity)
            return;
        const size_t samples = handOver.take(chunk, Clock::nowMs());
        if (samples == 0 || !m_stream->write(std::as_bytes(std::span(chunk).first(samples))))
            return;
        m_stream->start();
    }
}

#include "audio/engine/ownplayout/StandInOutput.h"

#include "audio/devices/SoundFormat.h"
#include "audio/engine/ownplayout/PlayoutHandOver.h"
#include "core/Clock.h"

namespace {

const StreamFormat kFormat{kPlayoutFormat.sampleRate, kPlayoutFormat.channels, SampleType::Int16};

} // namespace

std::unique_ptr<StandInOutput> StandInOutput::open()
{
    auto speaker = SoundSystem::instance().defaultEndpoint(SoundFlow::Render);
    if (!speaker)
        return nullptr;
    StreamRequest request{
        speaker->id, kFormat, static_cast<int>(kFormat.framesIn(kOutputBufferMs * 1000)), {}};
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
    const auto held = [this] {
        const PlaybackPosition at = m_stream->position();
        return at.written - at.consumed;
    };
    PlayoutChunk chunk;
    const auto capacity = static_cast<uint64_t>(kFormat.framesIn(kOutputBufferMs * 1000));
    bool hasTaken = false;
    while (held() + chunk.size() <= capacity) {
        const size_t samples = handOver.take(chunk, Clock::nowMs());
        hasTaken = true;
        if (samples == 0 || !m_stream->write(std::as_bytes(std::span(chunk).first(samples))))
            break;
        m_stream->start();
    }
    // A stream that has no room may have stood still, and what it holds is then not played yet.
    if (hasTaken)
        handOver.noteHeldByOutput(held(), Clock::nowMs());
}

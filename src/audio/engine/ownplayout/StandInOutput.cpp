#include "audio/engine/ownplayout/StandInOutput.h"

#include "audio/devices/core/AudioDeviceCoreSpeaker.h"
#include "audio/engine/ownplayout/PlayoutHandOver.h"
#include "core/Clock.h"

#include <algorithm>

namespace {

constexpr int kMostHeldChunks = kOutputBufferMs / kChunkMs;

/// Never destroyed: it is asked from the thread of Qt's outputs, which an exit may leave behind. One for all,
/// so that it tells once of speakers that have gone.
AudioDeviceCoreSpeaker& speakers()
{
    static auto* const speakers = new AudioDeviceCoreSpeaker;
    return *speakers;
}

} // namespace

std::unique_ptr<StandInOutput> StandInOutput::open()
{
    auto speaker = std::make_unique<AudioDeviceCoreSpeaker>();
    std::vector<_ZavAudioOutDevInfo> names;
    if (speaker->getDevicesListNames(names) != 0 || names.empty() || speaker->openPlayer(0) != 0 ||
        speaker->startPlayer() != 0)
        return nullptr;
    return std::unique_ptr<StandInOutput>(new StandInOutput(std::move(speaker), names.front().name));
}

bool StandInOutput::hasSpeaker()
{
    return speakers().PlayoutDevices() > 0;
}

QString StandInOutput::defaultSpeakerName()
{
    std::vector<_ZavAudioOutDevInfo> names;
    speakers().getDevicesListNames(names);
    return names.empty() ? QString() : names.front().name;
}

StandInOutput::StandInOutput(std::unique_ptr<AudioSpeakerDevicGeneric> speaker, QString speakerName)
    : m_speaker(std::move(speaker))
    , m_speakerName(std::move(speakerName))
{
}

StandInOutput::~StandInOutput()
{
    m_speaker->stopPlayer();
}

void StandInOutput::writeFrom(PlayoutHandOver& handOver)
{
    // A speaker that can't tell what it holds has lost its stream.
    const int held = m_speaker->ownedChunkCount();
    if (held < 0) {
        m_isLost = true;
        return;
    }
    const int room = std::min(m_speaker->idleChunkCount(), kMostHeldChunks - held);
    int written = 0;
    PlayoutChunk chunk;
    for (; written < room; ++written) {
        const size_t samples = handOver.take(chunk, Clock::nowMs());
        if (samples == 0)
            break;
        std::fill(chunk.begin() + samples, chunk.end(), 0);
        if (!m_speaker->writePlayoutChunk(chunk)) {
            m_isLost = true;
            return;
        }
    }
    // A speaker that has no room may have stood still, and what it holds is then not played yet.
    if (room > 0)
        handOver.noteHeldByOutput((held + written) * chunk.size(), Clock::nowMs());
}

#pragma once

#include "platform/sound/SoundSystem.h"

#include <memory>
#include <string>

class PlayoutHandOver;

/// Plays a network player's sound through the engine's own sound layer on the default speaker. It stands in
/// for Qt's output once that can't be had again: Qt's sound system tries only once to connect again after
/// its server went away. Belongs to one thread.
class StandInOutput {
public:
    /// Null when there is no default speaker or the stream can't be opened. Waits for the sound server.
    static std::unique_ptr<StandInOutput> open();

    /// Whether the engine's sound layer knows a default speaker. Answers from memory.
    static bool hasSpeaker();

    const std::string& speakerId() const { return m_speaker.id; }
    const std::string& speakerName() const { return m_speaker.name; }
    /// For good, once the speaker or the server has gone.
    bool isLost() const { return m_stream->isLost(); }

    /// Writes what the hand-over holds, as far as the stream has room.
    void writeFrom(PlayoutHandOver& handOver);

private:
    StandInOutput(SoundEndpoint speaker, std::unique_ptr<PlaybackStream> stream);

    const SoundEndpoint m_speaker;
    const std::unique_ptr<PlaybackStream> m_stream;
};

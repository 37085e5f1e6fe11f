#pragma once

#include <QString>

#include <memory>

class AudioSpeakerDevicGeneric;
class PlayoutHandOver;

/// Plays a network player's sound through the engine's own Core Audio speaker on the default device, as the
/// mixer plays. It stands in for Qt's output once that can't be had again: Qt's sound system tries only once
/// to connect again after its server went away. Belongs to one thread.
class StandInOutput {
public:
    /// Null when there is no default speaker or it can't be opened. Waits for the sound server.
    static std::unique_ptr<StandInOutput> open();

    /// Whether there is a speaker at all.
    static bool hasSpeaker();
    /// Empty when there is none.
    static QString defaultSpeakerName();

    ~StandInOutput();

    const QString& speakerName() const { return m_speakerName; }
    /// For good, once the speaker or the server has gone.
    bool isLost() const { return m_isLost; }

    /// Writes what the hand-over holds, as far as the speaker has room.
    void writeFrom(PlayoutHandOver& handOver);

private:
    StandInOutput(std::unique_ptr<AudioSpeakerDevicGeneric> speaker, QString speakerName);

    const std::unique_ptr<AudioSpeakerDevicGeneric> m_speaker;
    const QString m_speakerName;
    bool m_isLost = false;
};

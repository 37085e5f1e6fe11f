#pragma once

#include "support/Process.h"

#include <QTemporaryFile>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

/// Mono sound: making it, measuring it, and playing and hearing it on the sandbox's sound server.
using Samples = std::vector<int16_t>;

Samples tone(double hz, int sampleRate, double seconds, double amplitude = 10000);

/// A synthetic voice saying `text`.
Samples speech(const QString& text, int sampleRate);

/// The sound of a media file, decoded by the ffmpeg program. Throws on any decoding error.
Samples decodeSound(const QString& path, int sampleRate);

double rms(std::span<const int16_t> samples);

/// The amplitude of the component at `hz`, averaged over windows of 20 ms.
double amplitudeAt(std::span<const int16_t> samples, double hz, int sampleRate);

/// Whether every sample follows from the two before it as in a tone of `hz`: nothing lost, nothing put in.
/// True of silence too.
bool isUnbrokenTone(std::span<const int16_t> samples, double hz, int sampleRate);

/// From the first to the last sample that is louder than `threshold`; empty when none is.
std::span<const int16_t> trimSilence(std::span<const int16_t> samples, int threshold = 500);

/// Plays into a sink, in the background, until the sound or this object ends.
class SoundPlayback {
public:
    SoundPlayback(const QString& sink, const Samples& samples, int sampleRate);

    /// Kept up to date by the event loop.
    bool hasEnded() const { return m_player->state() == QProcess::NotRunning; }

private:
    QTemporaryFile m_file;
    std::unique_ptr<Process> m_player;
};

/// Listens to a source, such as "speaker.monitor". Already listening when the constructor returns.
class SoundProbe {
public:
    SoundProbe(const QString& source, int sampleRate);

    /// All that it has heard so far, from that sample on.
    Samples heard(size_t from = 0) const;
    /// How many samples it has heard so far.
    size_t count() const;

private:
    QTemporaryFile m_file;
    std::unique_ptr<Process> m_recorder;
};

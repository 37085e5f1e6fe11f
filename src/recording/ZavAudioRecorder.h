#pragma once

#include "recording/Recorder.h"

/// Records sound alone: the microphone, or what is played with the microphone mixed in. A file whose suffix
/// is "mp3" gets MP3, any other AAC. `failed` comes when the outputs are finished, and never after a stop.
class ZavAudioRecorder final : public Recorder {
    Q_OBJECT

public:
    /// With a `url` the sound is pushed as FLV too, and the recording lasts while either output takes it.
    ZavAudioRecorder(const QString& fileName, const QString& url, bool micOnly, bool micIncluded);

private:
    void announce() override;
    void record(const RecordingTarget& target, ZavAudioPcmRecorder& sound) override;
    bool open(RecordingOutputs& outputs, RecordingEncoder& encoder);
    void encodeUntilEnd(ZavAudioPcmRecorder& sound, RecordingEncoder& encoder, RecordingOutputs& outputs);

    const bool m_micOnly;
};

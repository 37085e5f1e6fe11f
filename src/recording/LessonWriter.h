#pragma once

#include "recording/output/WriteLedger.h"
#include "recording/sound/RecordingEncoder.h"
#include "video/VideoPacket.h"

/// Puts a lesson's pictures and sound on one time line and into its outputs. The recorder's thread.
class LessonWriter {
public:
    LessonWriter(const RecordingTarget& target, int fps, WriteLedger::Report report);

    RecordingOutputs& outputs() { return m_outputs; }
    RecordingEncoder& encoder() { return m_encoder; }

    /// Adds the streams and writes the headers. Returns what went wrong.
    std::optional<ZavCameraError> open(const AVCodecParameters& video,
                                       const std::function<bool()>& keepWaiting);

    /// Starts the time line at the earlier of two moments of the performance counter: the one that the
    /// pictures count from, and that of the first sound. Only the first call counts.
    void setOrigin(int64_t videoUs, int64_t audioUs);

    void write_video(std::vector<VideoPacket> pictures);

    /// Encodes the encoder's frame, which is stamped in microseconds of the performance counter.
    void write_audio();

    /// Writes out the sound that the encoder holds.
    void flush();

    /// Why writing can't go on.
    std::optional<ZavCameraError> failure() const;

private:
    void writeAudioPacket(AVPacket& packet);

    const AVRational m_videoTimeBase;
    RecordingOutputs m_outputs;
    RecordingEncoder m_encoder{AV_CODEC_ID_AAC};
    WriteLedger m_ledger;
    std::optional<int64_t> m_originUs;
    int64_t m_videoDelayFrames = 0;
};

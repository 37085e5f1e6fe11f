#pragma once

#include "ZavCameraError.h"
#include "recording/output/RecordingOutputs.h"

#include <functional>
#include <optional>

/// Keeps the books of a classroom recording's writes: reports progress, and says when failures are too many.
///
/// A file outlives a broken push, which then shows only in the reports. A push does not excuse a broken file.
class WriteLedger {
public:
    /// Takes a write's result and a number of bytes.
    using Report = std::function<void(int result, int bytes)>;

    explicit WriteLedger(Report report);

    void addVideo(int bytes, const WriteResults& results);
    void addAudio(int bytes, const WriteResults& results);
    void addAudioFailure();

    /// The first limit that was passed.
    std::optional<ZavCameraError> failure() const { return m_failure; }

private:
    const Report m_report;
    int m_bytesSinceReport = 0;
    int m_audioPacketsSinceReport = 0;
    int m_videoFailuresInARow = 0;
    int m_audioFailures = 0;
    std::optional<ZavCameraError> m_failure;
};

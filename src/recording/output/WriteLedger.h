#pragma once

#include "ZavCameraError.h"
#include "recording/output/RecordingOutputs.h"

#include <functional>
#include <optional>

/// Keeps the books of a classroom recording's writes: reports progress, and says when failures are too many.
///
/// Either output ends the recording when it has taken no picture for 32 times in a row, the push beside a
/// file too: a host that is told can start it again. For sound, a push does not excuse a broken file.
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
    void addVideoResult(int& failuresInARow, std::optional<int> result, int bytes);

    const Report m_report;
    int m_bytesSinceReport = 0;
    int m_audioPacketsSinceReport = 0;
    int m_fileVideoFailuresInARow = 0;
    int m_pushVideoFailuresInARow = 0;
    int m_audioFailures = 0;
    std::optional<ZavCameraError> m_failure;
};

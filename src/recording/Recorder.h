#pragma once

#include "core/Worker.h"
#include "recording/output/RecordingOutputs.h"
#include "recording/sound/RecordingEncoder.h"
#include "recording/sound/ZavAudioPcmRecorder.h"

/// What the classroom recorder and the audio-only recorder have in common.
///
/// A whole recording runs inside one call of `start_record`, on the worker's thread. It ends with a finished
/// file when it is stopped, when it fails, when the owner lets go and when the process exits. The other
/// public operations may come from the owner's thread at any moment, before the recording has begun too.
class Recorder : public Worker {
    Q_OBJECT

public:
    void stop_record();
    virtual void pause_record();
    virtual void resume_record();
    void recordMicphone(bool included);

public slots:
    /// Returns -1 while on air, and otherwise 0, however the recording went. A second recording of the same
    /// object puts "_2" before the file's suffix.
    int start_record();

signals:
    // These come from the threads that capture sound.
    void aCaptureExcept();
    void aOpenExcept();
    void aMicDataExcept();

protected:
    struct LogTexts {
        const char* name;
        const char* onAir;
        QtMsgType onAirLevel;
        const char* priority;
    };

    Recorder(LogTexts texts, RecordingTarget target, bool micIncluded);

    /// Runs first in every start, a refused one too.
    virtual void announce() = 0;

    virtual void record(const RecordingTarget& target, ZavAudioPcmRecorder& sound) = 0;

    bool wasStopped() const { return exit_flag || isStopping(); }

    /// Calls `write` for each frame of a sound that has been stopped, with the samples in `encoder.frame()`.
    static void drain(ZavAudioPcmRecorder& sound, RecordingEncoder& encoder,
                      const std::function<void()>& write);

private:
    void renewSound(bool micIncluded);

    const LogTexts m_texts;
    const RecordingTarget m_target;
    int m_startCount = 0;
    bool m_onAir = false;
    std::atomic<bool> exit_flag = false;

    std::mutex m_soundMutex; ///< Held to replace `m_sound`, and to reach it from another thread.
    std::unique_ptr<ZavAudioPcmRecorder> m_sound; ///< Of the present recording, or else of the next.
};

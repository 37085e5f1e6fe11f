#pragma once

#include "recording/sound/MicFeed.h"
#include "recording/sound/SoundFifo.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class SoundCapture;

/// The sound of one recording, as frames for its encoder.
///
/// In mixing mode a thread of its own captures what is played and adds the microphone, 2 s behind, so that
/// the microphone's chunks are in by then. In microphone-only mode the microphone's thread does all the work.
///
/// The recorder's thread starts it, once, takes the frames and stops it. `wake`, `pause_record`,
/// `resume_record` and `recordMicphone` may come from any thread at any time. Capture threads emit the
/// signals.
class ZavAudioPcmRecorder final : public QObject {
    Q_OBJECT

public:
    enum class Fetch { Frame, NotYet, Ended };

    explicit ZavAudioPcmRecorder(bool micIncluded);
    ~ZavAudioPcmRecorder() override;

    /// Both return at once. A start that fails shows as the end of the sound.
    void start_record(RecordFormat format);
    void start_mic_record(RecordFormat format);

    /// Capture ends here; what was captured can still be fetched.
    void stop_record();
    void stop_mic_record();

    /// What is captured between these two is left out, and the time stamps close up.
    void pause_record() { m_paused = true; }
    void resume_record() { m_paused = false; }

    void recordMicphone(bool included) { m_microphone.setIncluded(included); }
    bool isMicIncluded() const { return m_microphone.isIncluded(); }

    bool is_ready() const { return m_ready; }

    /// Whether nothing more will be captured: after a stop, a failure, or 10 s without a chunk.
    bool hasEnded() const { return m_ended; }

    /// Waits a moment for the frame's number of samples; only the last frame gets fewer. Its `pts` is in
    /// microseconds of the performance counter.
    Fetch get_audio_frame(AVFrame& frame);

    /// Cuts the present wait for a frame short, or else the next one.
    void wake();

signals:
    /// The capture thread has let go of its device.
    void finished();
    void firstAudioGot(qulonglong timestampUs);
    void aCaptureExcept();
    void aOpenExcept();
    void aMicDataExcept();

private:
    bool init_audio_output_res(RecordFormat format);
    void capture(RecordFormat format);
    void mixUntilStopped(SoundCapture& source);
    void processFirstAudioGot(qulonglong timestampUs);
    void store_mixer_audio_data(SoundChunk chunk, bool wasPaused);
    void giveUpOnSilentMicrophone();
    void endSound();
    std::string statistics() const;

    bool _only_mic_flag = false;
    std::atomic<bool> stop_flag = false;
    std::atomic<bool> m_paused = false;
    std::atomic<bool> m_ready = false;
    std::atomic<bool> m_ended = false;
    std::atomic<int> m_waitsWithoutChunk = 0; ///< By `get_audio_frame`, for the microphone alone.

    std::mutex m_fifoMutex; ///< Guards the three fields below.
    SoundFifo m_fifo;
    int64_t m_pausedUs = 0;
    bool m_woken = false;
    std::condition_variable mix_fifo_cond;

    MicFeed m_microphone;
    std::thread m_captureThread;
};

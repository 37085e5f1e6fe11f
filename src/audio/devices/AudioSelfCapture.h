#pragma once

#include "audio/devices/AudioDeviceGeneric.h"

class AudioSelfCapture;

/// Whoever plays the engine's sound, as a capture of that sound sees it.
class PlayoutSource {
public:
    /// From now on every chunk that is played is pushed to `capture`. Zeroes the playout clock.
    virtual void setSelfCapture(AudioSelfCapture* capture) = 0;
    /// Ends the pushes to `capture`, and waits for one in progress.
    virtual void clearSelfCapture(AudioSelfCapture* capture) = 0;

protected:
    ~PlayoutSource() = default;
};

/// Captures exactly what the engine plays, without the computer's other sounds, in the playout format.
/// The playout thread queues the chunks; a recorder pulls them, or `Dowork` hands them to an owner.
class AudioSelfCapture : public AudioDeviceGeneric {
public:
    explicit AudioSelfCapture(PlayoutSource& source);
    ~AudioSelfCapture() override;

    /// Playout thread.
    void pushPlayoutFrame(const PlayoutChunk& chunk, int64_t timestampUs) { storeData(chunk, timestampUs); }
    void emitFirstPktTime(qulonglong firstTimestampUs) { emit sendFirstPktTime(firstTimestampUs); }

    bool Start(bool ownThread) override;
    /// Returns at once when there is no owner.
    bool Dowork(bool ownThread) override;
    /// Nothing is pushed once this has returned. What is queued can still be read.
    void Stop() override;
    int Initialize(CaptureSink* owner, bool storeMode, int frameMs) override;
    void Terminate() override;

    int GetMicphoneVolume(float*) override { return 0; }
    int SetMicphoneVolume(float) override { return 0; }
    int MicrophoneVolumeIsAvailable(bool*) override { return 0; }
    int MicrophoneBoostIsAvailable(bool*) override { return 0; }
    int SetMicrophoneBoost(bool) override { return 0; }
    int MicrophoneBoost(bool*) override { return 0; }
    int MicrophoneMuteIsAvailable(bool*) override { return 0; }
    int SetMicrophoneMute(bool) override { return 0; }
    int MicrophoneMute(bool*) override { return 0; }
    void ResetBuildInAec() override {}

private:
    PlayoutSource& m_source;
    std::atomic<bool> m_stopped = false;
    std::mutex m_loopMutex; ///< Held while a `Dowork` loop runs.
};

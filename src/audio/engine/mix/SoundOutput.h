#pragma once

#include "audio/devices/AudioSpeakerDevicGeneric.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class CMMNotificationClient;

/// The engine's one speaker, and the watch on the audio devices that goes with it. Both are made at their
/// first use, by whichever thread that is, and last until `release`.
class SoundOutput {
public:
    SoundOutput();
    ~SoundOutput();

    /// Chooses and opens the speaker unless there is one. Any thread.
    void acquire(bool useCoreSpeaker);
    /// The playout thread while there is one, else any.
    void release();

    /// Returns what `operation` answers for the speaker, or -1 when there is no output device. Any thread.
    template <typename Operation>
    int withSpeaker(bool useCoreSpeaker, Operation operation)
    {
        const std::lock_guard lock(m_mutex);
        create(useCoreSpeaker);
        return m_speaker->PlayoutDevices() > 0 ? operation(*m_speaker) : -1;
    }

    // The rest belongs to the playout thread, between its `acquire` and its `release`.

    /// For counting and writing, which need no lock.
    AudioSpeakerDevicGeneric& speaker() { return *m_speaker; }

    void start();
    void stop();
    /// Moves to the device that is now the default, and starts.
    void reopen();
    bool isPlaying() const { return m_playing; }

    /// Each tells of a change once. The first gives the number of such changes so far.
    std::optional<int> takeDefaultOutputChange();
    bool takeEndpointStateChange();
    bool takeReopenRequest() { return m_reopenRequested.exchange(false); }

private:
    void create(bool useCoreSpeaker);

    std::mutex m_mutex; ///< Held to make, open, start, stop or delete the speaker, and for the host's calls.
    std::unique_ptr<AudioSpeakerDevicGeneric> m_speaker;
    std::unique_ptr<CMMNotificationClient> m_notifications;
    bool m_opened = false;
    bool m_playing = false;
    int m_seenOutChanges = 0;
    int m_seenInChanges = 0;
    std::atomic<bool> m_reopenRequested = false;
};

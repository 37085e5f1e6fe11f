#pragma once

#include "audio/engine/base/UnheardSound.h"
#include "audio/engine/mix/CallList.h"
#include "audio/engine/mix/FarEndListener.h"
#include "audio/engine/mix/PlayoutTap.h"
#include "audio/engine/mix/SoundOutput.h"
#include "audio/engine/mix/ZavAudioMixer.h"

#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

/// The playout thread, from one start to its stop. It keeps the speaker full of the mix, gives the same
/// sound to the echo cancellers and the recordings, and follows the default speaker.
/// The signals are emitted on this thread with no lock held.
class PlayoutLoop : public QThread {
    Q_OBJECT

public:
    /// `predecessor` has been told to exit, but may not have ended yet: this loop waits for it.
    PlayoutLoop(SoundOutput& output, bool useCoreSpeaker, PlayoutTap& tap,
                CallList<FarEndListener>& cancellers, std::shared_ptr<PlayoutLoop> predecessor);

    /// Returns false when the flag was already set. Any thread.
    bool setExitFlag() { return !m_exitFlag.exchange(true); }
    bool isExiting() const { return m_exitFlag; }

    /// Waits for the end, unless the caller is a slot that this loop or its predecessor is waiting for. False
    /// when the deadline came first.
    bool waitUnlessInside(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    /// Takes effect at the next pass. Any thread.
    void setAudioDelayMS(int delayMs) { m_newDelayMs = delayMs; }

signals:
    void endpointStateChanged();
    void defaultOutputChanged();
    void speakerChanged();

private:
    void run() override;
    void raisePriority();

    void followDevices();
    void processReOpenSpeaker();
    void changeSpeaker();
    void reviveSilentSpeaker();
    void dropUnheardSound();
    void dropMixes(int64_t count);

    bool fillSpeaker();
    bool playChunk();

    SoundOutput& m_output;
    const bool m_useCoreSpeaker;
    PlayoutTap& m_tap;
    CallList<FarEndListener>& m_cancellers;
    ZavAudioMixer& m_mixer = *ZavAudioMixer::instance();
    std::shared_ptr<PlayoutLoop> m_predecessor;

    std::atomic<bool> m_exitFlag = false;
    std::atomic<std::optional<int>> m_newDelayMs{std::nullopt};

    MixFrame m_frame{};
    bool m_hasDevice = false;
    bool m_loggedDropping = false;
    bool m_wasFilled = false;    ///< Since the speaker was last opened.
    bool m_isStarting = false;   ///< Opened on a device, and not filled yet.
    int64_t m_silentSinceMs = 0; ///< When the speaker last took a chunk, or was last tried.
    int64_t m_lastTakenMs = 0;   ///< When the speaker last took a chunk.
    UnheardSound m_unheard;

    int64_t m_patienceMs = 0; ///< How long a speaker may take nothing before it is reopened.
};

#include "audio/engine/mix/PlayoutLoop.h"

#include "core/Clock.h"
#include "platform/ThreadPriority.h"

#include <QCoreApplication>
#include <QDebug>

#include <utility>

namespace {

constexpr int64_t kDevicePollMs = 1000;
constexpr int64_t kLeastPatienceMs = 2000;
constexpr int64_t kMostPatienceMs = 16000;

} // namespace

PlayoutLoop::PlayoutLoop(SoundOutput& output, bool useCoreSpeaker, PlayoutTap& tap,
                         CallList<FarEndListener>& cancellers, std::shared_ptr<PlayoutLoop> predecessor)
    : m_output(output)
    , m_useCoreSpeaker(useCoreSpeaker)
    , m_tap(tap)
    , m_cancellers(cancellers)
    , m_predecessor(std::move(predecessor))
    , m_patienceMs(kLeastPatienceMs)
{
    setObjectName("ZavAudioProcess");
    moveToThread(nullptr); // The starting thread may end long before this object is deleted.
}

bool PlayoutLoop::waitUnlessInside(QDeadlineTimer deadline)
{
    return qobject_cast<PlayoutLoop*>(currentThread()) || wait(deadline);
}

void PlayoutLoop::run()
{
    if (const auto predecessor = std::move(m_predecessor))
        predecessor->wait();
    raisePriority();

    m_output.acquire(m_useCoreSpeaker);
    m_output.start();
    m_hasDevice = m_output.speaker().PlayoutDevices() > 0;
    m_silentSinceMs = m_lastTakenMs = Clock::nowMs();
    m_unheard.handedUntil(m_lastTakenMs);

    while (!m_exitFlag) {
        if (const auto delayMs = m_newDelayMs.exchange(std::nullopt))
            m_mixer.set_delay_ms(*delayMs);
        followDevices();
        if (!fillSpeaker()) {
            reviveSilentSpeaker();
            dropUnheardSound();
            msleep(kChunkMs);
        }
        // For the objects that the host's directly connected slots have made on this thread.
        QCoreApplication::processEvents();
    }
    qInfo("exit audio process thread");
    m_output.release();
}

void PlayoutLoop::raisePriority()
{
    qInfo().nospace() << "ZavAudioProcess is now starting in thread " << currentThreadId();
    qInfo() << "Current Priority=" << static_cast<int>(priority());
    setPriority(TimeCriticalPriority);
    favourThisThread();
    qInfo() << "audio process Current Priority=" << static_cast<int>(priority());
}

void PlayoutLoop::followDevices()
{
    if (m_output.takeReopenRequest())
        processReOpenSpeaker();

    if (m_output.takeEndpointStateChange()) {
        qInfo("micphone is changed, so send a message ");
        emit endpointStateChanged();
    }

    if (const auto changes = m_output.takeDefaultOutputChange()) {
        qInfo().nospace() << "begin to change audio default out devices, adevice_out_change_count = "
                          << *changes;
        emit defaultOutputChanged();
        m_patienceMs = kLeastPatienceMs;
        changeSpeaker();
    }
}

void PlayoutLoop::processReOpenSpeaker()
{
    qInfo("process ReOpenSpeaker signal");
    m_output.reopen();
}

void PlayoutLoop::changeSpeaker()
{
    m_hasDevice = m_output.speaker().PlayoutDevices() > 0;
    if (m_hasDevice) {
        m_loggedDropping = false;
        m_wasFilled = false;
        m_output.reopen();
        m_isStarting = true;
        emit speakerChanged();
    } else {
        qInfo("startAudioProcess: No audio output devices");
        m_output.stop();
    }
    m_silentSinceMs = Clock::nowMs();

    // What the old speaker held is lost, and what fell due meanwhile would otherwise delay the conversation
    // from here on.
    const int count = m_unheard.chunksDue(m_silentSinceMs);
    if (m_mixer.player_count() > 0) {
        qInfo().nospace() << "################# used time count is " << count;
        dropMixes(count);
    }
}

/// Not every recovery is announced as a new default device: a speaker may have been busy when it was opened,
/// or a sound server may have been restarted.
void PlayoutLoop::reviveSilentSpeaker()
{
    const int64_t nowMs = Clock::nowMs();
    if (nowMs - m_silentSinceMs < (m_hasDevice ? m_patienceMs : kDevicePollMs))
        return;
    m_silentSinceMs = nowMs;

    if (m_hasDevice) {
        // Some devices are slow to wake, and would never play if they were always reopened too early.
        m_patienceMs = std::min(2 * m_patienceMs, kMostPatienceMs);
        qWarning("the speaker takes no sound, so it is reopened");
        changeSpeaker();
    } else if (m_output.speaker().PlayoutDevices() > 0) {
        changeSpeaker();
    }
}

/// What nobody hears is not kept for later, or the conversation would stay behind by as long as that lasted.
/// A speaker that stood still for a moment only, as on a busy machine, plays what it holds and loses nothing;
/// one that is gone has lost it.
void PlayoutLoop::dropUnheardSound()
{
    const int64_t nowMs = Clock::nowMs();
    const int count = m_hasDevice ? m_unheard.chunksDue(nowMs, m_lastTakenMs + UnheardSound::kGraceMs)
                                  : m_unheard.chunksDue(nowMs);
    if (count == 0 || m_mixer.player_count() == 0)
        return;
    if (!std::exchange(m_loggedDropping, true))
        qInfo("no audio playout, so pop the played data from mixer");
    dropMixes(count);
}

void PlayoutLoop::dropMixes(int64_t count)
{
    while (count-- > 0)
        m_mixer.mix(m_frame);
}

/// Returns whether the speaker had room, and took all that it had room for.
bool PlayoutLoop::fillSpeaker()
{
    const int room = m_output.isPlaying() ? m_output.speaker().idleChunkCount() : 0;
    if (room <= 0)
        return false;

    if (m_tap.hasNewCapture())
        m_tap.begin(Clock::nowMs(), m_output.speaker().ownedChunkCount());
    for (int i = 0; i < room; ++i) {
        if (!playChunk())
            return false;
    }
    m_silentSinceMs = m_lastTakenMs = Clock::nowMs();
    if (std::exchange(m_isStarting, false))
        m_unheard.beganAgain(m_lastTakenMs, 0);
    else
        dropMixes(m_unheard.chunksBehind(room, m_lastTakenMs));
    m_unheard.handedUntil(m_lastTakenMs + int64_t{m_output.speaker().ownedChunkCount()} * kChunkMs);
    // A speaker that was just opened has room whether it plays or not.
    if (std::exchange(m_wasFilled, true))
        m_patienceMs = kLeastPatienceMs;
    return true;
}

bool PlayoutLoop::playChunk()
{
    AudioSpeakerDevicGeneric& speaker = m_output.speaker();
    m_mixer.mix(m_frame);
    const bool written = speaker.writePlayoutChunk(m_frame.playout);
    m_tap.push(m_frame.playout, Clock::nowMs());
    m_cancellers.forEach([&](FarEndListener& canceller) {
        canceller.add_far_end_audio(m_frame.farEnd, speaker.PlayoutDelay());
    });
    return written;
}

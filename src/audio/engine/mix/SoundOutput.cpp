/*
 * Opens, restarts and closes the speaker, and lets the playout thread poll for device changes.
 * `create` makes the speaker and the watch together. A failed open leaves the speaker object in
 * place with `m_playing` false, so that `reopen` can try again on the same object.
 */
#include "audio/engine/mix/SoundOutput.h"

#include "audio/devices/core/AudioDeviceCoreSpeaker.h"
#include "audio/devices/core/CMMNotificationClient.h"
#include "audio/devices/wave/AudioDeviceWaveSpeaker.h"

#include <QDebug>

#include <utility>

// Defined here because the header only declares `CMMNotificationClient`, and deleting it needs the
// complete type.
SoundOutput::SoundOutput() = default;
SoundOutput::~SoundOutput() = default;

void SoundOutput::acquire(bool useCoreSpeaker)
{
    const std::lock_guard lock(m_mutex);
    create(useCoreSpeaker);
}

// The caller must hold `m_mutex`.
void SoundOutput::create(bool useCoreSpeaker)
{
    if (m_speaker)
        return;

    // The watch comes first, so that a change during the open is not missed.
    m_notifications = std::make_unique<CMMNotificationClient>();
    m_seenOutChanges = m_notifications->getOutChangeCount();
    m_seenInChanges = m_notifications->getInChangeCount();

    const auto open = [this](std::unique_ptr<AudioSpeakerDevicGeneric> speaker) {
        m_speaker = std::move(speaker);
        return m_speaker->openPlayer(0) == 0;
    };
    // The second attempt replaces the first speaker, so `m_speaker` is set even if both fail to
    // open.
    m_opened = (!useCoreSpeaker && open(std::make_unique<AudioDeviceWaveSpeaker>(0))) ||
               open(std::make_unique<AudioDeviceCoreSpeaker>());

    m_speaker->moveToThread(nullptr); // It may well outlive this thread.
    // Without a receiver object the lambda runs on the emitting thread, so it just sets an atomic
    // flag.
    QObject::connect(m_speaker.get(), &AudioSpeakerDevicGeneric::reOpenSpeaker,
                     [this] { m_reopenRequested = true; });
    qInfo().nospace() << "######  create speaker " << m_speaker.get();
}

void SoundOutput::release()
{
    const std::lock_guard lock(m_mutex);
    if (m_speaker)
        m_speaker->stopPlayer();
    m_speaker.reset();
    m_notifications.reset();
    m_opened = m_playing = false;
}

void SoundOutput::start()
{
    const std::lock_guard lock(m_mutex);
    m_playing = m_opened && m_speaker->startPlayer() == 0;
}

void SoundOutput::stop()
{
    const std::lock_guard lock(m_mutex);
    m_speaker->stopPlayer();
    // With `m_opened` cleared, `start` does nothing until `reopen` has opened the speaker.
    m_opened = m_playing = false;
}

void SoundOutput::reopen()
{
    const std::lock_guard lock(m_mutex);
    m_speaker->stopPlayer();
    m_opened = m_speaker->openPlayer(0) == 0;
    m_playing = m_opened && m_speaker->startPlayer() == 0;
}

std::optional<int> SoundOutput::takeDefaultOutputChange()
{
    const int count = m_notifications->getOutChangeCount();
    // Several changes between two calls are told as one: with 3 last seen and 5 now, this returns
    // 5, then nothing until the count moves again.
    if (std::exchange(m_seenOutChanges, count) == count)
        return std::nullopt;
    return count;
}

bool SoundOutput::takeEndpointStateChange()
{
    const int count = m_notifications->getInChangeCount();
    return std::exchange(m_seenInChanges, count) != count;
}

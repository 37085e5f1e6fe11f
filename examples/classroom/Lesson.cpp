/*
 * Runs both ends of a lesson in one process: monitors and a player receive one fixed user's
 * streams, while camera, screen and microphone are sent. The constructor starts the engine's
 * player audio before it opens a device, and switches sending on last. Sending and muting meet in
 * updateVoice, because the voice goes out only while sending is on and mute is off.
 */
#include "Lesson.h"

#include "Network.h"

#include <ZavExternalMediaManager.h>

namespace {

constexpr int kSenderId = 1;
constexpr float kBitrateMultiplier = 2;

} // namespace

Lesson::Lesson(const QRect& sharedScreen)
    : m_sharedScreen(sharedScreen)
    , m_remoteCamera(kClassroomId, kUserId)
    , m_remoteScreen(kClassroomId, kUserId)
    , m_remoteVoice(makePlayer(AUDIO_REMOTE_WEBCAM))
    , m_microphone(makePlayer(AUDIO_MICPHONE))
{
    ZavExternalMediaManager::instance()->startPlayerAudio();
    m_remoteVoice->open_audio({});

    openCamera();
    openMicrophone();
    // Queued, so that the player is closed and reopened from the event loop and not from inside
    // its own signal.
    connect(m_microphone.get(), &AudioPlayer::reopen, this, &Lesson::openMicrophone, Qt::QueuedConnection);
    setSending(true);
}

Lesson::~Lesson()
{
    // Members would otherwise be destroyed only after this body, so both players are released by
    // hand before the player audio stops.
    m_microphone.reset();
    m_remoteVoice.reset();
    ZavExternalMediaManager::instance()->stopPlayerAudio();
}

void Lesson::setSending(bool on)
{
    m_sending = on;
    updateVoice();
    if (m_camera)
        on ? m_camera->startLive() : m_camera->stopLive();

    // Released even when sending is switched on again: a plain assignment would build the new
    // sender while the old one still existed.
    m_screen.reset();
    if (on)
        m_screen = std::make_unique<ZavLiveScreen>(kSenderId, m_sharedScreen.x(), m_sharedScreen.y(),
                                                   m_sharedScreen.width(), m_sharedScreen.height(),
                                                   kBitrateMultiplier);
}

void Lesson::setMirrored(bool on)
{
    if (m_camera)
        on ? m_camera->startFlip() : m_camera->stopFlip();
}

void Lesson::setMuted(bool on)
{
    m_muted = on;
    updateVoice();
}

Lesson::Player Lesson::makePlayer(AudioPlayerType type)
{
    Player player(CreateAudioPlayer(type, {}, 1, nullptr, 0), DeleleAudioPlayer);
    player->setClassRoomID(kClassroomId);
    player->setRemoteUserID(kUserId);
    player->openVolNotify();
    return player;
}

void Lesson::openCamera()
{
    std::vector<ZavAVDeviceInfo> cameras;
    ZavExternalMediaManager::instance()->listVideoDevices(cameras);
    // The first camera listed is taken. With none, m_camera stays null, which is why each use
    // tests it.
    if (!cameras.empty())
        m_camera =
            std::make_unique<ZavLiveWebcam>(qUtf8Printable(cameras.front().alternativeName), kSenderId, 640,
                                            360, false, ZavVideoResolution{}, true, kBitrateMultiplier);
}

void Lesson::openMicrophone()
{
    std::vector<_ZavAudioInDevInfo> microphones;
    ZavExternalMediaManager::instance()->listAudioInDevices(microphones);
    if (microphones.empty())
        return;
    // Closed first because this also runs on `reopen`. When no microphone is listed, the player is
    // left as it was.
    m_microphone->close_audio();
    m_microphone->open_audio(microphones.front().id);
}

void Lesson::updateVoice()
{
    m_sending && !m_muted ? m_microphone->startSendAudio() : m_microphone->stopSendAudio();
}

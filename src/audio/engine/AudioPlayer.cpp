/*
 * Keeps a player's identity fields and carries out its deletion. Both deleteLater() and
 * DeleleAudioPlayer() close the player first and end in destroy(), which asks SignalDoor whether
 * another thread is still emitting one of its signals.
 */
#include "AudioPlayer.h"

#include "audio/engine/base/SignalDoor.h"

#include <QDebug>

AudioPlayer::AudioPlayer(QObject* /*parent*/) {}

AudioPlayer::~AudioPlayer()
{
    qInfo().nospace().noquote() << "AudioPlayer::~AudioPlayer(), name " << objectName();
}

void AudioPlayer::set_player_type(int type)
{
    m_playerType = type;
}

int AudioPlayer::get_player_type()
{
    return m_playerType;
}

int AudioPlayer::setUserName(const QString& name)
{
    userName = name;
    qInfo().noquote() << "setUserName()=" << name;
    return 0;
}

int AudioPlayer::setUserID(const QString& id)
{
    userID = id;
    return 0;
}

int AudioPlayer::setSchoolID(uint64_t id)
{
    schoolID = static_cast<int>(id);
    return 0;
}

int AudioPlayer::setCourseID(uint64_t id)
{
    courseID = static_cast<int>(id);
    return 0;
}

int AudioPlayer::setRemoteUserID(uint64_t id)
{
    remoteUserID = static_cast<int>(id);
    return 0;
}

int AudioPlayer::setClassRoomID(uint64_t id)
{
    classRoomID = static_cast<int>(id);
    return 0;
}

void AudioPlayer::destroy()
{
    // When the door takes over, the last emitting thread calls destroy() again after its signal,
    // and that call deletes the player.
    if (!SignalDoor::handOverDeletion(*this))
        delete this;
}

void AudioPlayer::deleteLater()
{
    // Does not wait for the event loop as Qt's own deleteLater() does: the closing happens within
    // this call.
    DeleleAudioPlayer(this);
}

/*
 * Makes the player for a requested type and takes players apart again. Creation stamps the type on
 * the new player and logs its address; deletion closes the player before destroying it.
 */
#include "AudioPlayer.h"
#include "audio/engine/players/DecodingPlayers.h"
#include "audio/engine/players/ZavAudioPcmPlayer.h"
#include "audio/engine/receive/ZavAudioNetworkPlayer.h"
#include "audio/engine/send/ZavAudioMicPlayer.h"

#include <QDebug>

AudioPlayer* CreateAudioPlayer(AudioPlayerType type, QString url, float volume, char* data, int len)
{
    const auto announce = [type](const char* text, AudioPlayer* player) {
        player->set_player_type(type);
        qInfo().nospace() << text << player;
        return player;
    };

    switch (type) {
    case AUDIO_MICPHONE:
        return announce("ZavMicPlayer address: ", new ZavAudioMicPlayer);
    // Desktop sound uses the same class as the microphone, so the type set by announce() is what
    // tells them apart.
    case AUDIO_DESKTOP:
    case AUDIO_DESKTOP2:
        return announce("ZavAudioDesktopPlayer address: ", new ZavAudioMicPlayer);
    case AUDIO_FILE:
        return announce("ZavAudioFilePlayer address: ", new ZavAudioFilePlayer(url, volume));
    case AUDIO_PCM:
        return announce("ZavAudioPcmPlayer address: ", new ZavAudioPcmPlayer);
    case AUDIO_REMOTE_WEBCAM:
    case AUDIO_REMOTE_SCREEN:
        return announce("ZavAudioNetworkPlayer address: ", new ZavAudioNetworkPlayer);
    case AUDIO_MEMORY:
        return announce("ZavAudioFilePlayer address: ", new ZavAudioMemoryPlayer(data, len, volume));
    default:
        // Callers must expect null for a type not listed above.
        return nullptr;
    }
}

int DeleleAudioPlayer(AudioPlayer* player)
{
    if (!player) {
        qInfo("audioPlayer is null");
        return 0;
    }
    qInfo("delete audio player");
    // Closing comes first, while the whole player still exists for the virtual call. The pointer
    // must not be used afterwards, even if destroy() leaves the deletion to an emitting thread.
    player->close_audio();
    player->destroy();
    return 0;
}

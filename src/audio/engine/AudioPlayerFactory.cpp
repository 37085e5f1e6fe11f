#include "AudioPlayer.h"
#include "audio/engine/players/DecodingPlayers.h"
#include "audio/engine/players/ZavAudioPcmPlayer.h"

#include <QDebug>

AudioPlayer* CreateAudioPlayer(AudioPlayerType type, QString url, float volume, char* data, int len)
{
    const auto announce = [type](const char* text, AudioPlayer* player) {
        player->set_player_type(type);
        qInfo() << text << player;
        return player;
    };

    switch (type) {
    case AUDIO_FILE:
        return announce("ZavAudioFilePlayer address: ", new ZavAudioFilePlayer(url, volume));
    case AUDIO_MEMORY:
        return announce("ZavAudioFilePlayer address: ", new ZavAudioMemoryPlayer(data, len, volume));
    case AUDIO_PCM:
        return announce("ZavAudioPcmPlayer address: ", new ZavAudioPcmPlayer);
    default:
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
    player->close_audio();
    player->destroy();
    return 0;
}

#pragma once

#include "audio/engine/base/BasicAudioPlayer.h"
#include "audio/engine/players/ZavAudioPcmPlayer.h"
#include "audio/engine/players/ZavDecodeAudio.h"

/// Plays an encoded sound from its making to its end or its deletion, through a PCM player of its own.
class DecodingPlayer : public BasicAudioPlayer {
public:
    float get_play_progress() override;

protected:
    DecodingPlayer(WorkerPtr<ZavDecodeAudio> decoder, float volume);
    ~DecodingPlayer() override;

private:
    const AudioPlayerPtr<ZavAudioPcmPlayer> m_pcmPlayer;
    WorkerPtr<ZavDecodeAudio> m_decoder;
};

class ZavAudioFilePlayer final : public DecodingPlayer {
    Q_OBJECT

public:
    ZavAudioFilePlayer(const QString& url, float volume);

    /// Opens the file once more, so it does not depend on how far the decoder has come.
    int get_audio_duration() override;

private:
    const QString m_url;
};

class ZavAudioMemoryPlayer final : public DecodingPlayer {
    Q_OBJECT

public:
    ZavAudioMemoryPlayer(const char* data, int length, float volume);

    int get_audio_duration() override;
};

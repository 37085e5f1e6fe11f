/*
 * Plays encoded sound by letting a decoder worker feed a PCM player that this object owns. The
 * base class starts the decoder when it is made and cancels it when it is deleted, and passes on
 * the finish signal of either one; the two derived classes choose the decoder and answer for the
 * duration.
 */
#include "audio/engine/players/DecodingPlayers.h"

#include <QDebug>

DecodingPlayer::DecodingPlayer(WorkerPtr<ZavDecodeAudio> decoder, float volume)
    : m_pcmPlayer(new ZavAudioPcmPlayer)
    , m_decoder(std::move(decoder))
{
    m_pcmPlayer->set_player_type(AUDIO_PCM);

    // Always queued, even for a player that was made on the playout thread: the host's slot may delete it.
    connect(m_pcmPlayer.get(), &AudioPlayer::playFileFinished, this, &AudioPlayer::playFileFinished,
            Qt::QueuedConnection);
    connect(m_decoder.get(), &ZavDecodeAudio::playFileFinished, this, &AudioPlayer::playFileFinished,
            Qt::QueuedConnection);
    // Comes after the connections, so that no finish can be signalled before they are made.
    m_decoder->start(*m_pcmPlayer, volume);
}

DecodingPlayer::~DecodingPlayer()
{
    qInfo("StopDecodeProcess :: begin wait");
    m_decoder->cancel();
    qInfo("StopDecodeProcess :: end wait");
    // This player listens to it, and is no worker itself.
    m_decoder.release()->stopFor(this);
}

float DecodingPlayer::get_play_progress()
{
    const int durationMs = m_decoder->durationMs();
    if (durationMs == 0)
        return 0;
    // Played time can run past the stated length, so the result is capped: 1500 ms of 6000 give
    // 0.25, 6100 give 1.
    const double playedMs = static_cast<double>(m_pcmPlayer->played_frame_count()) * kChunkMs;
    return static_cast<float>(std::min(playedMs / durationMs, 1.0));
}

ZavAudioFilePlayer::ZavAudioFilePlayer(const QString& url, float volume)
    : DecodingPlayer(makeWorker<ZavDecodeAudioFile>(url), volume)
    , m_url(url)
{
}

int ZavAudioFilePlayer::get_audio_duration()
{
    AudioInput input;
    const int durationMs = input.openUrl(m_url) ? input.durationMs() : 0;
    qInfo().nospace() << "The audio file duraion is " << durationMs;
    return durationMs;
}

ZavAudioMemoryPlayer::ZavAudioMemoryPlayer(const char* data, int length, float volume)
    : DecodingPlayer(makeWorker<ZavDecodeAudioMem>(data, length), volume)
{
}

// Progress does not rest on this 0: `get_play_progress` asks the decoder for the length.
int ZavAudioMemoryPlayer::get_audio_duration()
{
    qInfo("do not support it !!!");
    return 0;
}

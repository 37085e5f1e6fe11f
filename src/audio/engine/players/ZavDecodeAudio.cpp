/*
 * Decodes a file or a block of memory into mono 16-bit PCM and feeds it to a player in small
 * pieces, pausing while enough is queued. Starting posts the job to the worker, which opens the
 * input through the subclass, sets the player's format and volume, then loops over decoded frames.
 * One semaphore is both cancel flag and wake-up, and a mutex held throughout the job lets
 * cancelling wait for its end.
 */
#include "audio/engine/players/ZavDecodeAudio.h"

#include "audio/engine/players/MonoDecoder.h"
#include "audio/engine/players/ZavAudioPcmPlayer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <utility>

namespace {

constexpr int kLeadMs = 1000;
constexpr int kPieceMs = 100;

} // namespace

void ZavDecodeAudio::start(ZavAudioPcmPlayer& player, float volume)
{
    post([this, &player, volume] { DecodeAudioSlot(player, volume); });
}

void ZavDecodeAudio::cancel()
{
    m_cancelled.release();
    // Once this lock is had, the player is no longer used: a running job has ended, and one that
    // starts later sees the permit and returns.
    const std::lock_guard waitForDecoding(m_decodeMutex);
}

void ZavDecodeAudio::DecodeAudioSlot(ZavAudioPcmPlayer& player, float volume)
{
    const std::lock_guard decoding(m_decodeMutex);
    if (isCancelled())
        return;

    qInfo() << "ZavDecodeAudioFile:: current thread id" << QThread::currentThreadId();
    if (!decode(player, volume))
        emit playFileFinished();
    player.set_no_more_data();
}

bool ZavDecodeAudio::decode(ZavAudioPcmPlayer& player, float volume)
{
    const auto interrupt = [](void* self) -> int {
        return static_cast<ZavDecodeAudio*>(self)->isCancelled();
    };
    AudioInput input({interrupt, this});
    if (!openInput(input))
        return false;
    m_durationMs = input.durationMs();

    MonoDecoder decoder(input);
    if (!decoder.open())
        return false;
    player.set_audio_player_parameter(1, 16, decoder.sampleRate());
    player.set_volume_multiplier(volume);
    if (!player.isPlayable())
        return false;

    while (!isCancelled()) {
        const auto samples = decoder.next();
        if (!samples)
            break;
        handOver(player, *samples, decoder.sampleRate());
    }
    return !decoder.hasFailed();
}

/// Piece by piece, for a single frame may hold many seconds.
void ZavDecodeAudio::handOver(ZavAudioPcmPlayer& player, std::span<const int16_t> samples, int sampleRate)
{
    const size_t pieceSamples = sampleRate * kPieceMs / 1000;
    while (!samples.empty() && !isCancelled()) {
        // With 900 ms queued another piece just fits; at 901 it waits.
        if (player.queued_duration_ms() + kPieceMs > kLeadMs) {
            // A sleep that cancelling cuts short. The permit goes back because isCancelled reads
            // the count, and keeping it would undo the cancel.
            if (m_cancelled.tryAcquire(1, kPieceMs))
                m_cancelled.release();
            continue;
        }
        const auto piece = samples.first(std::min(samples.size(), pieceSamples));
        player.set_audio_player_data(reinterpret_cast<const unsigned char*>(piece.data()),
                                     static_cast<int>(piece.size()));
        samples = samples.subspan(piece.size());
    }
}

ZavDecodeAudioFile::ZavDecodeAudioFile(QString url)
    : ZavDecodeAudio("ZavDecodeAudioFile")
    , m_url(std::move(url))
{
}

bool ZavDecodeAudioFile::openInput(AudioInput& input)
{
    if (!m_url.isNull())
        return input.openUrl(m_url);
    qWarning("ZavDecodeAudioFile: input file is empty, so default file is used");
    return input.openUrl(QCoreApplication::applicationDirPath() + "/html/test_sound.opus");
}

// A null pointer or a length below 1 gives an empty span; a negative length would otherwise turn
// into a huge size.
ZavDecodeAudioMem::ZavDecodeAudioMem(const char* data, int length)
    : ZavDecodeAudio("ZavDecodeAudioMem")
    , m_bytes(data, data && length > 0 ? length : 0)
{
}

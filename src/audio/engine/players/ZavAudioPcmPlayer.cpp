/*
 * Takes 16-bit PCM, resamples it to mono at the playout rate and queues it until `read_frame`
 * takes it out a chunk at a time. The parameters come first, which also joins the player to the
 * mixer, then the data, and last `set_no_more_data`. Data passes through `convert` and `enqueue`
 * into `m_queue`; `read_frame` gets it from `pull` and applies the gain. The queue and the flags
 * for the start and the end of input are changed under `m_mutex`.
 */
#include "audio/engine/players/ZavAudioPcmPlayer.h"

#include "audio/engine/mix/ZavAudioMixer.h"

#include <QDebug>

#include <cmath>
#include <cstring>

namespace {

constexpr int kChunkSamples = kPlayoutFormat.chunkSamples();
constexpr int kChunksToStart = 4;
constexpr int kLowestRate = kChunksPerSecond;
constexpr int kHighestRate = 768000; ///< The resampler's filter grows with the rate.
constexpr float kVolumeTolerance = 0.00001F;

} // namespace

ZavAudioPcmPlayer::ZavAudioPcmPlayer()
    : m_queue(av_audio_fifo_alloc(AV_SAMPLE_FMT_S16, 1, kChunksToStart * kChunkSamples))
{
}

ZavAudioPcmPlayer::~ZavAudioPcmPlayer()
{
    ZavAudioMixer::instance()->remove_player(this);
    if (m_parametersSet)
        qInfo().nospace().noquote() << "ZavAudioPcmPlayer::~ZavAudioPcmPlayer(), name " << objectName();
}

int ZavAudioPcmPlayer::set_audio_player_parameter(unsigned char channels, unsigned char bits, int sampleRate)
{
    m_parametersSet = true;
    m_channels = channels;
    m_resampler.reset();
    if (bits != 16) {
        qWarning() << "pcm audio player is not support it" << bits;
        qWarning("Could not allocate FIFO");
    } else if (sampleRate < kLowestRate || sampleRate > kHighestRate) {
        qWarning() << "pcm audio player is not support it" << sampleRate;
    } else {
        m_resampler.emplace(sampleRate, kPlayoutFormat.sampleRate, channels, 1);
    }
    // Resets gain and mute, so a volume set before the parameters is lost and must be set after
    // them.
    m_gain = 1;
    m_muted = false;

    ZavAudioMixer::instance()->add_player(this);
    qInfo().nospace() << "set_audio_player_parameter sample rate :" << ' ' << sampleRate << ' '
                      << "sample size " << bits << ' ' << "channels" << ' ' << channels;
    return 0;
}

int ZavAudioPcmPlayer::set_audio_player_data(const unsigned char* data, int samples)
{
    if (!m_parametersSet) {
        qWarning("please set audio parameters firstly");
        return -1;
    }
    // Muted data is reported as taken but not queued, not even as silence, so the queue runs down.
    if (m_muted)
        return 0;
    if (!isPlayable() || !data || samples < 0)
        return -1;

    // The host's bytes need not be aligned for 16-bit reads, so they pass through a block that is.
    std::array<int16_t, 1024> block;
    // The result is 0 once the samples make a whole chunk, counting what was left over from
    // earlier calls. With chunks of 480 samples, say, 200 left over and 300 new give 0; 200 and
    // 200 give -1, though they stay queued.
    size_t available = m_partialSamples;
    // Counts the values of all channels: 1500 stereo samples are 3000 values, passed on as 1024,
    // 1024 and 952.
    for (size_t left = static_cast<size_t>(samples) * m_channels; left > 0;) {
        const auto piece = std::span(block).first(std::min(left, block.size()));
        std::memcpy(piece.data(), data, piece.size_bytes());
        const int queued = convert(piece);
        if (queued < 0)
            return queued;
        available += queued;
        data += piece.size_bytes();
        left -= piece.size();
    }
    return available >= kChunkSamples ? 0 : -1;
}

/// Returns how many samples were taken, whether queued or dropped, or FFmpeg's error.
int ZavAudioPcmPlayer::convert(std::span<const int16_t> samples)
{
    int queued = 0;
    while (!samples.empty()) {
        PlayoutChunk converted;
        const auto [consumed, produced] = m_resampler->resampleSome(samples, converted);
        const int written = enqueue(std::span(converted).first(produced));
        if (written < 0)
            return written;
        queued += written;
        samples = samples.subspan(consumed);
    }
    return queued;
}

void ZavAudioPcmPlayer::setQueueLimitMs(int limitMs)
{
    m_queueLimitSamples = std::max(limitMs / kChunkMs, 0) * kChunkSamples;
}

int ZavAudioPcmPlayer::enqueue(std::span<int16_t> samples)
{
    if (samples.empty())
        return 0;
    const std::lock_guard lock(m_mutex);
    const int room = std::max(m_queueLimitSamples - av_audio_fifo_size(m_queue.get()), 0);
    const auto kept = samples.first(std::min(samples.size(), static_cast<size_t>(room)));
    const bool wasOverflowing = std::exchange(m_isOverflowing, kept.size() < samples.size());
    if (m_isOverflowing && !wasOverflowing)
        qWarning() << "pcm player queue is full, dropping what comes beyond"
                   << m_queueLimitSamples / kChunkSamples * kChunkMs << "ms";

    void* plane = kept.data();
    const int written = av_audio_fifo_write(m_queue.get(), &plane, static_cast<int>(kept.size()));
    if (written < 0) {
        qWarning().nospace() << "set_audio_player_data:Could not reallocate FIFO, error " << written;
        return written;
    }
    // Stays right between calls, since playing and pausing take out whole chunks only.
    m_partialSamples = av_audio_fifo_size(m_queue.get()) % kChunkSamples;
    m_started = m_started || queuedChunks() >= kChunksToStart;
    return static_cast<int>(samples.size());
}

void ZavAudioPcmPlayer::set_no_more_data()
{
    qInfo("no data to set from file player");
    if (isPlayable()) {
        // Silence pushes the end of the sound out of the resampler, and then fills up its chunk.
        convert(std::vector<int16_t>(m_resampler->inputLatency()));
        // `pull` plays whole chunks only, so a remainder would stay unheard. With chunks of 480,
        // say, 100 left over take 380 of silence; the outer modulo makes 0 left over take 0, not
        // 480.
        PlayoutChunk silence{};
        enqueue(std::span(silence).first((kChunkSamples - m_partialSamples) % kChunkSamples));
    }
    const std::lock_guard lock(m_mutex);
    // Set only after the tail is queued; otherwise `pull` could find the queue empty and report
    // the finish too early.
    m_endOfInput = true;
}

void ZavAudioPcmPlayer::set_volume_multiplier(float multiplier)
{
    const float gain = gainOfVolume(multiplier);
    // Muting stops new data in `set_audio_player_data`; what is queued already still plays with
    // the old gain.
    if (std::abs(multiplier) < kVolumeTolerance) {
        qInfo("slient the pcm data");
        m_muted = true;
    } else if (!std::isfinite(gain)) {
        qInfo("do not process this volume");
    } else if (std::abs(multiplier - 1) < kVolumeTolerance) {
        qInfo("do not set volume multiplier ");
    } else {
        m_gain = gain;
        m_muted = false;
        qInfo().nospace() << "set multipler is " << multiplier << ' ' << "real coefficient is " << gain;
    }
}

int ZavAudioPcmPlayer::pause_audio()
{
    qInfo("pcm player:  pause audio is called");
    const std::lock_guard lock(m_mutex);
    // Drops the queued sound instead of holding it for later. What is less than a chunk stays, in
    // step with `m_partialSamples`.
    av_audio_fifo_drain(m_queue.get(), queuedChunks() * kChunkSamples);
    return 0;
}

int ZavAudioPcmPlayer::queued_duration_ms() const
{
    const std::lock_guard lock(m_mutex);
    return queuedChunks() * kChunkMs;
}

// The caller holds `m_mutex`. A chunk that is only partly filled does not count.
int ZavAudioPcmPlayer::queuedChunks() const
{
    return av_audio_fifo_size(m_queue.get()) / kChunkSamples;
}

bool ZavAudioPcmPlayer::read_frame(PlayoutChunk& chunk)
{
    // `pull` gives up the lock before it returns, so a slot of the signal below may call back into
    // the player.
    const Pull result = pull(chunk);
    if (result == Pull::Played)
        applyGain(chunk, m_gain);
    else if (result == Pull::RanDry)
        qInfo("******* The pcm player queue is empty");
    else if (result == Pull::Finished)
        emit playFileFinished(); // May delete this player.
    return result == Pull::Played;
}

ZavAudioPcmPlayer::Pull ZavAudioPcmPlayer::pull(PlayoutChunk& chunk)
{
    const std::lock_guard lock(m_mutex);
    if (queuedChunks() == 0) {
        // Running dry clears `m_started`, so 4 chunks must gather again before play resumes. The
        // finish is reported once, as its flag is cleared with it.
        const bool wasPlaying = std::exchange(m_started, false);
        if (std::exchange(m_endOfInput, false))
            return Pull::Finished;
        return wasPlaying ? Pull::RanDry : Pull::Buffering;
    }
    // A sound shorter than 4 chunks still plays, once its end is known.
    if (!m_started && !m_endOfInput)
        return Pull::Buffering;

    void* plane = chunk.data();
    av_audio_fifo_read(m_queue.get(), &plane, kChunkSamples);
    ++m_playedChunks;
    return Pull::Played;
}

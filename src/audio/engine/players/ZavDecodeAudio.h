#pragma once

#include "audio/engine/players/AudioInput.h"
#include "core/Worker.h"

#include <QSemaphore>

#include <atomic>
#include <mutex>
#include <span>

class ZavAudioPcmPlayer;

/// Decodes a sound into a PCM player, on a thread of its own, about one second ahead of the playout.
class ZavDecodeAudio : public Worker {
    Q_OBJECT

public:
    /// Call it once. `player` is used until `cancel` has returned.
    void start(ZavAudioPcmPlayer& player, float volume);
    /// Ends the decoding and waits for that. Any thread but the decoder's.
    void cancel();

    /// 0 until it is known. Any thread.
    int durationMs() const { return m_durationMs; }

signals:
    /// The input can't be opened or decoded. The end of a good one is the PCM player's to tell.
    void playFileFinished();

protected:
    using Worker::Worker;

    virtual bool openInput(AudioInput& input) = 0;

private:
    void DecodeAudioSlot(ZavAudioPcmPlayer& player, float volume);
    bool decode(ZavAudioPcmPlayer& player, float volume);
    void handOver(ZavAudioPcmPlayer& player, std::span<const int16_t> samples, int sampleRate);
    bool isCancelled() const { return m_cancelled.available() > 0 || isStopping(); }

    std::mutex m_decodeMutex; ///< Held for the whole of the decoding.
    QSemaphore m_cancelled;   ///< Raised once and for good.
    std::atomic<int> m_durationMs = 0;
};

class ZavDecodeAudioFile final : public ZavDecodeAudio {
public:
    /// A null `url` stands for the application's test sound.
    explicit ZavDecodeAudioFile(QString url);

private:
    bool openInput(AudioInput& input) override;

    const QString m_url;
};

class ZavDecodeAudioMem final : public ZavDecodeAudio {
public:
    /// The bytes are not copied.
    ZavDecodeAudioMem(const char* data, int length);

private:
    bool openInput(AudioInput& input) override { return input.openMemory(m_bytes); }

    const std::span<const char> m_bytes;
};

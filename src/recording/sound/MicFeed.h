#pragma once

#include "audio/engine/mix/MicListener.h"
#include "recording/sound/ChunkResampler.h"
#include "recording/sound/MicMixer.h"

#include <atomic>
#include <functional>
#include <mutex>

/// The microphone's way into one recording. Any thread.
class MicFeed final : public MicListener {
public:
    using Sink = std::function<void(SoundChunk)>;

    struct Counters {
        int pushed = 0;
        int resampleErrors = 0; ///< Since the last report of trouble.
        MicMixer::Counters mixer;
    };

    /// `reportTrouble` is called when the microphone has long delivered nothing that could be mixed.
    MicFeed(bool included, std::function<void()> reportTrouble);
    ~MicFeed();

    /// Keeps the chunks for `mixInto`.
    void listen(int recordRate);

    /// Hands the chunks to `sink`, on the microphone's thread, and has the silent ones delivered too.
    void listenAlone(int recordRate, Sink sink);

    /// Waits for a chunk under way. What is kept can still be mixed.
    void stopListening();

    /// The host's switch, which holds before and while listening.
    void setIncluded(bool included);
    bool isIncluded() const { return m_included; }

    void mixInto(SoundChunk& sound);
    Counters counters() const;

    void push_mic_data(SoundFormat format, std::span<const int16_t> chunk, int64_t timestampUs,
                       bool reset) override;

private:
    void updateRegistration();
    void changeFormat(SoundFormat format);
    void discardKeptChunks();
    void countResampleError();

    const std::function<void()> m_reportTrouble;
    std::atomic<bool> m_included;

    std::mutex m_registrationMutex; ///< Taken before the audio process's list of recorders.
    bool m_listening = false;       ///< Guarded by `m_registrationMutex`.

    // Set before listening; then the pushes', which the audio process makes one at a time.
    int m_recordRate = 0;
    Sink m_sink;
    std::optional<ChunkResampler> m_resampler;
    std::atomic<int> m_pushed = 0;
    std::atomic<int> m_resampleErrors = 0;

    mutable std::mutex m_mixerMutex;
    MicMixer m_mixer; ///< Guarded by `m_mixerMutex`.
};

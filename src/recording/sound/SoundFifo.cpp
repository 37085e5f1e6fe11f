/*
 * Queues mono chunks and hands them out as encoder frames of any length. `write` appends to the
 * deque, and `read` gathers samples across chunk borders into a buffer, which the converter turns
 * into the frame's format and channels. `open` comes first, since both the time stamps and the
 * converter depend on its rate.
 */
#include "recording/sound/SoundFifo.h"

#include "audio/devices/core/Resampling.h"

#include <QDebug>

#include <algorithm>

bool SoundFifo::open(RecordFormat format)
{
    if (format.sampleFormat != AV_SAMPLE_FMT_S16)
        qInfo("convert middle sample is needed");

    m_sampleRate = format.sampleRate;
    m_converter = openResampler({{m_sampleRate, 1}}, {{m_sampleRate, format.channels}, format.sampleFormat},
                                "_out_record_swr_ctx");
    return m_converter != nullptr;
}

void SoundFifo::write(SoundChunk chunk)
{
    m_size += static_cast<int>(chunk.samples.size());
    m_chunks.push_back(std::move(chunk));
}

void SoundFifo::read(AVFrame& frame)
{
    frame.nb_samples = std::min(frame.nb_samples, m_size);
    // With frames of 1024 samples at 44.1 kHz, the first takes two chunks of 441 and 142 samples
    // of the third. The next is then stamped 142 samples, or 3220 us, after the third chunk's
    // time.
    frame.pts = m_chunks.front().timestampUs + av_rescale(m_readFromFront, AV_TIME_BASE, m_sampleRate);

    m_frameSamples.resize(frame.nb_samples);
    for (int16_t& sample : m_frameSamples) {
        const std::vector<int16_t>& front = m_chunks.front().samples;
        sample = front[m_readFromFront++];
        if (m_readFromFront == std::ssize(front)) {
            m_chunks.pop_front();
            m_readFromFront = 0;
        }
    }
    m_size -= frame.nb_samples;

    // With equal rates the converter holds nothing back.
    const auto* samples = reinterpret_cast<const uint8_t*>(m_frameSamples.data());
    const int converted =
        swr_convert(m_converter.get(), frame.extended_data, frame.nb_samples, &samples, frame.nb_samples);
    if (converted == frame.nb_samples)
        return;

    // Silence keeps the sound in step with the picture.
    if (const auto count = m_failures.count()) {
        qWarning().noquote() << "ZavAudioPcmRecorder:fail to call swr_convert to record, error" << converted
                             << LogThrottle::times(*count);
    }
    // An error is negative and makes the whole frame silent; 1000 converted out of 1024 leave 24
    // silent samples at the end.
    const int kept = std::max(converted, 0);
    av_samples_set_silence(frame.extended_data, kept, frame.nb_samples - kept, frame.ch_layout.nb_channels,
                           static_cast<AVSampleFormat>(frame.format));
}

/*
 * Takes chunks from the audio process, resamples them, and either hands them to a sink or queues
 * them in a mixer, from which `mixInto` adds them to the recording's sound. The rate and the sink
 * must be set before registration, because pushes read them without a lock. One mutex guards the
 * registration, another the mixer that pushes and `mixInto` share.
 */
#include "recording/sound/MicFeed.h"

#include "audio/engine/mix/ZavAudioProcess.h"
#include "recording/sound/RecordFormat.h"

#include <QDebug>

namespace {

constexpr int kMaxResampleErrors = 100;

/// The voice gate stays open until the last of the microphone-only recordings, which may overlap, has ended.
void countMicOnlyRecordings(int change)
{
    static constinit std::mutex mutex;
    static constinit int count = 0;

    // The lock covers the call as well as the count; otherwise a start and a stop on two threads
    // could leave the flag at odds with the count.
    const std::lock_guard lock(mutex);
    count += change;
    ZavAudioProcess::instance()->setMicRecordActive(count > 0);
}

} // namespace

MicFeed::MicFeed(bool included, std::function<void()> reportTrouble)
    : m_reportTrouble(std::move(reportTrouble))
    , m_included(included)
{
}

MicFeed::~MicFeed()
{
    // The audio process is given a pointer to this object, which must be withdrawn before the
    // members go.
    stopListening();
}

void MicFeed::listen(int recordRate)
{
    const std::lock_guard lock(m_registrationMutex);
    m_recordRate = recordRate;
    m_listening = true;
    updateRegistration();
}

void MicFeed::listenAlone(int recordRate, Sink sink)
{
    // A chunk may arrive as soon as `listen` registers, and without the sink it would go to the
    // mixer.
    m_sink = std::move(sink);
    countMicOnlyRecordings(+1);
    listen(recordRate);
}

void MicFeed::stopListening()
{
    const std::lock_guard lock(m_registrationMutex);
    // A second stop, such as the destructor's after an explicit one, ends here, so the
    // microphone-only count is lowered just once.
    if (!std::exchange(m_listening, false))
        return;
    updateRegistration();
    if (m_sink)
        countMicOnlyRecordings(-1);
}

void MicFeed::setIncluded(bool included)
{
    const std::lock_guard lock(m_registrationMutex);
    m_included = included;
    // Before listening only the choice is kept, and `listen` applies it.
    if (m_listening)
        updateRegistration();
}

void MicFeed::updateRegistration()
{
    const bool registered = m_listening && m_included;
    qInfo().nospace() << "ZavAudioPcmRecorder set record mic flag " << registered;
    if (registered)
        ZavAudioProcess::instance()->addMicRecorder(this);
    else
        ZavAudioProcess::instance()->removeMicRecorder(this);
}

void MicFeed::mixInto(SoundChunk& sound)
{
    std::unique_lock lock(m_mixerMutex);
    const bool isInStep = m_mixer.mixInto(sound);
    // `m_reportTrouble` runs unlocked, so it may call `counters`, which takes this mutex, and
    // holds up no push.
    lock.unlock();
    if (!isInStep)
        m_reportTrouble();
}

MicFeed::Counters MicFeed::counters() const
{
    const std::lock_guard lock(m_mixerMutex);
    return {m_pushed, m_resampleErrors, m_mixer.counters()};
}

void MicFeed::push_mic_data(SoundFormat format, std::span<const int16_t> chunk, int64_t timestampUs,
                            bool reset)
{
    ++m_pushed;
    if (!m_resampler || m_resampler->sourceFormat() != format)
        changeFormat(format);
    // This comes before the new chunk is queued, so a reset drops the earlier chunks and keeps
    // this one.
    if (reset)
        discardKeptChunks();

    std::optional<SoundChunk> resampled = m_resampler->resample(chunk, timestampUs);
    if (!resampled) {
        countResampleError();
    } else if (m_sink) {
        m_sink(std::move(*resampled));
    } else {
        const std::lock_guard lock(m_mixerMutex);
        m_mixer.add(std::move(*resampled));
    }
}

void MicFeed::changeFormat(SoundFormat format)
{
    qInfo("reset the mic fifo resource");
    discardKeptChunks();
    m_resampler.emplace(format, m_recordRate);
    qInfo().nospace() << "mic_in_sample_fmt is " << AV_SAMPLE_FMT_S16
                      << " mic_in_channels: " << format.channels << " sample_rate: " << format.sampleRate;
}

void MicFeed::discardKeptChunks()
{
    const std::lock_guard lock(m_mixerMutex);
    m_mixer.clear();
}

void MicFeed::countResampleError()
{
    if (m_sink) {
        qWarning("ZavAudioPcmRecorder:fail to call resample 1");
        return;
    }
    qInfo("ZavAudioPcmRecorder:fail to call resample 2");
    // The 101st failure since the last report triggers the next. They need not be in a row, as a
    // success does not reset the count.
    if (++m_resampleErrors > kMaxResampleErrors) {
        qInfo("fail to resample many times");
        m_resampleErrors = 0;
        m_reportTrouble();
    }
}

/*
 * Gives each recording the same frame: refuse a start while on air, raise the thread's priority,
 * number the file, run `record`, then prepare a fresh sound for the next one. Operations from the
 * owner's thread reach the recording through `exit_flag` and through the current sound, which
 * `m_soundMutex` keeps from being replaced under them.
 */
#include "recording/Recorder.h"

#include "ZavFFmpeg.h"

#include <QDebug>
#include <QFileInfo>
#include <QThread>

namespace {

QString numbered(const QString& path, int number)
{
    if (path.isEmpty() || number == 1)
        return path;
    const QFileInfo file(path);
    // For number 2, "C:/rec/unit.1.mp4" becomes "C:/rec/unit.1_2.mp4", as only the last suffix is
    // split off.
    return file.path() + '/' + file.completeBaseName() + '_' + QString::number(number) + '.' + file.suffix();
}

} // namespace

Recorder::Recorder(LogTexts texts, RecordingTarget target, bool micIncluded)
    // A recording that the exit ends finishes its file however long the disk takes.
    : Worker(texts.name, WorkerThread::Patience::UntilItEnds)
    , m_texts(texts)
    , m_target(std::move(target))
{
    ZavFFmpeg::registerAll();
    renewSound(micIncluded);
}

void Recorder::stop_record()
{
    // Set before the wake, so that a recording roused by it finds itself stopped.
    exit_flag = true;
    qInfo("%s set exit_flag = true", m_texts.name);
    const std::lock_guard lock(m_soundMutex);
    m_sound->wake();
}

void Recorder::pause_record()
{
    const std::lock_guard lock(m_soundMutex);
    m_sound->pause_record();
}

void Recorder::resume_record()
{
    const std::lock_guard lock(m_soundMutex);
    m_sound->resume_record();
}

void Recorder::recordMicphone(bool included)
{
    const std::lock_guard lock(m_soundMutex);
    m_sound->recordMicphone(included);
}

int Recorder::start_record()
{
    announce();
    if (std::exchange(m_onAir, true)) {
        if (m_texts.onAirLevel == QtWarningMsg)
            qWarning("%s", m_texts.onAir);
        else
            qInfo("%s", m_texts.onAir);
        return -1;
    }
    qInfo() << m_texts.priority << thread()->priority();
    thread()->setPriority(QThread::TimeCriticalPriority);
    qInfo() << m_texts.priority << thread()->priority();

    RecordingTarget target = m_target;
    target.filePath = numbered(target.filePath, ++m_startCount);
    record(target, *m_sound);

    renewSound(m_sound->isMicIncluded());
    // Cleared at the end and not at the start, so that a stop that comes before the recording
    // begins still ends it.
    exit_flag = false;
    m_onAir = false;
    return 0;
}

void Recorder::drain(ZavAudioPcmRecorder& sound, RecordingEncoder& encoder,
                     const std::function<void()>& write)
{
    using Fetch = ZavAudioPcmRecorder::Fetch;

    // A device that is still being opened has captured nothing, and may take long to find that out.
    for (Fetch fetch = Fetch::NotYet; fetch != Fetch::Ended && sound.is_ready();) {
        // `NotYet` writes nothing and asks again; only `Ended`, or a sound that isn't ready,
        // leaves the loop.
        fetch = sound.get_audio_frame(encoder.frame());
        if (fetch == Fetch::Frame)
            write();
    }
}

void Recorder::renewSound(bool micIncluded)
{
    auto sound = std::make_unique<ZavAudioPcmRecorder>(micIncluded);
    adopt(*sound);
    using Sound = ZavAudioPcmRecorder;
    // Direct, so that the signals go on from the capturing thread itself; queued ones would wait
    // until this thread, busy in `record`, handles its events.
    connect(sound.get(), &Sound::aCaptureExcept, this, &Recorder::aCaptureExcept, Qt::DirectConnection);
    connect(sound.get(), &Sound::aOpenExcept, this, &Recorder::aOpenExcept, Qt::DirectConnection);
    connect(sound.get(), &Sound::aMicDataExcept, this, &Recorder::aMicDataExcept, Qt::DirectConnection);

    // The old one waits for its thread as it goes, which is after the lock has been released.
    const std::lock_guard lock(m_soundMutex);
    // `sound` is declared before `lock` and so destroyed after it, which keeps a slow farewell
    // from blocking `stop_record` and the others.
    m_sound.swap(sound);
}

/*
 * Starts one recording at a time on a worker of its own and relays the worker's signals to the
 * host's object. `start` is a template because it connects to signals of the concrete facade
 * class. Each accepted start takes a new number, and a relayed signal counts only while a worker
 * exists and its number is the latest.
 */
#pragma once

#include "recording/ZavAudioRecorder.h"

#include <QDebug>
#include <QThread>

/// The body of `MicphoneRecorder` and `SpeakerRecorder`. The host's thread.
class AudioRecorderFacade {
public:
    /// What tells the two apart.
    struct Kind {
        bool micOnly;
        const char* name;
        const char* runningWarning;
        const char* stopWarning;
        const char* pauseWarning;
    };

    AudioRecorderFacade(const QObject* facade, const Kind& kind);

    template <typename Facade>
    int start(Facade* facade, const QString& filePath);

    int stop();
    int pause();
    int resume();

private:
    void release();
    bool isRunning(const char* warning) const;

    const QObject* const m_facade;
    const Kind m_kind;
    WorkerPtr<ZavAudioRecorder> m_worker; ///< Null between recordings.
    int m_startCount = 0;
};

template <typename Facade>
int AudioRecorderFacade::start(Facade* facade, const QString& filePath)
{
    if (m_worker) {
        qWarning("%s", m_kind.runningWarning);
        return -1;
    }
    m_worker = makeWorker<ZavAudioRecorder>(filePath, QString(), m_kind.micOnly, true);

    // A signal may still be on its way when its recording is stopped and the next one started.
    const auto isCurrent = [this, number = ++m_startCount] { return m_worker && number == m_startCount; };
    const auto forward = [&](auto workerSignal, auto facadeSignal) {
        QObject::connect(m_worker.get(), workerSignal, facade, [=] {
            if (isCurrent())
                emit(facade->*facadeSignal)();
        });
    };
    forward(&Recorder::aCaptureExcept, &Facade::aCaptureExcept);
    forward(&Recorder::aOpenExcept, &Facade::aOpenExcept);
    QObject::connect(m_worker.get(), &Worker::failed, facade, [this, facade, isCurrent] {
        if (!isCurrent())
            return;
        qWarning("Failed to record in %s.", m_kind.name);
        // Released before the signal goes out, so that a slot of `failed` can start the next
        // recording at once.
        release();
        emit facade->failed();
    });

    // Connected for this one emission: the call is queued to the worker's thread and survives the
    // disconnect, while a later `requestRecord` can't start this worker again.
    const auto request =
        QObject::connect(facade, &Facade::requestRecord, m_worker.get(), &Recorder::start_record);
    emit facade->requestRecord();
    QObject::disconnect(request);
    qInfo().nospace() << ' ' << m_kind.name << " thread = " << QThread::currentThread();
    return 0;
}

/*
 * Passes stop, pause and resume from the host to the current worker, and answers -1 with a warning
 * when there is none. Stopping also drops the worker, which makes room for the next start.
 */
#include "recording/AudioRecorderFacade.h"

AudioRecorderFacade::AudioRecorderFacade(const QObject* facade, const Kind& kind)
    : m_facade(facade)
    , m_kind(kind)
{
}

int AudioRecorderFacade::stop()
{
    if (!isRunning(m_kind.stopWarning))
        return -1;
    m_worker->stop_record();
    release();
    return 0;
}

int AudioRecorderFacade::pause()
{
    if (!isRunning(m_kind.pauseWarning))
        return -1;
    m_worker->pause_record();
    return 0;
}

int AudioRecorderFacade::resume()
{
    if (!isRunning(m_kind.pauseWarning))
        return -1;
    m_worker->resume_record();
    return 0;
}

void AudioRecorderFacade::release()
{
    // Cut first, so that nothing the worker emits while it goes reaches the facade.
    m_worker->disconnect(m_facade);
    m_worker.reset();
}

bool AudioRecorderFacade::isRunning(const char* warning) const
{
    if (!m_worker)
        qWarning("%s", warning);
    return m_worker != nullptr;
}

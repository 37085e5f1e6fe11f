#include "core/Worker.h"

#include "core/WorkerThread.h"

#include <QDebug>

Worker::Worker(const char* name, const char* quitText)
    : m_name(name)
    , m_quitText(quitText)
    , m_thread(WorkerThread::launch(name))
{
    qRegisterMetaType<ZavCameraError>("ZavCameraError");
    moveToThread(&m_thread);
}

Worker::~Worker()
{
    const std::lock_guard waitForStop(m_stopMutex);
}

void Worker::stop()
{
    qDebug("[%s] Stopping...", m_name);
    const std::lock_guard lock(m_stopMutex);
    m_thread.windDown();
    post([this] {
        quit();
        m_thread.endAndDelete(this);
    });
}

bool Worker::isStopping() const
{
    return m_thread.isEnding();
}

void Worker::quit()
{
    qDebug("[%s] %s", m_name, m_quitText);
    emit finished();
}

#include "core/Worker.h"

#include "core/WorkerThread.h"

#include <QDebug>

#include <set>

namespace {

/// Qt 5 leaks a connection's slot when its receiver is destroyed while another thread emits to it, but not
/// when it was disconnected first. An object can't list its senders, so the workers are listed here.
struct Senders {
    std::mutex mutex;
    std::set<const Worker*> workers;
};

Senders& senders()
{
    static auto* const senders = new Senders;
    return *senders;
}

} // namespace

Worker::Worker(const char* name, const char* quitText)
    : Worker(name, quitText, WorkerThread::launch(name))
{
}

Worker::Worker(const char* name, WorkerThread::Patience patience)
    : Worker(name, "quit...", WorkerThread::launch(name, patience))
{
}

Worker::Worker(const char* name, Worker* neighbour)
    : Worker(name, "quit...", neighbour ? neighbour->m_thread.admit() : WorkerThread::launch(name))
{
}

Worker::Worker(const char* name, const char* quitText, WorkerThread& thread)
    : m_name(name)
    , m_quitText(quitText)
    , m_thread(thread)
{
    qRegisterMetaType<ZavCameraError>("ZavCameraError");
    moveToThread(&m_thread);

    const std::lock_guard lock(senders().mutex);
    senders().workers.insert(this);
}

Worker::~Worker()
{
    const std::lock_guard waitForStop(m_stopMutex);

    const std::lock_guard lock(senders().mutex);
    senders().workers.erase(this);
    for (const Worker* sender : senders().workers)
        sender->disconnect(this);
}

void Worker::stop()
{
    qDebug("[%s] Stopping...", m_name);
    const std::lock_guard lock(m_stopMutex);
    windDown();
    post([this] {
        quit();
        m_thread.endAndDelete(this);
    });
}

void Worker::stopFor(const QObject* owner)
{
    disconnect(owner);
    stop();
}

void Worker::windDown()
{
    if (!m_windingDown.exchange(true))
        m_thread.windDown();
}

bool Worker::isStopping() const
{
    return m_windingDown || m_thread.isEnding();
}

void Worker::quit()
{
    qDebug("[%s] %s", m_name, m_quitText);
    emit finished();
}
